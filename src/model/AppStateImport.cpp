// The runs that bring files into the open library: the scan of the import folder, files and folders
// chosen in a panel or dropped onto the window, and folder trees that become groups.
//
// A file import, a folder tree and the text index rebuild share importState and importFlag, so only one
// of them runs at a time. Files and folders handed in meanwhile, or while no library is open, wait:
// each request waits in importRuns_.steps, in the order given, and its runs start when the run before
// them ends or the next library is activated. A request runs only in the library in which it was made;
// when that one was closed before its turn, a message names what was not imported. A scan is
// remembered instead and repeated shortly after the next file import; a rebuild asked for meanwhile is
// refused with a message.
//
// Every run does its file work on a utility thread of its own through one ImportService and reports
// each file with a progress hop; its completion, back on the GUI thread, reloads the lists, hands new
// scans to the OCR queue, marks the other new inbox documents for auto-filing and shows the summary. The work
// that grows with the files also stays off the GUI thread where the run could have done it there: listing and
// hashing the import folder before a scan's run, the database checkpoint after a run, and reading the
// imported documents back.
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <utility>

#include "import/ImportService.h"
#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/ClosingStop.h"
#include "model/CountText.h"
#include "model/ModelTasks.h"
#include "model/ToldImportFailures.h"
#include "platform/Paths.h"
#include "platform/UserError.h"

namespace tessora {

namespace {

// The toast of a run's report: marked when a file failed or came in with a warning.
Toast::Outcome toastOutcome(const ImportReport& report) {
    return report.hasFailuresOrWarnings() ? Toast::Outcome::failures : Toast::Outcome::succeeded;
}

// "Importiere 3 Dateien", with " aus dem Importordner" for a scan.
QString fileImportTitle(const QString& files, bool fromImportFolder) {
    QString title = QStringLiteral("Importiere ") + files;
    if (fromImportFolder) title += QStringLiteral(" aus dem Importordner");
    return title;
}

// The folders and files of import steps, in order: each path (a folder's cleaned), how many of them
// are folders, and the first of those.
struct StepItems {
    QStringList paths;
    qint64 folders = 0;
    QString firstFolder;

    explicit StepItems(const std::deque<ImportStep>& steps) {
        for (const ImportStep& step : steps) {
            if (step.folder.isEmpty()) {
                paths << step.files;
            } else {
                paths << QDir::cleanPath(step.folder);
                if (folders++ == 0) firstFolder = paths.back();
            }
        }
    }

