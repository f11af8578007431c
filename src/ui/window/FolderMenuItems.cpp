#include "ui/window/FolderMenuItems.h"

namespace tessora::FolderMenuItems {

void add(QMenu& menu, AppState& state, Action action) {
    const std::vector<FolderMenuItem> items = state.folderMenuItems();
    if (items.empty()) {
        menu.addAction(QStringLiteral("Neue Gruppe anlegen …"), &state,
                       [&state] { state.beginNewFolder(std::nullopt); });
        return;
    }
    // A menu reads "&" as the mark of a mnemonic; doubled, it shows as itself ("Haus & Garten").
    for (const FolderMenuItem& item : items)
        menu.addAction(QString(item.path).replace(QLatin1Char('&'), QStringLiteral("&&")), &state,
                       [action, id = item.id] { action(id); });
}

}  // namespace tessora::FolderMenuItems
