/*
 * Fills the menu from its own aboutToShow signal; without the clear() first, each opening would
 * add the entries once more.
 */
#include "ui/detail/FolderMenu.h"

#include "ui/window/FolderMenuItems.h"

namespace tessora {

QMenu* makeFolderMenu(AppState& state, std::function<void(qint64 folderID)> action, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &state, action = std::move(action)] {
        menu->clear();
        FolderMenuItems::add(*menu, state, action);
    });
    return menu;
}

}  // namespace tessora
