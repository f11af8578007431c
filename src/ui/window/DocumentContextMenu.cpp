/*
 * Fills a menu for one document from its state, file extension and OCR status, and connects the
 * entries to calls on the AppState. add() decides while the menu is built which entries apply; the
 * actions run later on the values they captured. Restoring goes straight to the library through
 * restore(), which then asks the state to reload.
 */
#include "ui/window/DocumentContextMenu.h"

#include "platform/UserError.h"
#include "ui/window/FolderMenuItems.h"
#include "ui/window/Symbols.h"

namespace tessora::DocumentContextMenu {

void add(QMenu& menu, AppState& state, const LibraryDocument& document) {
    // The lambdas outlive this call, so they hold the id or a copy of the document, never a
    // reference to it; only state is captured by reference.
    const qint64 id = document.id;
    const bool inbox = document.state == DocumentState::inbox;
    const bool inTrash = document.state == DocumentState::trash;

    if (inbox) {
        menu.addAction(QStringLiteral("Vorschlag übernehmen"), &state, [&state, document] {
            QMetaObject::invokeMethod(
                &state, [&state, document] { state.acceptSuggestion(document); }, Qt::QueuedConnection);
        });
        QMenu* fileInto = menu.addMenu(QStringLiteral("Ablegen in"));
        FolderMenuItems::add(*fileInto, state, [&state, id](qint64 folderID) { state.file(id, folderID); });
        menu.addSeparator();
    }

    if (document.ext.toLower() == QLatin1String("pdf")) {
        // An earlier attempt that ended in "failed" or "empty" offers a retry even where
        // needsOCR() is false; the flag picks the title and is passed on to enqueueOCR().
        const bool retry =
            document.ocrStatus == QLatin1String("failed") || document.ocrStatus == QLatin1String("empty");
        if (retry || document.needsOCR()) {
            menu.addAction(
                retry ? QStringLiteral("OCR erneut versuchen") : QStringLiteral("OCR – durchsuchbar machen"),
                &state, [&state, id, retry] { state.enqueueOCR({id}, retry, false); });
            menu.addSeparator();
        }
    }

    menu.addAction(QStringLiteral("Umbenennen …"), &state,
                   [&state, document] { state.promptRenameDocument(document); });
    menu.addAction(QStringLiteral("Im Dateimanager zeigen"), &state,
                   [&state, document] { state.revealInFinder(document); });
    menu.addAction(QStringLiteral("Öffnen"), &state, [&state, document] { state.openExternally(document); });
    menu.addAction(QStringLiteral("Exportieren …"), &state,
                   [&state, document] { state.exportDocument(document); });
    menu.addSeparator();

    // Destructive entries carry the trash symbol.
    const QIcon trash = Symbols::icon(QStringLiteral("trash"));
    if (inTrash) {
        menu.addAction(QStringLiteral("Wiederherstellen"), &state, [&state, id] { restore(state, id); });
        menu.addAction(trash, QStringLiteral("Endgültig löschen"), &state,
                       [&state, document] { state.deletePermanently(document); });
    } else {
        menu.addAction(trash, QStringLiteral("In den Papierkorb"), &state,
                       [&state, document] { state.trash(document); });
    }
}

// An exception from the library becomes the error message, and the reload follows on success, on
// failure and with no library open.
void restore(AppState& state, qint64 documentID) {
    if (const AppState::LibraryPtr library = state.library()) {
        try {
            library->restore(documentID);
        } catch (const std::exception& error) {
            state.setErrorMessage(describe(error));
        }
    }
    state.reloadOnPool();
}

}  // namespace tessora::DocumentContextMenu