    // What they are, for the note that they wait: "3 Dateien", "Ordner „Steuern“", "2 Einträge"; with
    // `namingOneFile`, a single file by its name in quotes instead of "1 Datei".
    QString words(bool namingOneFile) const {
        const qint64 count = paths.size();
        if (folders == 0 && count == 1 && namingOneFile)
            return QStringLiteral("„") + ImportService::nameOf(paths.front()) + QStringLiteral("“");
        if (folders == 0) return fileCount(count);
        if (count == 1) return QStringLiteral("Ordner „") + ImportService::nameOf(firstFolder) + QStringLiteral("“");
        return QStringLiteral("%1 Einträge").arg(count);
    }
};

// The sentence after the first line of a run's alert, which names every file in its details.
QString reportedInDetails(qint64 failures, qint64 warnings) {
    if (warnings == 0)
        return QStringLiteral("Insgesamt konnten %1 Dateien nicht importiert werden; die Details nennen jede "
                              "mit ihrem Grund.")
            .arg(failures);
    if (failures == 0)
        return QStringLiteral("Insgesamt gibt es zu %1 übernommenen Dateien Warnungen; die Details nennen "
                              "jede mit ihrem Text.")
            .arg(warnings);
    return QStringLiteral("Insgesamt %1, und %2; die Details nennen jede mit ihrem Grund.")
        .arg(failures == 1 ? QStringLiteral("konnte 1 Datei nicht importiert werden")
                           : QStringLiteral("konnten %1 Dateien nicht importiert werden").arg(failures),
             warnings == 1 ? QStringLiteral("zu 1 übernommenen Datei gibt es eine Warnung")
                           : QStringLiteral("zu %1 übernommenen Dateien gibt es Warnungen").arg(warnings));
}

// The alert on the steps startNextImportStep() dropped, one sentence for the steps of each library in
// the order they were asked for, every path in the details when there is more than one.
void reportDroppedImports(AppState& model, const std::deque<ImportStep>& dropped) {
    if (dropped.empty()) return;
    std::vector<std::pair<QString, std::deque<ImportStep>>> byLibrary;
    for (const ImportStep& step : dropped) {
        auto same = std::find_if(byLibrary.begin(), byLibrary.end(),
                                 [&](const auto& library) { return library.first == step.libraryRoot; });
        if (same == byLibrary.end()) same = byLibrary.insert(byLibrary.end(), {step.libraryRoot, {}});
        same->second.push_back(step);
    }
    QStringList sentences;
    QStringList paths;
    for (const auto& [root, steps] : byLibrary) {
        const StepItems items(steps);
        paths << items.paths;
        const QString what = items.words(true);
        const QString verb = items.paths.size() == 1 ? QStringLiteral(" wurde") : QStringLiteral(" wurden");
        sentences << (root.isEmpty()
                          ? what + QStringLiteral(" für eine Gruppe der vorher geöffneten Bibliothek") +
                                verb + QStringLiteral(" nicht importiert.")
                          : what + verb + QStringLiteral(" nicht importiert, weil die Bibliothek „") +
                                QFileInfo(root).fileName() +
                                QStringLiteral("“ inzwischen geschlossen wurde."));
    }
    model.showError(sentences.join(QLatin1Char('\n')),
                    paths.size() > 1 ? paths.join(QLatin1Char('\n')) : QString());
}

}  // namespace

// The checkpoint after a run: `library`'s write-ahead log folded into its database. A failure is
// harmless (the next checkpoint, or the closing of the library, catches up). Any thread.
void checkpoint(Library& library) {
    try {
        library.db().checkpoint();
    } catch (const std::exception&) {
    }
}

// Imports the new files of the import folder into the inbox: files whose sources the follow-up list
// still watches and contents the library holds are left where they are. The folder is listed and
// hashed on a pool thread. An automatic scan says nothing unless something came in or failed; a
// manual one reports an empty folder, skipped known files and an import folder that cannot be made
// (errorMessage). A scan that meets a run is remembered (needsImportRescan) and repeated shortly after
// the next file import ends.
void AppState::scanImportFolder(bool automatic) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (importState_ || migrationActive_) {
        importRuns_.needsImportRescan = true;
        return;
    }
    // A library folder gone is not made again here, nor its import folder; nor is one found gone before.
    if (closeIfLibraryGone() || (!library_ && !gone_.root.isEmpty())) return;
    if (importRuns_.scanListing) {
        // Listed again once the listing under way is back; a manual request keeps its messages.
        importRuns_.scanAfterListing = importRuns_.scanAfterListing.value_or(true) && automatic;
        return;
    }
    try {
        settings_->ensureImportFolder();
    } catch (const UserError& error) {
        if (!automatic) setErrorMessage(error.errorDescription());
        return;
    }
    if (!library_) return;
    // An import folder that could not be made when the library was opened is watched from now on.
    if (!watcher_) startImportWatcher();

    importRuns_.scanListing = true;
    runInBackground(
        TaskPriority::utility, this,
        [library = library_, followUp = importFollowUp_, folder = settings_->importFolderPath()] {
            // A source still watched after its partial copy was imported is never imported twice.
            const QSet<QString> observed = followUp->observedSourcePaths();
            QStringList kept;
            for (const QString& file : ImportService::filesInImportFolder(folder))
                if (!observed.contains(paths::canonical(file).value_or(QString()))) kept << file;
            ScanListing listing = ImportService::filterExistingDuplicates(kept, *library);
            // A run keeps the record of the failures told to what it finds; without one nothing fails.
            if (listing.kept.isEmpty()) ToldImportFailures::forgetGone(*library);
            return listing;
        },
        [this, library = library_, automatic](ScanListing listing) {
            finishScan(library, automatic, std::move(listing));
        });
}

