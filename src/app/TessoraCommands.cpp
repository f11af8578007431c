// The menu bar. Enabled states are computed from the model's lists by reference on every change they
// depend on, so that a selection change in a long list costs one pass over the ids and no copies.
#include "app/TessoraCommands.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>

#include "model/IntegrityCheck.h"
#include "storage/AppInfo.h"
#include "ui/window/PanelPlacementRun.h"

namespace tessora {

namespace {

// How many of the listed documents are selected.
qsizetype selectedListedCount(const AppState& state) {
    const AppState::DocumentIDs& selected = state.selectedDocumentIDs();
    if (selected.isEmpty()) return 0;
    qsizetype count = 0;
    if (state.isSearchActive()) {
        for (const SearchHit& hit : state.searchHits()) count += selected.contains(hit.document.id) ? 1 : 0;
    } else {
        for (const LibraryDocument& document : state.documents())
            count += selected.contains(document.id) ? 1 : 0;
    }
    return count;
}

QString withoutAccessKeys(QString title) {
    return title.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

void showAbout() { makeAboutBox(PanelPlacement::workingWindow())->exec(); }

}  // namespace

std::unique_ptr<QMessageBox> makeAboutBox(QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("Über tessora"),
                                             QStringLiteral("tessora"), QMessageBox::Ok, parent);
    box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box->setInformativeText(AppInfo::shortVersion() + QLatin1Char('\n') + AppInfo::copyright());
    // The box would otherwise be as narrow as the name above and wrap the version line.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
    }
    return box;
}

TessoraCommands::TessoraCommands(AppState& state, UpdaterModel& updater, WindowOpeners openers,
                                 QMenuBar& menuBar)
    : QObject(&menuBar), state_(state), updater_(updater), openers_(std::move(openers)), menuBar_(menuBar) {
    AppState* model = &state_;
    const auto call = [model](auto operation) { return [model, operation] { (model->*operation)(); }; };

    QMenu& file = *addMenu(QStringLiteral("&Datei"));
    addItem(file, QStringLiteral("Dateien importieren …"), {QKeySequence(QStringLiteral("Ctrl+O"))},
            call(&AppState::chooseFiles));
    addItem(file, QStringLiteral("Ordner importieren …"), {QKeySequence(QStringLiteral("Ctrl+Shift+O"))},
            call(&AppState::chooseFolderToImport));
    addItem(file, QStringLiteral("Neue Gruppe …"), {QKeySequence(QStringLiteral("Ctrl+Shift+N"))},
            [model] { model->beginNewFolder(std::nullopt); });
    file.addSeparator();
    QAction* quit =
        addItem(file, QStringLiteral("Beenden"), {QKeySequence(QStringLiteral("Ctrl+Q"))}, quitApplication);
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcutContext(Qt::ApplicationShortcut);

    QMenu& edit = *addMenu(QStringLiteral("&Bearbeiten"));
    textEditing_ = new TextEditing(edit);
    textEditing_->setDocumentUndo({[model] {
                                       const auto command = model->lastUndoable();
                                       return command ? AppState::undoTitle(*command) : QString();
                                   },
                                   [model] { model->undoLast(); }});
    edit.addSeparator();
    addItem(edit, QStringLiteral("Suchen"), {QKeySequence(QStringLiteral("Ctrl+F"))},
            [model] { requestSearchFocus(*model); });
    edit.addSeparator();
    QAction* settings =
        addItem(edit, QStringLiteral("Einstellungen …"), {QKeySequence(QStringLiteral("Ctrl+,"))}, [this] {
            if (openers_.openSettings) openers_.openSettings();
        });
    settings->setMenuRole(QAction::PreferencesRole);
    settings->setShortcutContext(Qt::ApplicationShortcut);

    QMenu& document = *addMenu(QStringLiteral("D&okument"));
    acceptSuggestion_ = addItem(document, QStringLiteral("Vorschlag übernehmen"),
                                {QKeySequence(QStringLiteral("Ctrl+Return"))}, [model] {
                                    if (const auto selected = model->selectedDocument())
                                        model->acceptSuggestion(*selected);
                                });
    fileInto_ =
        addItem(document, QStringLiteral("Ablegen in …"), {QKeySequence(QStringLiteral("Ctrl+Shift+D"))},
                [model] { fileSelectionInto(*model); });
    document.addSeparator();
    undoFiling_ = addItem(document, QStringLiteral("Ablegen rückgängig machen"),
                          {QKeySequence(QStringLiteral("Ctrl+Alt+Z"))}, call(&AppState::undoLastFiling));
    moveToInbox_ = addItem(document, QStringLiteral("In den Posteingang"), {},
                           [model] { moveSelectionToInbox(*model); });
    moveToTrash_ = addItem(document, QStringLiteral("In den Papierkorb"),
                           {QKeySequence(QStringLiteral("Ctrl+Backspace"))}, call(&AppState::trashSelection));

    QMenu& backup = *addMenu(QStringLiteral("&Sicherung"));
    addItem(backup, QStringLiteral("Sicherung erstellen …"), {QKeySequence(QStringLiteral("Ctrl+Shift+B"))},
            call(&AppState::createBackup));
    addItem(backup, QStringLiteral("Sicherung wiederherstellen …"), {}, call(&AppState::restoreBackup));
    // The same check as the settings window's, off the GUI thread, which it would hold for seconds on a
    // large library.
    addItem(backup, QStringLiteral("Integrität prüfen"), {}, [model] { checkLibraryIntegrity(*model); });
    backup.addSeparator();
    addItem(backup, QStringLiteral("Bibliothek exportieren …"), {}, call(&AppState::exportLibrary));

    QMenu& import = *addMenu(QStringLiteral("&Import"));
    addItem(import, QStringLiteral("Importordner jetzt prüfen"), {QKeySequence(QStringLiteral("Ctrl+Alt+I"))},
            [model] { model->scanImportFolder(false); });
    addItem(import, QStringLiteral("Bibliothek im Dateimanager zeigen"), {},
            call(&AppState::revealLibraryFolder));
    import.addSeparator();
    addItem(import, QStringLiteral("Datenübernahme aus bisheriger App …"), {},
            call(&AppState::prepareLegacyImport));
    import.addSeparator();
    addItem(import, QStringLiteral("Alle Scans OCR-en"), {}, call(&AppState::enqueueAllScans));
    ocrSelection_ = addItem(import, QStringLiteral("OCR für Auswahl"), {}, [model] {
        const AppState::DocumentIDs& selected = model->selectedDocumentIDs();
        model->enqueueOCR(AppState::IDList(selected.cbegin(), selected.cend()), false, false);
    });

    QMenu& help = *addMenu(QStringLiteral("&Hilfe"));
    // F1 is where Linux programs keep their help; the second sequence is the question mark with Ctrl.
    addItem(help, QStringLiteral("tessora Hilfe"),
            {QKeySequence(QStringLiteral("F1")), QKeySequence(QStringLiteral("Ctrl+?"))},
            [this] {
                if (openers_.openHelp) openers_.openHelp();
            })
        ->setShortcutContext(Qt::ApplicationShortcut);
    addItem(help, QStringLiteral("Lizenzen"), {}, [this] {
        if (openers_.openLicenses) openers_.openLicenses();
    });
    help.addSeparator();
    if (updater_.controller()) {
        checkForUpdates_ = addItem(help, QStringLiteral("Nach Updates suchen …"), {},
                                   [updater = &updater_] { updater->checkForUpdates(); });
        connect(&updater_, &UpdaterModel::canCheckChanged, this, &TessoraCommands::refreshEnabled);
        help.addSeparator();
    }
    addItem(help, QStringLiteral("Über tessora"), {}, showAbout)->setMenuRole(QAction::AboutRole);

    for (auto changed :
         {&AppState::selectedDocumentIDsChanged, &AppState::documentsChanged, &AppState::searchHitsChanged,
          &AppState::searchTextChanged, &AppState::lastFilingChanged, &AppState::libraryReadyChanged})
        connect(&state_, changed, this, &TessoraCommands::refreshEnabled);
    for (auto changed :
         {&AppState::lastFilingChanged, &AppState::lastTrashChanged, &AppState::libraryReadyChanged})
        connect(&state_, changed, textEditing_, &TextEditing::refreshEnabled);
    refreshEnabled();
}

