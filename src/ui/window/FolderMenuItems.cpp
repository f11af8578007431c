#include "ui/window/FolderMenuItems.h"

namespace tessora::FolderMenuItems {

void add(QMenu& menu, AppState& state, Action action) {
    const std::vector<FolderMenuItem> items = state.folderMenuItems();
    if (items.empty()) {
        menu.addAction(QStringLiteral("Neue Gruppe anlegen …"), &state,
                       [&state] { state.beginNewFolder(std::nullopt); });
        return;
    }
    for (const FolderMenuItem& item : items)
        menu.addAction(item.path, &state, [action, id = item.id] { action(id); });
}

}  // namespace tessora::FolderMenuItems
