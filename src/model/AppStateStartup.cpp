// How the model comes to life and how a library becomes the open one and stops being it: the choice
// of the library folder at start-up, opening, creating and activating a library, the import-folder
// watcher, the two delayed tasks after every activation, and closing.
//
// Opening grows with the library (the lock, the schema upgrade that rebuilds the full-text index, the
// integrity check, the orphaned files, the first read of the lists): it runs on a pool thread while the
// window shows that the library is being opened, and only the activation comes back to the GUI thread,
// in the order it always had. Closing during an opening stops it soon (its upgrade is rolled back, the
// library stays as it was) and waits for it; a library it opened all the same is then closed unused.
//
// Closing is the delicate part: runs of the model hold the library by reference on pool threads, so
// closing first tells them to stop, lets go of the library so that their answers find it gone, and waits
// a bounded time for them to finish their step before the database goes; a run that still works after
// that finds every statement failing.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/CountText.h"
#include "model/InterruptedOCR.h"
#include "model/ModelTasks.h"
#include "model/ReaderFailures.h"
#include "ocr/OCRError.h"
#include "platform/Paths.h"
#include "platform/WorkFolder.h"

namespace tessora {

namespace {

constexpr const char* libraryDirVariable = "TESSORA_LIBRARY_DIR";
constexpr qint64 staleScanLimit = 5000;

// The activation's steps that act on the library alone and grow with it, in their order: the OCR
// an earlier run had queued is forgotten, and so are OCR outcomes that no longer hold, the orphaned
// stored files move aside; the number moved.
// Any thread.
qint64 prepareActivation(Library& library) {
    // First, while the library is as the opening left it: the comparison of the store with the
    // documents that the opening made meanwhile holds only until the first write.
    qint64 orphans = 0;
    try {
        orphans = library.quarantineOrphanedFiles();
    } catch (const UserError&) {
    }
    // OCR that an earlier run had queued is forgotten; the launch task of the activation queues it again.
    // The one it had under way when it died is not: it might end the program again.
    InterruptedOCR::failLeftOver(library);
    try {
        // The ids come from idx_documents_ocr, which holds the status: only the pending rows are read,
        // not the whole table with its texts.
        library.db().run(
            QStringLiteral("UPDATE documents SET ocr_status = ''\n"
                           "WHERE id IN (SELECT id FROM documents WHERE ocr_status = 'pending')"));
    } catch (const UserError&) {
    }
    // A failure of the PDF reader that was not final counts no more: the launch task reads it again.
    ReaderFailures::dropPassing(library);
    try {
        // An OCR that found every page with text of its own once left the document "empty" with that
        // note: it is done with, its text being the file's; where no text is stored (the import's read
        // failed), it is taken again: read first where its text is still to be read, else by the launch
        // task's OCR.
        library.db().run(
            QStringLiteral("UPDATE documents SET ocr_status = CASE WHEN char_count > 0 THEN 'done' ELSE '' END, "
                           "ocr_error = ''\n"
                           "WHERE id IN (SELECT id FROM documents WHERE ocr_status = 'empty') AND ocr_error = ?"),
            {OCRError::noPageWithoutText().errorDescription()});
    } catch (const UserError&) {
    }
    return orphans;
}

}  // namespace

// A folder path as the model keeps and saves it: absolute, "." and ".." resolved, links kept.
QString folderURL(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Whether the folder holds a library's database file.
bool holdsLibrary(const QString& folder) {
    return QFileInfo::exists(folder + QStringLiteral("/tessora.sqlite"));
}

// The rest of start-up, after the constructor: the termination handler, a library at the old
// default location, and the choice of the library folder (TESSORA_LIBRARY_DIR, the saved folder,
// or the setup view). Never fails: failures end in setupMessage.
void AppState::start() {
    Q_ASSERT(QThread::currentThread() == thread());
    // The handler lives as long as the model (the connection's context) and closes before the
    // application's objects go.
    if (QCoreApplication* application = QCoreApplication::instance())
        terminateObserver_ =
            connect(application, &QCoreApplication::aboutToQuit, this, [this] { closeLibrary(); });

    // What restores, adoptions, backups and exports that were killed or stopped left wherever they wrote:
    // no library's work waits for it, so it counts for no receiver. The model's end stops it, leaving
    // the rest to the next start.
    const TaskHandle sweep;
    connect(this, &QObject::destroyed, [sweep] { sweep.cancel(); });
    runInBackground(
        TaskPriority::utility, TaskLength::run, nullptr,
        [sweep] { WorkFolder::removeAbandonedListed([sweep] { return sweep.isCancelled(); }); }, [] {});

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
        const OpeningDone failed = [this, url](const OptionalText& failure) {
            if (!failure) return;
            setSetupSelectedPath(url);
            setSetupMessage(*failure);
        };
        if (holdsLibrary(url))
            openLibrary(url, false, failed);
        else
            createLibrary(url, false, failed);
        return;
    }

    if (!savedFolder.isEmpty()) {
        const QString url = folderURL(savedFolder);
        if (holdsLibrary(url)) {
            openLibrary(url, true, [this, savedFolder](const OptionalText& failure) {
                if (!failure) return;
                setSetupSelectedPath(savedFolder);
                setSetupMessage(QStringLiteral("Die Bibliothek konnte nicht geöffnet werden: ") + *failure);
            });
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

// Opens the library in the folder and activates it. The opening (its schema upgrade, full-text
// index and checks) and the library's own first steps of the activation run on the user-initiated
// pool while libraryOpening is true; the activation follows on the GUI thread, then `done`. Returns
// at once. Failures: "Im Ordner wurde keine tessora-Bibliothek gefunden." without a database file
// (reported before this returns), and the library's opening errors. Nothing happens while another
// opening is under way.
void AppState::openLibrary(const QString& url, bool persist, OpeningDone done) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (opening_.task) return;
    if (!holdsLibrary(url)) {
        if (done) done(QStringLiteral("Im Ordner wurde keine tessora-Bibliothek gefunden."));
        return;
    }
    openInBackground(
        url, persist,
        [url](const std::function<bool()>& stopWanted) { return std::make_shared<Library>(url, stopWanted); },
        std::move(done));
}

// Checks the folder, creates a library in it and activates it, the opening as in openLibrary().
// Failures: the check's errors and warnings (one per line, reported before this returns) and those
// of creating and opening.
void AppState::createLibrary(const QString& url, bool persist, OpeningDone done) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (opening_.task) return;
    const LibraryLocationCheck check = LibraryLocation::check(url);
    if (!check.errors.isEmpty() || check.isNonEmpty) {
        if (done) done((check.errors + check.warnings).join(QLatin1Char('\n')));
        return;
    }
    try {
        LibraryLocation::createStructure(url);
    } catch (const UserError& error) {
        if (done) done(error.errorDescription());
        return;
    }
    openInBackground(
        url, persist,
        [url](const std::function<bool()>& stopWanted) { return std::make_shared<Library>(url, stopWanted); },
        std::move(done));
}

// Runs `open` and prepareActivation() on the user-initiated pool, then activates on the GUI thread
// and calls `done`; see openLibrary(). `open` is handed the question whether closing stopped the opening.
void AppState::openInBackground(const QString& url, bool persist,
                                std::function<LibraryPtr(const std::function<bool()>& stopWanted)> open,
                                OpeningDone done) {
    const TaskHandle task;
    opening_.task = task;
    setLibraryOpening(true);
    // The activation shows the inbox: its lists are read here too, for the order and search of now.
    ListInputs inputs = listInputs();
    inputs.scope = SidebarItem::inbox();
    runInBackground(
        TaskPriority::userInitiated, TaskLength::run, this,
        [open = std::move(open), task, inputs = std::move(inputs)] {
            OpenedLibrary opened;
            try {
                // Closing meanwhile stops it soon; its answer is dropped then.
                opened.library = open([task] { return task.isCancelled(); });
            } catch (const std::exception& error) {
                opened.failure = describe(error);
                return opened;
            }
            // Closed meanwhile: nobody will use it.
            if (task.isCancelled()) {
                opened.library->close();
                return opened;
            }
            opened.orphans = prepareActivation(*opened.library);
            // Applied by the activation as they are (no reads of this library came before them).
            opened.lists = readLists(*opened.library, inputs, 0);
            return opened;
        },
        [this, task, url, persist, done = std::move(done)](OpenedLibrary opened) {
            if (task.isCancelled()) {
                if (opened.library) opened.library->close();
                return;
            }
            opening_.task.reset();
            if (opened.failure) {
                setLibraryOpening(false);
                if (done) done(opened.failure);
                return;
            }
            // The library window takes over from the notice of the opening without the setup view
            // coming up in between.
            activatePrepared(std::move(opened.library), url, persist, opened.orphans,
                             std::move(opened.lists));
            setLibraryOpening(false);
            if (done) done(std::nullopt);
        });
}

// Makes an opened library the current one: resets the OCR that an earlier run had queued, moves
// orphaned stored files aside, remembers its folder (saved when `persist`), selects the inbox with
// an empty selection, forgets what named the previous library's documents and groups (the
// suggestion cache, the documents waiting for auto-filing, the duplicate groups, the group picker's
// action) and closes the sheets that showed them, reloads every list and starts reading the texts an
// earlier read did not get (readUnreadTexts()); cannot fail. Everything
// on the calling (GUI) thread: openLibrary() is the way that keeps the GUI thread free.
void AppState::activate(LibraryPtr library, const QString& url, bool persist) {
    Q_ASSERT(QThread::currentThread() == thread());
    const qint64 orphans = prepareActivation(*library);
    activatePrepared(std::move(library), url, persist, orphans);
}

// The rest of activate(), on the GUI thread, after prepareActivation().
// `lists`, when read for what the activation shows, stand in for the activation's reload.
void AppState::activatePrepared(LibraryPtr library, const QString& url, bool persist, qint64 orphans,
                                std::optional<ListsRead> lists) {
    // A follow-up check still running for the previous library drops its result; the writes the user
    // made into its stored files are its own.
    importFollowUp_->reset();
    documentClaims_->forgetUserWrites();
    library_ = std::move(library);

    const QString folder = folderURL(url);
    const QString usedBefore = settings_->libraryRoot();
    const QString savedBefore = settings_->libraryRootPath();
    if (persist) {
        settings_->setRuntimeLibraryRootPath(std::nullopt);
        settings_->setLibraryRootPath(folder);
    } else {
        settings_->setRuntimeLibraryRootPath(folder);
    }
    // The folder of this run is no stored value and signals nothing itself; what shows the folder in use
    // (the import folder's path) follows it all the same.
    if (settings_->libraryRoot() != usedBefore && settings_->libraryRootPath() == savedBefore)
        emit settings_->libraryRootPathChanged();
    setLibraryReady(true);
    setSetupMessage(std::nullopt);
    setSidebarSelection(SidebarItem::inbox());
    setSelectedDocumentIDs({});
    // What still names documents or groups of the previous library by id would name others here: its
    // suggestions, its documents waiting for auto-filing, and the sheets that act on its ids (the
    // duplicates, the group picker's action for a document, the parent of a new group).
    setSuggestionCache({});
    classifierState_.pendingAutoFileIDs.clear();
    setDuplicateGroups({});
    setShowDuplicates(false);
    folderPickerHandler_ = nullptr;
    setShowFolderPicker(false);
    setShowNewFolderSheet(false);

    // Read before the activation, when nothing had been written yet; read again when the order or the
    // search changed meanwhile.
    if (lists && lists->inputs == listInputs())
        applyLists(std::move(*lists));
    else
        reloadAll();
    startImportWatcher();
    if (library_->db().fullTextRebuildFailed())
        setErrorMessage(
            QStringLiteral("Der Textindex konnte nicht neu aufgebaut werden: Nicht genügend freier "
                           "Speicherplatz. Die Suche verwendet den bisherigen Index, bis der Neuaufbau beim "
                           "nächsten Öffnen der Bibliothek gelingt."));
    if (orphans > 0)
        showToast(fileCount(orphans) + QStringLiteral(" verwaist nach Files/Orphaned verschoben."), false);
    rebuildModel();
    // What the opening's rebuild left in the log goes into the file beside the window's first reads, once
    // the events posted so far have been handled: the settings file's write forces it to the disk, which
    // would otherwise wait for the copy's pages.
    postToGuiThread(QPointer<QObject>(this), [this, library = library_] {
        if (library != library_) return;
        runInBackground(
            TaskPriority::utility, this, [library] { library->db().copyOpeningLog(); }, [] {});
    });

    // The texts that an earlier read did not get are read again now.
    readUnreadTexts();
    // Not kept: each acts only while the library it was made for is still the open one; the activation
    // of another makes its own.
    const std::weak_ptr<Library> activated = library_;
    if (settings_->autoImportOnLaunch())
        runAfter(this, timings_.launchImportDelay, [this, activated] {
            if (isOpen(*this, activated)) scanImportFolder(true);
        });
    if (settings_->autoOCREnabled() && settings_->ocrOnLaunch())
        runAfter(this, timings_.launchOCRDelay, [this, activated] {
            if (isOpen(*this, activated)) enqueueStaleScans();
        });
    // What was handed in while no library was open comes into this one, and what waited for a library
    // closed for want of its folder when this is that folder.
    takeUpGoneLibrary();
    startNextImportStep();
}

// Queues the scans still waiting for OCR (at most 5000) when automatic OCR is on.
void AppState::enqueueStaleScans() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!settings_->autoOCREnabled() || !library_) return;
    IDList ids;
    for (const LibraryDocument& document : library_->documentsNeedingOCR(staleScanLimit))
        ids.push_back(document.id);
    if (!ids.empty()) enqueueOCR(ids, false, true);
}

