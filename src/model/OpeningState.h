#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "model/ListState.h"
#include "model/TaskHandle.h"
#include "storage/Library.h"
#include "storage/LibraryLocation.h"

namespace tessora {

// What an opening hands back from its pool thread: the library and the number of orphaned files it
// moved aside, or the description of its failure.
struct OpenedLibrary {
    std::shared_ptr<Library> library;
    qint64 orphans = 0;
    std::optional<QString> failure;
    std::optional<ListsRead> lists;  // read for the inbox after the activation's steps
};

// How a library comes to be the open one (AppStateStartup.cpp, AppStateSetup.cpp). One opening at a
// time: while `task` is set (and the model's libraryOpening is true) a further opening or creation does
// nothing. Closing cancels `task`, which stops the opening soon, and waits for it; a library it opened
// all the same it closes unused, and an answer whose task was cancelled activates nothing.
// One adoption of an earlier release's library at a time as well: while its copy runs, a further
// adoption is refused. The setup view's location check is cached for one path in `setupCheckCache`;
// `setupTask` is the handle of the adoption's copy, cancelled by a newer one. The GUI thread's.
struct OpeningState {
    // The opening under way; closing cancels it (which stops it soon) and waits for it, and its library
    // is closed unused.
    std::optional<TaskHandle> task;
    bool adoptionCopying = false;  // an adoption's copy is under way; a further adoption is refused
    std::optional<TaskHandle> setupTask;
    // The activation's reading of the texts not read before (AppState::readUnreadTexts()); closing
    // cancels it.
    std::optional<TaskHandle> unreadTextTask;
    // The path last checked by setupCheck() and what the check found there.
    std::optional<std::pair<QString, LibraryLocationCheck>> setupCheckCache;
};

// The folder tests of start-up and setup (AppStateStartup.cpp).
QString folderURL(const QString& path);
bool holdsLibrary(const QString& folder);

}  // namespace tessora
