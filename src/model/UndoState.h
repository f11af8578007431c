#pragma once

#include <QString>
#include <optional>

#include "model/ModelValues.h"

namespace tessora {

// The undo of document commands (AppStateUndo.cpp). Two commands keep a record for their undo: the last
// single filing (lastFiling, its library in FilingState) and the last trashing (lastTrash, its library
// here); each undo acts only in the library where its command happened, since the ids name other
// documents elsewhere, and a record is cleared only by its own successful undo. "Rückgängig" undoes the
// later of the two that can be undone now: `latest` names which was recorded last, so that when it is
// undone the other one, older, comes next. The GUI thread's.
struct UndoState {
    // The folder of the library in which lastTrash was recorded; set and cleared with it.
    QString lastTrashLibraryRoot;
    // The command whose record was written last.
    std::optional<UndoableCommand> latest;
};

}  // namespace tessora