// (Re)starts the watcher of the import folder. An import folder that cannot be made leaves no watcher
// and sets errorMessage to what is in its way and what to do; the library works on without it, and the
// next scan that can make it starts the watcher.
void AppState::startImportWatcher() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (watcher_) watcher_->stop();
    QString folder;
    try {
        folder = settings_->ensureImportFolder();
    } catch (const UserError& error) {
        watcher_.reset();
        setErrorMessage(error.errorDescription());
        return;
    }
    WatcherPtr watcher(new ImportFolderWatcher(int(timings_.importEventDebounce.count())));
    // The watcher goes with deleteLater(), so it may outlive the model by a moment.
    watcher->onEvent = [model = QPointer<AppState>(this)] {
        if (model) model->scanImportFolder(true);
    };
    // A library folder moved away or deleted takes the import folder's path with it.
    watcher->onFolderGone = [model = QPointer<AppState>(this)] {
        if (model) model->closeIfLibraryGone();
    };
    watcher->start(folder);
    watcher_ = std::move(watcher);
}

// Closes the open library, also when runs are still under way: stops the watcher and the follow-up
// checks, sets the cancellation flags of the import-like run, the OCR queue and the migration, stops a
// backup copy and the work the GUI thread waits for (a restore's copy, an export), empties the OCR
// queue and cancels a pending model rebuild, emits libraryWillClose(), lets go of the library (library()
// is absent from here on), waits for the model's background work to finish its current step (at most
// timings().closeWaitLimit, with the window still drawn), then closes the database and the lock and sets
// libraryReady to false. Work that ends later finds the library closed: its
// statements fail and its answer finds no library, or another one, current. With no library open
// it only stops the watcher, the follow-up checks and an adoption's copy. The application calls it when
// it quits.
void AppState::closeLibrary() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (watcher_) {
        watcher_->stop();
        watcher_.reset();
    }
    // The copy of an adoption under way stops too (a switch of libraries leaves it be).
    if (opening_.setupTask) opening_.setupTask->cancel();
    closeOpenLibrary();
}

