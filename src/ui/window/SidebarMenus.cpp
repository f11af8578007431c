/*
 * Fills menus with entries that call straight into the AppState. The state is also the context
 * object of the connections, so an entry whose state is gone does nothing rather than using the
 * captured reference.
 */
#include "ui/window/SidebarMenus.h"

#include "storage/Formatting.h"
#include "ui/window/Symbols.h"

namespace tessora::SidebarMenus {

void addFolderEntries(QMenu& menu, AppState& state, const LibraryFolder& folder) {
    // The entries capture copies of the id or the folder, so they do not depend on `folder`
    // outliving this call.
    menu.addAction(QStringLiteral("Neue Untergruppe …"), &state,
                   [&state, id = folder.id] { state.beginNewFolder(id); });
    menu.addAction(QStringLiteral("Umbenennen …"), &state,
                   [&state, folder] { state.promptRenameFolder(folder); });
    menu.addSeparator();
    menu.addAction(Symbols::icon(QStringLiteral("trash")), QStringLiteral("Löschen …"), &state,
                   [&state, folder] { state.confirmDeleteFolder(folder); });
}

void addImportFolderEntries(QMenu& menu, AppState& state) {
    // QMenu collapses separators by default, which would hide doubled and trailing ones.
    menu.setSeparatorsCollapsible(false);
    menu.addAction(QStringLiteral("Importordner im Dateimanager öffnen"), &state, [&state] {
        // The settings are fetched when the entry is chosen, not when the menu is filled.
        if (const AppSettings* settings = state.settings().get())
            state.panels().openWithDefaultApplication(settings->importFolderPath());
    });
    menu.addAction(QStringLiteral("Bibliothek im Dateimanager öffnen"), &state,
                   &AppState::revealLibraryFolder);
    menu.addAction(QStringLiteral("Jetzt nach neuen Dateien suchen"), &state,
                   [&state] { state.scanImportFolder(false); });
    menu.addSeparator();
    const AppSettings* settings = state.settings().get();
    if (settings && settings->lastImportAt()) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("Letzter Import: ") + Formatting::dateTime(*settings->lastImportAt()));
    }
}

}  // namespace tessora::SidebarMenus