// Takes up the listing of scanImportFolder when it comes back from its pool thread.
void AppState::finishScan(const LibraryPtr& library, bool automatic, ScanListing listing) {
    importRuns_.scanListing = false;
    if (library == library_) {
        if (importState_ || migrationActive_) {
            // A run or the migration started while the folder was listed: the scan waits for it.
            importRuns_.needsImportRescan = true;
        } else if (!listing.kept.isEmpty()) {
            runFileImport(listing.kept, std::nullopt, DocumentState::inbox,
                          fileImportTitle(fileCount(listing.kept.size()), true), automatic, true);
        } else if (!automatic) {
            showToast(
                listing.duplicates == 0 ? QStringLiteral("Der Importordner ist leer.")
                : listing.duplicates == 1
                    ? QStringLiteral("1 bereits vorhandene Datei übersprungen.")
                    : QStringLiteral("%1 bereits vorhandene Dateien übersprungen.").arg(listing.duplicates),
                false);
        }
    }
    if (const std::optional<bool> again = std::exchange(importRuns_.scanAfterListing, std::nullopt))
        scanImportFolder(*again);
}

// An open panel for files, imported into the inbox.
void AppState::chooseFiles() {
    Q_ASSERT(QThread::currentThread() == thread());
    PlatformPanels::OpenPanel panel;
    panel.canChooseFiles = true;
    panel.canChooseFolders = false;
    panel.allowsMultipleSelection = true;
    panel.message = QStringLiteral("Dokumente in den Posteingang importieren");
    panel.prompt = QStringLiteral("Importieren");
    const QStringList chosen = panels_->runOpenPanel(panel);
    if (!chosen.isEmpty()) importFiles(chosen, std::nullopt, DocumentState::inbox);
}

// An open panel for one folder, imported as a folder tree.
void AppState::chooseFolderToImport() {
    Q_ASSERT(QThread::currentThread() == thread());
    const QString chosen =
        chooseFolder(*this, QStringLiteral("Ordner samt Unterordnern als Gruppen übernehmen"),
                     QStringLiteral("Übernehmen"));
    if (!chosen.isEmpty()) importFolderTree(chosen);
}

// Dropped, chosen or handed-in paths: each folder as a folder tree, one after the other, then the
// other paths (a missing one counts as failed) as one file import into the group and state. Waits
// behind the runs under way and asked for before; into a group only in the library of that group.
// Files and folders handed in while an import-like run is under way, or while no library is open,
// wait in order (importRuns_.steps) and follow when the run ends or the next library is activated; a
// toast, or without a library the setup message, says so.
void AppState::importFiles(const QStringList& paths, OptionalID folderID, DocumentState state) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (paths.isEmpty()) return;
    // Every folder becomes a tree of groups, one run each in the order given; the other paths (files,
    // links, paths that do not exist) follow as one batch, in which a missing file counts as failed.
    std::deque<ImportStep> steps;
    QStringList files;
    for (const QString& path : paths) {
        if (tessora::paths::isDirectory(path))
            steps.push_back({path, {}, std::nullopt, DocumentState::inbox, 0, {}});
        else
            files << path;
    }
    if (!files.isEmpty()) steps.push_back({{}, files, folderID, state, 0, {}});
    requestImport(std::move(steps));
}

// The folder and its subfolders become groups (found by name or made), their files filed documents.
// Waits like importFiles().
void AppState::importFolderTree(const QString& path) {
    Q_ASSERT(QThread::currentThread() == thread());
    requestImport({{path, {}, std::nullopt, DocumentState::inbox, 0, {}}});
}

// Queues the steps of one request, for the library open now (or the next one opened), behind those
// waiting, says so when they cannot start at once, and starts what can.
void AppState::requestImport(std::deque<ImportStep> steps) {
    const quint64 request = ++importRuns_.requests;
    for (ImportStep& step : steps) {
        step.request = request;
        // While none is open since one was closed for want of its folder, what comes is meant for that one.
        step.libraryRoot = library_ ? library_->rootURL() : gone_.root;
    }
    // While a library opens the request simply follows its activation.
    const bool waits = importState_ || !importRuns_.steps.empty() || (!library_ && !libraryOpening());
    importRuns_.steps.insert(importRuns_.steps.end(), steps.begin(), steps.end());
    if (waits) noteWaitingImport(steps);
    startNextImportStep();
}

