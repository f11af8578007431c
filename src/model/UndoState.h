#pragma once

#include <QString>
#include <variant>
#include <vector>

#include "model/ModelValues.h"
#include "storage/ClassificationRecords.h"

namespace tessora {

// One undoable document command, as its undo needs it: a single filing or a trashing, in the library of
// `libraryRoot`, numbered in the order of doing.
struct UndoRecord {
    quint64 number = 0;
    QString libraryRoot;
    std::variant<FilingUndo, TrashUndo> command;

    UndoableCommand kind() const {
        return std::holds_alternative<FilingUndo>(command) ? UndoableCommand::filing : UndoableCommand::trash;
    }
};

// The undo of document commands (AppStateUndo.cpp). Every single filing and every trashing leaves its
// record, kept with the library where it happened, since its ids name other documents elsewhere: a record
// acts only while that library is open, and opening another library keeps it for when that one is open
// again. "Rückgängig" undoes the open library's records newest first, each once, and never one before the
// newest: a record goes with its undo, also one that found nothing left to put back (which says so), and
// stays only when its undo failed, so that the next one tries it again. The model's lastFiling and
// lastTrash show the newest record of each kind, in whichever library. The GUI thread's.
struct UndoState {
    std::vector<UndoRecord> records;  // oldest first
    quint64 recorded = 0;             // the number of the newest record made
};

}  // namespace tessora
