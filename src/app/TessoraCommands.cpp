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
    // With nothing selected the list is not walked at all, so clearing the selection costs
    // nothing, however long the list is.
    if (selected.isEmpty()) return 0;
    qsizetype count = 0;
    // The hits stand in for the documents while a search is active, so a selected document the
    // search does not show is not counted: with ids 3 and 8 selected and hits 3 and 5, the result
    // is 1.
    if (state.isSearchActive()) {
        for (const SearchHit& hit : state.searchHits()) count += selected.contains(hit.document.id) ? 1 : 0;
    } else {
        for (const LibraryDocument& document : state.documents())
            count += selected.contains(document.id) ? 1 : 0;
    }
    return count;
}

// Drops each ampersand that no other ampersand follows, so "D&okument" becomes "Dokument". Of a
// doubled one the first stays and the second goes, which leaves the single literal character that
// the pair stands for in a menu title. The title is taken by value because remove() changes it in
// place.
QString withoutAccessKeys(QString title) {
    return title.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// The temporary owner lives until the end of the full expression, so the box exists throughout
// exec() and is deleted once it returns.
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

// Builds the menus from left to right and keeps pointers to just those items whose enabled state
// changes later. refreshEnabled() uses these pointers without a null test, except for the update
// item, so each must be set before the first call at the end.
TessoraCommands::TessoraCommands(AppState& state, UpdaterModel& updater, WindowOpeners openers,
                                 QMenuBar& menuBar)
    : QObject(&menuBar), state_(state), updater_(updater), openers_(std::move(openers)), menuBar_(menuBar) {
    AppState* model = &state_;
    // Turns a member function of the model without arguments into a menu callback. The inner
    // lambda copies the model pointer and the member pointer, since it runs long after this
    // constructor's locals are gone.
    const auto call = [model](auto operation) { return [model, operation] { (model->*operation)(); }; };

    QMenu& file = *addMenu(QStringLiteral("&Datei"));
    addItem(file, commands::importFiles, call(&AppState::chooseFiles));
    addItem(file, commands::importFolder, call(&AppState::chooseFolderToImport));
    addItem(file, commands::newGroup, [model] { model->beginNewFolder(std::nullopt); });
    file.addSeparator();
    QAction* quit = addItem(file, commands::quit, quitApplication);
    quit->setMenuRole(QAction::QuitRole);
    // Has to follow addItem(), which gives every item the window context first.
    quit->setShortcutContext(Qt::ApplicationShortcut);

    QMenu& edit = *addMenu(QStringLiteral("&Bearbeiten"));
    // TextEditing appends its items to the menu in its constructor, so creating it before anything
    // else is added puts them at the top. The menu owns it as its parent.
    textEditing_ = new TextEditing(edit);
    // The first function names the command to undo, the second carries it out. An empty name means
    // there is none, and the item then keeps its plain title.
    textEditing_->setDocumentUndo({[model] {
                                       const auto command = model->lastUndoable();
                                       return command ? AppState::undoTitle(*command) : QString();
                                   },
                                   [model] { model->undoLast(); }});
    edit.addSeparator();
    addItem(edit, commands::search, [model] { requestSearchFocus(*model); });
    edit.addSeparator();
    QAction* settings = addItem(edit, commands::preferences, [this] {
        if (openers_.openSettings) openers_.openSettings();
    });
    settings->setMenuRole(QAction::PreferencesRole);
    settings->setShortcutContext(Qt::ApplicationShortcut);

    QMenu& document = *addMenu(QStringLiteral("D&okument"));
    acceptSuggestion_ = addItem(document, commands::acceptSuggestion, [model] {
        if (const auto selected = model->selectedDocument()) model->acceptSuggestion(*selected);
    });
    fileInto_ = addItem(document, commands::fileInto, [model] { fileSelectionInto(*model); });
    document.addSeparator();
    undoFiling_ = addItem(document, commands::undoFiling, call(&AppState::undoLastFiling));
    moveToInbox_ = addItem(document, commands::moveToInbox, [model] { moveSelectionToInbox(*model); });
    moveToTrash_ = addItem(document, commands::moveToTrash, call(&AppState::trashSelection));

    QMenu& backup = *addMenu(QStringLiteral("&Sicherung"));
    addItem(backup, commands::createBackup, call(&AppState::createBackup));
    addItem(backup, commands::restoreBackup, call(&AppState::restoreBackup));
    // The same check as the settings window's, off the GUI thread, which it would hold for seconds on a
    // large library.
    addItem(backup, commands::checkIntegrity, [model] { checkLibraryIntegrity(*model); });
    backup.addSeparator();
    addItem(backup, commands::exportLibrary, call(&AppState::exportLibrary));

    QMenu& import = *addMenu(QStringLiteral("&Import"));
    addItem(import, commands::scanImportFolder, [model] { model->scanImportFolder(false); });
    addItem(import, commands::revealLibrary, call(&AppState::revealLibraryFolder));
    import.addSeparator();
    addItem(import, commands::legacyImport, call(&AppState::prepareLegacyImport));
    import.addSeparator();
    addItem(import, commands::ocrAllScans, call(&AppState::enqueueAllScans));
    ocrSelection_ = addItem(import, commands::ocrSelection, [model] {
        const AppState::DocumentIDs& selected = model->selectedDocumentIDs();
        model->enqueueOCR(AppState::IDList(selected.cbegin(), selected.cend()), false, false);
    });

    QMenu& help = *addMenu(QStringLiteral("&Hilfe"));
    addItem(help, commands::openHelp, [this] {
        if (openers_.openHelp) openers_.openHelp();
    })->setShortcutContext(Qt::ApplicationShortcut);
    addItem(help, commands::licenses, [this] {
        if (openers_.openLicenses) openers_.openLicenses();
    });
    help.addSeparator();
    // Without a controller the item is never made and its pointer stays null, which
    // refreshEnabled() tests for.
    if (updater_.controller()) {
        checkForUpdates_ =
            addItem(help, commands::checkForUpdates, [updater = &updater_] { updater->checkForUpdates(); });
        connect(&updater_, &UpdaterModel::canCheckChanged, this, &TessoraCommands::refreshEnabled);
        help.addSeparator();
    }
    addItem(help, commands::about, showAbout)->setMenuRole(QAction::AboutRole);

    // The list compiles only while all its signals have the same member-pointer type; a signal
    // with other parameters needs a connect() of its own.
    for (auto changed :
         {&AppState::selectedDocumentIDsChanged, &AppState::documentsChanged, &AppState::searchHitsChanged,
          &AppState::searchTextChanged, &AppState::lastFilingChanged, &AppState::libraryReadyChanged})
        connect(&state_, changed, this, &TessoraCommands::refreshEnabled);
    // The undo item's title and state also depend on the last trashing, which none of the items
    // kept here do, so TextEditing gets its own set of signals.
    for (auto changed :
         {&AppState::lastFilingChanged, &AppState::lastTrashChanged, &AppState::libraryReadyChanged})
        connect(&state_, changed, textEditing_, &TextEditing::refreshEnabled);
    // The signals report only later changes, so the starting state is computed once here.
    refreshEnabled();
}

QMenu* TessoraCommands::addMenu(const QString& title) { return menuBar_.addMenu(title); }

QAction* TessoraCommands::addItem(QMenu& menu, const Command& command, std::function<void()> run) {
    QAction* item = menu.addAction(command.item);
    item->setShortcuts(command.keys);
    // The menu bar's actions work wherever the keyboard focus is in the window; the few that belong to
    // the application rather than to the library (quitting, settings, help) in all of its windows.
    item->setShortcutContext(Qt::WindowShortcut);
    // The wrapping lambda takes no arguments and so drops the checked flag that triggered()
    // passes.
    connect(item, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return item;
}

// Compares the texts as they are now: the undo item, which TextEditing extends with ": " and a
// command name, is found only under its full current text.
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
    // Both counts must be one. With ids 4 and 9 selected and only 4 listed, the first is 1 but the
    // second is 2, so this item is disabled while filing and trashing stay enabled.
    acceptSuggestion_->setEnabled(selected == 1 && state_.selectedDocumentIDs().size() == 1);
    moveToInbox_->setEnabled(acceptSuggestion_->isEnabled());
    fileInto_->setEnabled(selected > 0);
    moveToTrash_->setEnabled(selected > 0);
    // Counts selected ids whether listed or not, matching the callback, which passes on the whole
    // selection.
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
    // Reached after a failed move and without a library too; only a missing selection returns
    // earlier.
    state.reloadOnPool();
    state.rebuildModel();
}

void TessoraCommands::fileSelectionInto(AppState& state) {
    // The callback may run after this function has returned, so it holds a pointer to the model
    // and reads the selection only when a group is picked.
    state.presentFolderPicker([model = &state](qint64 folderID) {
        const AppState::Documents selected = model->selectedDocuments();
        if (selected.size() == 1)
            model->file(selected.front().id, folderID);
        else if (selected.size() > 1)
            model->fileSelection(folderID);
    });
}

void TessoraCommands::requestSearchFocus(AppState& state) {
    // A counter rather than a flag: each request gives a new value, say 4 and then 5, so a
    // repeated request still differs from the last without anyone resetting it.
    state.setSearchFocusRequest(state.searchFocusRequest() + 1);
}

}  // namespace tessora