// Tells that the request waits: a toast behind a run, the setup message without a library (which names
// it among what waits for a library closed for want of its folder).
void AppState::noteWaitingImport(const std::deque<ImportStep>& steps) {
    const QString what = StepItems(steps).words(false);
    if (!library_ && !gone_.root.isEmpty())
        showLibraryGone();
    else if (!library_)
        setSetupMessage(what +
                        QStringLiteral(" vorgemerkt: Der Import beginnt, sobald eine Bibliothek geöffnet ist."));
    else
        showToast(what + QStringLiteral(" vorgemerkt: Der Import beginnt, sobald der laufende beendet ist."),
                  false);
}

// Starts the waiting runs in order until one of them is under way; nothing while a run is active
// or no library is open. A step asked for in another library than the open one is dropped, and so is
// one into a group asked for while none was open; an alert names what they held.
void AppState::startNextImportStep() {
    std::deque<ImportStep> dropped;
    // Each run starts from the completion of the one before it or from an activation.
    while (!importRuns_.steps.empty() && library_ && !importState_) {
        // Into a library folder gone nothing is imported: the steps wait for it.
        if (closeIfLibraryGone()) break;
        ImportStep step = std::move(importRuns_.steps.front());
        importRuns_.steps.pop_front();
        // The ids of another library's groups name other groups here, or none.
        if (step.libraryRoot.isEmpty() ? step.folderID.has_value() : step.libraryRoot != library_->rootURL()) {
            dropped.push_back(std::move(step));
            continue;
        }
        importRuns_.runningRequest = step.request;
        if (!step.folder.isEmpty())
            runFolderTree(step.folder);
        else
            runFileImport(step.files, step.folderID, step.state,
                          fileImportTitle(fileCount(step.files.size()), false), step.retry, false);
    }
    reportDroppedImports(*this, dropped);
}

// The progress hop of the import-like run of `flag`: made on the GUI thread, called on the run's
// pool thread; writes completed, total and detail into importState only while it is set and the run
// is still the one under way.
ImportService::Progress AppState::importProgressHop(const CancellationFlagPtr& flag) {
    QPointer<QObject> guard(this);
    return [guard, self = this, flag](qint64 completed, qint64 total, const QString& detail) {
        postToGuiThread(guard, [self, flag, completed, total, detail] {
            if (self->importRuns_.importFlag != flag) return;
            self->updateImportState([&](ImportState& state) {
                state.completed = completed;
                state.total = total;
                state.detail = detail;
            });
        });
    };
}

// The first step of an import-like run's completion: clears importFlag and importState while they
// still belong to the run of `flag`. False, with the waiting steps taken up by the library open now
// (startNextImportStep()), when `library` is no longer the open one: the rest of the completion must
// then leave it alone.
bool AppState::endImportLikeRun(const CancellationFlagPtr& flag, const LibraryPtr& library) {
    if (importRuns_.importFlag == flag) {
        importRuns_.importFlag.reset();
        setImportState(std::nullopt);
        importRuns_.runningRequest = 0;
    }
    if (library && library == library_) return true;
    // The library of the run was closed or replaced: its documents mean nothing to the one open now,
    // and the rest of its request, like every request made there, runs only there.
    startNextImportStep();
    return false;
}

// Drops the steps of the request not yet started (none for 0).
void AppState::dropImportRequest(quint64 request) {
    if (request == 0) return;
    std::erase_if(importRuns_.steps, [request](const ImportStep& step) { return step.request == request; });
}

