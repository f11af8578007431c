#pragma once

#include <QMenu>
#include <functional>

#include "model/AppState.h"

// The entries of a menu that files into a group, placed inside a menu of the caller. GUI thread only.
namespace tessora::FolderMenuItems {

using Action = std::function<void(qint64 folderID)>;

// Adds one entry per group of state.folderMenuItems(), in the tree's depth-first order, titled with the
// group's path and calling `action` with its id; without groups the single entry "Neue Gruppe anlegen …",
// which opens the new-group sheet for a top-level group. The entries show the groups as they are at the
// call, so menus built when they open follow every change of the group tree.
void add(QMenu& menu, AppState& state, Action action);

}  // namespace tessora::FolderMenuItems
