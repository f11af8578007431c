// How the model comes to life and how a library becomes the open one and stops being it: the choice
// of the library folder at start-up, opening, creating and activating a library, the import-folder
// watcher, the two delayed tasks after every activation, and closing.
//
// Opening blocks the GUI thread (the lock, the schema upgrade, the full-text index): the user waits for
// it anyway, and nothing else can be shown before it. Closing is the delicate part: runs of the model
// hold the library by reference on pool threads, so closing first tells them to stop, lets go of the
// library so that their answers find it gone, and waits a bounded time for them to finish their step
// before the database goes; a run that still works after that finds every statement failing.
#include <QCoreApplication>
#include <QThread>

#include "model/AppState.h"
#include "model/ModelTasks.h"
#include "platform/Paths.h"

namespace tessora {

namespace {

constexpr const char* libraryDirVariable = "TESSORA_LIBRARY_DIR";
constexpr qint64 staleScanLimit = 5000;

}  // namespace

QString AppState::folderURL(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool AppState::holdsLibrary(const QString& folder) {
    return QFileInfo::exists(folder + QStringLiteral("/tessora.sqlite"));
}

void AppState::start() {
    Q_ASSERT(QThread::currentThread() == thread());
    // The handler lives as long as the model (the connection's context) and closes before the
    // application's objects go.
    if (QCoreApplication* application = QCoreApplication::instance())
        terminateObserver_ =
            connect(application, &QCoreApplication::aboutToQuit, this, [this] { closeLibrary(); });

    const QString runtimeFolder = qEnvironmentVariable(libraryDirVariable);
    const QString savedFolder = settings_->libraryRootPath();
    const QString currentFolder = runtimeFolder.isEmpty() ? savedFolder : runtimeFolder;

    // A library of an earlier release is offered for adoption unless it is the one about to be used.
    const QString legacy = LibraryLocation::legacyURL();
    if (holdsLibrary(legacy) &&
        (currentFolder.isEmpty() || paths::resolved(currentFolder) != paths::resolved(legacy)))
        setLegacyLibraryURL(legacy);

    if (!runtimeFolder.isEmpty()) {
        const QString url = folderURL(runtimeFolder);
        try {
            if (holdsLibrary(url))
                openLibrary(url, false);
            else
                createLibrary(url, false);
        } catch (const UserError& error) {
            setSetupSelectedPath(url);
            setSetupMessage(error.errorDescription());
        }
        return;
    }

    if (!savedFolder.isEmpty()) {
        const QString url = folderURL(savedFolder);
        if (holdsLibrary(url)) {
            try {
                openLibrary(url, true);
            } catch (const UserError& error) {
                setSetupSelectedPath(savedFolder);
                setSetupMessage(QStringLiteral("Die Bibliothek konnte nicht geöffnet werden: ") +
                                error.errorDescription());
            }
        } else {
            setSetupSelectedPath(savedFolder);
            setSetupMessage(QStringLiteral("Der gespeicherte Bibliotheksordner „") +
                            paths::abbreviatedHome(url) +
                            QStringLiteral("“ wurde nicht gefunden. Bitte suchen Sie ihn oder legen Sie eine "
                                           "neue Bibliothek an."));
        }
        return;
    }

    setSetupSelectedPath(LibraryLocation::defaultURL());
}

void AppState::openLibrary(const QString& url, bool persist) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!holdsLibrary(url))
        throw LibraryLocationError::invalid(
            QStringLiteral("Im Ordner wurde keine tessora-Bibliothek gefunden."));
    activate(std::make_shared<Library>(url), url, persist);
}

void AppState::createLibrary(const QString& url, bool persist) {
    Q_ASSERT(QThread::currentThread() == thread());
    const LibraryLocationCheck check = LibraryLocation::check(url);
    if (!check.errors.isEmpty() || check.isNonEmpty)
        throw LibraryLocationError::invalid((check.errors + check.warnings).join(QLatin1Char('\n')));
    LibraryLocation::createStructure(url);
    activate(std::make_shared<Library>(url), url, persist);
}