// The file-import run of scanImportFolder and importFiles; nothing while another import-like run is
// active. `silentWhenUnchanged`: no toast when nothing came in and nothing failed. Files still being
// written are looked at again later: those of the import folder by its rescan, the others
// (`fromImportFolder` false) by a run of their own.
void AppState::runFileImport(const QStringList& files, OptionalID folderID, DocumentState state,
                             const QString& title, bool silentWhenUnchanged, bool fromImportFolder) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || importState_) return;
    const auto flag = std::make_shared<CancellationFlag>();
    importRuns_.importFlag = flag;
    setImportState(ImportState{title, 0, files.size(), {}});
    const bool trashOriginals = settings_->trashOriginalsAfterImport();
    // Only the automatic scans of the import folder tell a failure once.
    const bool toldOnce = fromImportFolder && silentWhenUnchanged;
    // The closing stops even the file under way.
    const ClosingStop closing(*this);

    runInBackground(
        TaskPriority::utility, TaskLength::run, this,
        [library = library_, followUp = importFollowUp_, clock = clock_, sightings = importRuns_.sightings,
         files, folderID, state, trashOriginals, flag, toldOnce, closing, progress = importProgressHop(flag)] {
            ImportService service(library, followUp, *clock, sightings);
            FileImportOutcome outcome;
            outcome.report = service.importBatch(
                files, folderID, state, trashOriginals, progress, [flag] { return flag->cancelled(); },
                closing);
            outcome.untold =
                toldOnce ? ToldImportFailures::untold(*library, outcome.report) : outcome.report.failed;
            checkpoint(*library);
            for (const qint64 id : outcome.report.importedIDs)
                if (std::optional<LibraryDocument> document = library->document(id))
                    outcome.imported.push_back(std::move(*document));
            return outcome;
        },
        [this, library = library_, flag, files, folderID, state, silentWhenUnchanged, fromImportFolder,
         closing](FileImportOutcome outcome) {
            closing.end();
            const bool current = endImportLikeRun(flag, library);
            // Files of the import folder stay there; the others wait for their library.
            if (!fromImportFolder &&
                keepForGoneLibrary(library, {{}, files, folderID, state, 0, {}, silentWhenUnchanged}))
                return;
            if (!current) return;
            const ImportReport& report = outcome.report;
            if (!report.importedIDs.empty()) settings_->touchImportDate();
            reloadAll();

            IDList scans;
            IDList others;
            for (const LibraryDocument& document : outcome.imported)
                (needsOCR(document) ? scans : others).push_back(document.id);
            // Scans are filed once their text is recognised; with automatic OCR off they wait for the user.
            if (state == DocumentState::inbox) classifierState_.pendingAutoFileIDs = std::move(others);
            if (settings_->autoOCREnabled() && !scans.empty()) enqueueOCR(scans, false, true);
            rebuildModel();

            if (!silentWhenUnchanged || !report.importedIDs.empty() || !report.failed.empty())
                showToast(report.summary(), false, toastOutcome(report));
            ImportReport untold = report;
            untold.failed = std::move(outcome.untold);
            reportImportFailures(untold);
            startFollowUpChecks();
            if (fromImportFolder && !report.deferred.isEmpty()) scheduleDeferredRescan();
            if (!fromImportFolder && !flag->cancelled()) retryDeferredFiles(report);
            if (importRuns_.needsImportRescan) {
                importRuns_.needsImportRescan = false;
                // Not kept, so nothing cancels it; it scans only while this library is still the open one.
                static_cast<void>(
                    runAfter(this, timings_.rescanAfterRun, [this, ranIn = std::weak_ptr<Library>(library)] {
                        if (isOpen(*this, ranIn)) scanImportFolder(true);
                    }));
            }
            startNextImportStep();
        });
}

// The folder-tree run of one step.
void AppState::runFolderTree(const QString& path) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || importState_) return;
    const auto flag = std::make_shared<CancellationFlag>();
    importRuns_.importFlag = flag;
    const QString folder = QDir::cleanPath(path);
    setImportState(ImportState{
        QStringLiteral("Übernehme Ordner „") + ImportService::nameOf(folder) + QStringLiteral("“"), 0, 0, {}});
    const bool trashOriginals = settings_->trashOriginalsAfterImport();
    const ClosingStop closing(*this);

    runInBackground(
        TaskPriority::utility, TaskLength::run, this,
        [library = library_, followUp = importFollowUp_, clock = clock_, sightings = importRuns_.sightings,
         folder, trashOriginals, flag, closing, progress = importProgressHop(flag)] {
            ImportService service(library, followUp, *clock, sightings);
            ImportReport report = service.importFolderTree(
                folder, trashOriginals, progress, [flag] { return flag->cancelled(); }, closing);
            checkpoint(*library);
            return report;
        },
        [this, library = library_, flag, folder, closing](ImportReport report) {
            closing.end();
            const bool current = endImportLikeRun(flag, library);
            if (keepForGoneLibrary(library, {folder, {}, std::nullopt, DocumentState::inbox, 0, {}})) return;
            if (!current) return;
            // Also when nothing came in: the tree was looked at now.
            settings_->touchImportDate();
            reloadAll();
            enqueueOCRForImportedDocuments(report.importedIDs);
            rebuildModel();
            showToast(report.summary(), false, toastOutcome(report));
            reportImportFailures(report);
            startFollowUpChecks();
            if (!flag->cancelled()) retryDeferredFiles(report);
            startNextImportStep();
        });
}

