#include "ui/detail/DocumentActionsMenu.h"

#include "ui/window/FolderMenuItems.h"

namespace tessora {

void fillDocumentActions(QMenu& menu, AppState& state, const LibraryDocument& document,
                         const std::function<void()>& restore) {
    // clear() leaves the submenus of earlier fillings behind as children.
    for (QMenu* submenu : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) submenu->deleteLater();
    menu.clear();
    const LibraryDocument d = document;
    const auto add = [&](const QString& title, std::function<void()> action) {
        menu.addAction(title, &state, std::move(action));
    };
    if (d.state == DocumentState::inbox) {
        add(QStringLiteral("Vorschlag übernehmen"), [&state, d] { state.acceptSuggestion(d); });
        QMenu* fileInto = menu.addMenu(QStringLiteral("Ablegen in"));
        FolderMenuItems::add(*fileInto, state,
                             [&state, id = d.id](qint64 folderID) { state.file(id, folderID); });
        menu.addSeparator();
    }
    if (d.ext.toLower() == u"pdf") {
        const bool retry = d.ocrStatus == u"failed" || d.ocrStatus == u"empty";
        if (retry) {
            add(QStringLiteral("OCR erneut versuchen"),
                [&state, id = d.id] { state.enqueueOCR({id}, true, false); });
            menu.addSeparator();
        } else if (d.needsOCR()) {
            add(QStringLiteral("OCR – durchsuchbar machen"),
                [&state, id = d.id] { state.enqueueOCR({id}, false, false); });
            menu.addSeparator();
        }
    }
    add(QStringLiteral("Umbenennen …"), [&state, d] { state.promptRenameDocument(d); });
    add(QStringLiteral("Im Dateimanager zeigen"), [&state, d] { state.revealInFinder(d); });
    add(QStringLiteral("Öffnen"), [&state, d] { state.openExternally(d); });
    add(QStringLiteral("Exportieren …"), [&state, d] { state.exportDocument(d); });
    add(QStringLiteral("Text neu extrahieren"), [&state, d] { state.reextractText(d); });
    menu.addSeparator();
    if (d.state == DocumentState::trash) {
        add(QStringLiteral("Wiederherstellen"), restore);
        add(QStringLiteral("Endgültig löschen"), [&state, d] { state.deletePermanently(d); });
    } else {
        add(QStringLiteral("In den Papierkorb"), [&state, d] { state.trash(d); });
    }
}

}  // namespace tessora
