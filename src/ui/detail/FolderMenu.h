#pragma once

#include <QMenu>
#include <functional>

#include "model/AppState.h"

namespace tessora {

// A drop-down menu that files into a group, for a menu button: the entries of FolderMenuItems (one per
// group, titled with its path and calling `action` with its id, or "Neue Gruppe anlegen …" without
// groups), made anew each time the menu opens, so they follow every change of the groups. The menu
// belongs to `parent`; the model must outlive it. GUI thread only.
QMenu* makeFolderMenu(AppState& state, std::function<void(qint64 folderID)> action, QWidget* parent);

}  // namespace tessora