// closeLibrary() without its first step: everything but stopping the watcher, which a switch to
// another library and a restore leave to the next activation.
void AppState::closeOpenLibrary() {
    stopFollowUpChecks();
    stopRunsForClosing();
    if (opening_.task) {
        // Its answer closes what it opened. The wait lets it end its transaction, or roll it back,
        // here rather than while the application goes.
        std::exchange(opening_.task, std::nullopt)->cancel();
        setLibraryOpening(false);
        waitForBackgroundWork(this, timings_.closeWaitLimit);
    }
    if (library_) {
        Q_EMIT libraryWillClose();
        // From here on the answers of running work, and every operation, find no library open.
        const LibraryPtr closing = std::exchange(library_, nullptr);
        waitForBackgroundWork(this, timings_.closeWaitLimit);
        InterruptedOCR::forgetUnderWay(*closing);
        closing->close();
    }
    setLibraryReady(false);
}

// Sets the flags of the running runs, cancels the model's pending background work and forgets what
// waits for this library (queued OCR and filings, asked-for scans, the undo a toast offers).
void AppState::stopRunsForClosing() {
    for (const CancellationFlagPtr* flag :
         {&importRuns_.importFlag, &ocrQueueState_.ocrFlag, &migration_.migrationFlag})
        if (*flag) (*flag)->cancel();
    for (const OptionalTask* task :
         {&classifierState_.modelTask, &followUpLoop_.followUpTask, &importRuns_.deferredRescanTask,
          &lists_.missingFileTask, &lists_.searchTask, &opening_.unreadTextTask, &backupTask_,
          &blockingWork_.task, &ocrQueueState_.ocrTask})
        if (*task) (*task)->cancel();
    filing_.runs.cancel();
    filing_.runs = TaskHandle();
    // The filings waiting and the scans asked for are this library's; the next one's import folder is
    // scanned by what is asked for there.
    filing_.waiting.clear();
    filing_.promised.clear();
    importRuns_.needsImportRescan = false;
    importRuns_.scanAfterListing.reset();
    // The undo that a toast offers is of a command in this library: the toast stays, without the offer.
    if (toast_ && toast_->canUndo) {
        Toast shown = *toast_;
        shown.canUndo = false;
        setToast(shown);
    }
    // The documents waiting for OCR are the closing library's: their ids name other documents in the
    // next one. Their "pending" is forgotten when this library is opened again.
    ocrQueueState_.ocrQueue.clear();
    ocrQueueState_.askedFor.clear();
    // A cancelled rebuild ends without a word, so nothing else would say that none is under way.
    classifierState_.modelTask.reset();
    setIsBuildingModel(false);
}

}  // namespace tessora