void AppState::activate(LibraryPtr library, const QString& url, bool persist) {
    Q_ASSERT(QThread::currentThread() == thread());
    // A follow-up check still running for the previous library drops its result.
    importFollowUp_->reset();
    library_ = std::move(library);

    const QString folder = folderURL(url);
    if (persist) {
        settings_->setRuntimeLibraryRootPath(std::nullopt);
        settings_->setLibraryRootPath(folder);
    } else {
        settings_->setRuntimeLibraryRootPath(folder);
    }
    setLibraryReady(true);
    setSetupMessage(std::nullopt);
    setSidebarSelection(SidebarItem::inbox());
    setSelectedDocumentIDs({});
    // What still names documents or groups of the previous library by id would name others here: its
    // suggestions, its documents waiting for auto-filing, and the sheets that act on its ids (the
    // duplicates, the group picker's action for a document, the parent of a new group).
    setSuggestionCache({});
    pendingAutoFileIDs_.clear();
    setDuplicateGroups({});
    setShowDuplicates(false);
    folderPickerHandler_ = nullptr;
    setShowFolderPicker(false);
    setShowNewFolderSheet(false);

    // OCR that an earlier run had queued is forgotten; the launch task below queues it again.
    try {
        library_->db().run(
            QStringLiteral("UPDATE documents SET ocr_status = '' WHERE ocr_status = 'pending'"));
    } catch (const UserError&) {
    }
    qint64 orphans = 0;
    try {
        orphans = library_->quarantineOrphanedFiles();
    } catch (const UserError&) {
    }

    reloadAll();
    startImportWatcher();
    if (orphans > 0)
        showToast(fileCount(orphans) + QStringLiteral(" verwaist nach Files/Orphaned verschoben."), false);
    rebuildModel();

    // Not kept, so nothing cancels them: they act on whatever library is open when they wake.
    if (settings_->autoImportOnLaunch())
        runAfter(this, timings_.launchImportDelay, [this] { scanImportFolder(true); });
    if (settings_->autoOCREnabled() && settings_->ocrOnLaunch())
        runAfter(this, timings_.launchOCRDelay, [this] { enqueueStaleScans(); });
}

void AppState::enqueueStaleScans() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!settings_->autoOCREnabled() || !library_) return;
    IDList ids;
    for (const LibraryDocument& document : library_->documentsNeedingOCR(staleScanLimit))
        ids.push_back(document.id);
    if (!ids.empty()) enqueueOCR(ids, false, true);
}

void AppState::startImportWatcher() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (watcher_) watcher_->stop();
    QString folder;
    try {
        folder = settings_->ensureImportFolder();
    } catch (const UserError&) {
        setErrorMessage(QStringLiteral("Der Importordner „") + settings_->importFolderPath() +
                        QStringLiteral("“ konnte nicht angelegt werden. Bitte prüfen Sie den Speicherort der "
                                       "Bibliothek."));
        return;
    }
    WatcherPtr watcher(new ImportFolderWatcher(int(timings_.importEventDebounce.count())));
    // The watcher goes with deleteLater(), so it may outlive the model by a moment.
    watcher->onEvent = [model = QPointer<AppState>(this)] {
        if (model) model->scanImportFolder(true);
    };
    watcher->start(folder);
    watcher_ = std::move(watcher);
}

void AppState::closeLibrary() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (watcher_) {
        watcher_->stop();
        watcher_.reset();
    }
    closeOpenLibrary();
}

void AppState::closeOpenLibrary() {
    stopFollowUpChecks();
    stopRunsForClosing();
    if (library_) {
        Q_EMIT libraryWillClose();
        // From here on the answers of running work, and every operation, find no library open.
        const LibraryPtr closing = std::exchange(library_, nullptr);
        waitForBackgroundWork(this, timings_.closeWaitLimit);
        closing->close();
    }
    setLibraryReady(false);
}

void AppState::stopRunsForClosing() {
    for (const CancellationFlagPtr* flag : {&importFlag_, &ocrFlag_, &migrationFlag_})
        if (*flag) (*flag)->cancel();
    for (const OptionalTask* task : {&modelTask_, &followUpTask_, &deferredRescanTask_, &missingFileTask_})
        if (*task) (*task)->cancel();
    // The documents waiting for OCR are the closing library's: their ids name other documents in the
    // next one. Their "pending" is forgotten when this library is opened again.
    ocrQueue_.clear();
    // A cancelled rebuild ends without a word, so nothing else would say that none is under way.
    modelTask_.reset();
    setIsBuildingModel(false);
}

}  // namespace tessora