// The alert that names the files a run could not import and why, then the warnings about files it took
// (all of them in its details); with warnings alone it is a notice. An automatic scan of the import
// folder passes only the failures it did not tell before (ToldImportFailures): a file that fails there
// fails at every scan.
void AppState::reportImportFailures(const ImportReport& report) {
    const QStringList failures = report.failureLines();
    const QStringList lines = failures + report.warnings;
    // Files that could not be stored in a library folder gone fail for that reason.
    if (lines.isEmpty() || (!failures.isEmpty() && closeIfLibraryGone())) return;
    QString message = lines.front();
    if (lines.size() > 1)
        message += QStringLiteral("\n\n") + reportedInDetails(failures.size(), report.warnings.size());
    // Files taken with a remark only are a result that holds: a notice, not an error.
    const QString details = lines.size() > 1 ? lines.join(QLatin1Char('\n')) : QString();
    if (failures.isEmpty())
        showNotice(message, details);
    else
        showError(message, details);
}

// Hands the files that a run of chosen or handed-in files deferred in again after deferredRescan, as a
// run of their own in the library of that run, behind the others, until each is imported or fails with
// its reason (the completion of a cancelled run does not call it). Files of one group and state go into
// one run. Like any step, one whose library was closed meanwhile is named when another one is open.
void AppState::retryDeferredFiles(const ImportReport& report) {
    if (report.retries.empty()) return;
    const QString root = library_->rootURL();
    for (const ImportReport::Retry& file : report.retries) {
        const auto same =
            std::find_if(importRuns_.retries.begin(), importRuns_.retries.end(), [&](const ImportStep& step) {
                return step.libraryRoot == root && step.folderID == file.folderID && step.state == file.state;
            });
        if (same != importRuns_.retries.end())
            same->files << file.path;
        else
            importRuns_.retries.push_back({{}, {file.path}, file.folderID, file.state, 0, root, true});
    }
    if (importRuns_.retryTask) return;
    importRuns_.retryTask = runAfter(this, timings_.deferredRescan, [this] {
        importRuns_.retryTask.reset();
        const quint64 request = ++importRuns_.requests;
        for (ImportStep& step : importRuns_.retries) step.request = request;
        importRuns_.steps.insert(importRuns_.steps.end(), std::make_move_iterator(importRuns_.retries.begin()),
                                 std::make_move_iterator(importRuns_.retries.end()));
        importRuns_.retries.clear();
        startNextImportStep();
    });
}

// Asks the running import-like run to stop after the file under way; the runs of the same request
// that have not started are dropped, later requests still follow.
void AppState::cancelImport() {
    Q_ASSERT(QThread::currentThread() == thread());
    // The runs of the request that have not started yet are dropped with the one under way; the
    // requests made after it still follow.
    dropImportRequest(importRuns_.runningRequest);
    if (importRuns_.importFlag) importRuns_.importFlag->cancel();
    updateImportState([](ImportState& state) { state.detail = QStringLiteral("Wird abgebrochen …"); });
}

// An automatic scan after deferredRescan, replacing one still pending.
void AppState::scheduleDeferredRescan() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (importRuns_.deferredRescanTask) importRuns_.deferredRescanTask->cancel();
    importRuns_.deferredRescanTask = runAfter(this, timings_.deferredRescan, [this] {
        importRuns_.deferredRescanTask.reset();
        scanImportFolder(true);
    });
}

}  // namespace tessora