QMenu* TessoraCommands::addMenu(const QString& title) { return menuBar_.addMenu(title); }

QAction* TessoraCommands::addItem(QMenu& menu, const QString& title, const QList<QKeySequence>& shortcuts,
                                  std::function<void()> run) {
    QAction* item = menu.addAction(title);
    item->setShortcuts(shortcuts);
    // The menu bar's actions work wherever the keyboard focus is in the window; the few that belong to
    // the application rather than to the library (quitting, settings, help) in all of its windows.
    item->setShortcutContext(Qt::WindowShortcut);
    connect(item, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return item;
}

QAction* TessoraCommands::action(const QString& menu, const QString& title) const {
    for (const QAction* menuAction : menuBar_.actions()) {
        const QMenu* items = menuAction->menu();
        if (!items || withoutAccessKeys(items->title()) != menu) continue;
        for (QAction* item : items->actions())
            if (!item->isSeparator() && withoutAccessKeys(item->text()) == title) return item;
    }
    return nullptr;
}

void TessoraCommands::refreshEnabled() {
    const qsizetype selected = selectedListedCount(state_);
    acceptSuggestion_->setEnabled(selected == 1 && state_.selectedDocumentIDs().size() == 1);
    moveToInbox_->setEnabled(acceptSuggestion_->isEnabled());
    fileInto_->setEnabled(selected > 0);
    moveToTrash_->setEnabled(selected > 0);
    ocrSelection_->setEnabled(!state_.selectedDocumentIDs().isEmpty());
    undoFiling_->setEnabled(state_.canUndoLastFiling());
    if (checkForUpdates_) checkForUpdates_->setEnabled(updater_.canCheck());
}

void TessoraCommands::quitApplication() {
    // Windows that refuse to close (none does today) do not hold the end back.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void TessoraCommands::moveSelectionToInbox(AppState& state) {
    const std::optional<LibraryDocument> document = state.selectedDocument();
    if (!document) return;
    if (const AppState::LibraryPtr library = state.library()) {
        try {
            library->db().transaction(
                [&] { library->move(document->id, std::nullopt, DocumentState::inbox); });
        } catch (const std::exception&) {
            // Dropped: the reload shows the document where it still lies.
        }
    }
    state.reloadOnPool();
    state.rebuildModel();
}

void TessoraCommands::fileSelectionInto(AppState& state) {
    state.presentFolderPicker([model = &state](qint64 folderID) {
        const AppState::Documents selected = model->selectedDocuments();
        if (selected.size() == 1)
            model->file(selected.front().id, folderID);
        else if (selected.size() > 1)
            model->fileSelection(folderID);
    });
}

void TessoraCommands::requestSearchFocus(AppState& state) {
    state.setSearchFocusRequest(state.searchFocusRequest() + 1);
}

}  // namespace tessora
