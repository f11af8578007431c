#pragma once

#include <QMenu>

#include "model/AppState.h"

// The two menus of the sidebar, filled into a menu of the caller. None of their entries is ever
// disabled. GUI thread only.
namespace tessora::SidebarMenus {

// The context menu of a group row: a new subgroup, renaming, a divider and deleting (with the trash
// symbol), each for this group.
void addFolderEntries(QMenu& menu, AppState& state, const LibraryFolder& folder);

// The import folder's menu: opening the import folder in the file manager, showing the library's folder
// there (nothing while no library is open), a manual scan of the import folder and a divider; after a
// recorded import a second divider and the line "Letzter Import: " with its date and time, which does
// nothing. The dividers are kept even where they follow each other or end the menu.
void addImportFolderEntries(QMenu& menu, AppState& state);

}  // namespace tessora::SidebarMenus
