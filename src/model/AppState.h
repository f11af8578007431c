#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "import/ImportClock.h"
#include "import/ImportFollowUp.h"
#include "import/ImportService.h"
#include "migration/CancellationFlag.h"
#include "migration/MigrationRecords.h"
#include "model/AppStateTypes.h"
#include "model/BlockingWork.h"
#include "model/ClassifierState.h"
#include "model/DocumentClaims.h"
#include "model/FilingState.h"
#include "model/FollowUpLoop.h"
#include "model/ImportRuns.h"
#include "model/ListState.h"
#include "model/MigrationState.h"
#include "model/ModelTimings.h"
#include "model/ModelValues.h"
#include "model/OCRQueueState.h"
#include "model/ObservedProperty.h"
#include "model/OpeningState.h"
#include "model/PlatformPanels.h"
#include "model/TaskHandle.h"
#include "storage/ClassificationRecords.h"
#include "storage/DocumentRecords.h"
#include "storage/DocumentSort.h"
#include "storage/FolderRecords.h"
#include "storage/Library.h"
#include "storage/LibraryLocation.h"
#include "text/Classifier.h"

namespace tessora {

// The application's one model and controller of the open library. The application makes exactly one
// and keeps it for the whole run; the windows read its properties, connect to their change signals and
// call its operations.
//
// Threads: everything here belongs to the GUI thread. Background work runs on the application's two
// pools, gets copies and shared references (the library, a cancellation flag, a task handle) and hands
// its results back with a queued call (runInBackground, postToGuiThread in model/ModelTasks.h); the
// receiving code checks that its state is still current before writing. Sleeps and debounces are
// runAfter(this, timings().x, …), whose handle goes into the property that keeps the task.
//
// Properties. Each stored property is declared on one line below, in the order of the model's
// description, through the macros of model/ObservedProperty.h:
//   - TESSORA_OBSERVED: getter x(), setter setX(value), signal xChanged() emitted only on a real change
//     (operator==; lists element by element, sets and maps as wholes, optionals absent == absent);
//   - TESSORA_OBSERVED_EVERY_WRITE: types without equality (counts, modelStats, suggestionCache,
//     lastFiling, migrationReport, duplicateGroups) signal on every write;
//   - TESSORA_OBSERVED_IN_PLACE: importState and ocrState also have updateX(change), which changes the
//     present value in place and signals every time (nothing while absent);
//   - TESSORA_FIELD: unobserved values with a getter; only the model's own code writes them (field x_).
//   - TESSORA_FIELD_IN: the same for a value that a subject's state keeps (field state.x, declared there).
// Writes inside the model go through the setters of observed properties, so every change is announced.
//
// Operations. They are grouped by subject, and so is their implementation: AppState.cpp (construction,
// toasts, errors), AppStateLists.cpp (lists, reload, search), and one file per further subject. Failures of
// operations end in errorMessage (or setupMessage, or a toast) as each says; none of them throws, except
// those marked "throws".
class AppState final : public QObject, public AppStateTypes {
    Q_OBJECT

public:
    // Gives every property its initial value and reads the settings; opens no library and touches no
    // file. The application then calls start().
    explicit AppState(Dependencies dependencies, QObject* parent = nullptr);
    ~AppState() override;

    const ModelTimings& timings() const { return timings_; }
    PlatformPanels& panels() const { return *panels_; }

    // ---- Toasts and errors ----

    // Shows the toast for timings().toastLifetime; a newer toast replaces it at once and gets its own
    // full time, and the older one's timer then leaves the newer one alone.
    void showToast(const QString& message, bool canUndo);
    // Empties errorMessage (no signal when it already was empty).
    void clearError();
    // errorMessage with a longer list behind it (every file of a run that failed, one a line), which
    // the alert offers as its details.
    void showError(const QString& message, const QString& details);
    // The details showError() gave the current errorMessage; empty for every other message.
    QString errorDetails() const;
    // migrationCompleted / migrationTotal capped at 1.0; absent while migrationTotal is below 1. Changes
    // with migrationTotalChanged() and migrationCompletedChanged().
    std::optional<double> migrationProgress() const;

    // ---- Start-up, activation and shutdown ----

    // The rest of start-up, after the constructor: the termination handler, a library at the old
    // default location, and the choice of the library folder (TESSORA_LIBRARY_DIR, the saved folder,
    // or the setup view). Never fails: failures end in setupMessage.
    void start();
    // How an opening ended, on the GUI thread: absent after the activation, else the description of
    // the failure. Not called for an opening that closeLibrary() stopped.
    using OpeningDone = std::function<void(const OptionalText& failure)>;
    // Opens the library in the folder and activates it. The opening (its schema upgrade, full-text
    // index and checks) and the library's own first steps of the activation run on the user-initiated
    // pool while libraryOpening is true; the activation follows on the GUI thread, then `done`. Returns
    // at once. Failures: "Im Ordner wurde keine tessora-Bibliothek gefunden." without a database file
    // (reported before this returns), and the library's opening errors. Nothing happens while another
    // opening is under way.
    void openLibrary(const QString& url, bool persist, OpeningDone done = {});
    // Checks the folder, creates a library in it and activates it, the opening as in openLibrary().
    // Failures: the check's errors and warnings (one per line, reported before this returns) and those
    // of creating and opening.
    void createLibrary(const QString& url, bool persist, OpeningDone done = {});
    // Makes an opened library the current one: resets the OCR that an earlier run had queued, moves
    // orphaned stored files aside, remembers its folder (saved when `persist`), selects the inbox with
    // an empty selection, forgets what named the previous library's documents and groups (the
    // suggestion cache, the documents waiting for auto-filing, the duplicate groups, the group picker's
    // action) and closes the sheets that showed them, and reloads every list; cannot fail. Everything
    // on the calling (GUI) thread: openLibrary() is the way that keeps the GUI thread free.
    void activate(LibraryPtr library, const QString& url, bool persist);
    // (Re)starts the watcher of the import folder; an import folder that cannot be made sets errorMessage.
    void startImportWatcher();
    // Queues the scans still waiting for OCR (at most 5000) when automatic OCR is on.
    void enqueueStaleScans();
    // Closes the open library, also when runs are still under way: stops the watcher and the follow-up
    // checks, sets the cancellation flags of the import-like run, the OCR queue and the migration,
    // empties the OCR queue and cancels a pending model rebuild, emits libraryWillClose(), lets go of the
    // library (library() is absent from here on), waits for the model's background work to finish its current
    // step (at most timings().closeWaitLimit, with the window still drawn), then closes the database and the
    // lock and sets libraryReady to false. Work that ends later finds the library closed: its
    // statements fail and its answer finds no library, or another one, current. With no library open
    // it only stops the watcher and the follow-up checks. The application calls it when it quits.
    void closeLibrary();
    // Emitted by closing (also a switch to another library) while the library and its database are still
    // open and library() still answers it: the one moment for a view to save what it holds unsaved
    // (the inspector's pending edits). Connected slots run at once, before the database closes.
    Q_SIGNAL void libraryWillClose();

    // ---- Library setup and adoption ----

    // The location check of setupSelectedPath, cached per path.
    LibraryLocationCheck setupCheck();
    void chooseSetupFolder();
    void createLibraryAtSetupPath();
    void openLibraryAtSetupPath();
    void chooseExistingLibrary();
    void adoptLegacyLibraryAtSetupPath();
    // Empties setupCheckCache, so that the next setupCheck() examines the folder afresh, also when the
    // path did not change (the setup view's return to the default folder).
    void forgetSetupCheck() { opening_.setupCheckCache.reset(); }
    // Copies the library at `source` into `target` and checks the copy, on a background thread; touches
    // no model state. Throws.
    static void copyLegacyLibrary(const QString& source, const QString& target);

    // ---- Lists, reload and search (AppStateLists.cpp) ----
    // Every operation does nothing while no library is open. Library reads never throw; a failed read
    // leaves its text in the library's last error, which reloadAll() shows in errorMessage.

    // Reads every list from the library again: the group tree, the flat groups and their paths, the
    // counts, the number of scans waiting for OCR, the tags, the rules, the hits of an active search and
    // the document list. The number of missing stored files is counted on a background thread and
    // written when it arrives (missingFileCountChanged()), unless a newer reload or another library
    // came first.
    void reloadAll();
    // The lists after a change that the GUI thread has just made: every list reloadAll() reads, read on
    // the user-initiated pool for what is shown now and applied on the GUI thread when they arrive (the
    // signals in reloadAll()'s order), unless something was read again meanwhile or the scope, the order
    // or the search changed: then reloadAll() reads them afresh. `then` follows either way, unless the
    // library was closed meanwhile (then neither happens). Returns at once; nothing while no library is
    // open.
    void reloadOnPool(std::function<void()> then = {});
    // Reads the document list of the current scope again (while no search is active) and repairs the
    // selection: it keeps the listed ids, or else the first listed document. Keeps only the
    // suggestions of listed documents.
    void reloadDocuments();
    // Switches the scope: ends a search, empties the selection, reloads and selects the first listed
    // document. The current scope again changes nothing.
    void selectSidebar(const OptionalSidebarItem& item);
    // Stores a different order and reloads the list unless a search is active.
    void setSort(DocumentSort sort);
    // Runs the full-text search of searchText under searchFilter (at most 200 hits) on the user-initiated
    // pool; once it is back, stores the hits and repairs the selection, unless the text, the filter or
    // the library changed meanwhile or a newer search started. Nothing while the trimmed search text is
    // empty (a search under way is then dropped).
    void performSearch();

    // Derived values, computed on every read. They change with the signals of the properties they read:
    // isSearchActive with searchText; listedDocuments, selectedDocuments and selectedDocument with
    // searchText, documents, searchHits and selectedDocumentIDs; the titles with sidebarSelection,
    // searchText, flatFolders and folderPaths; folderMenuItems with folderNodes and folderPaths.

    // The trimmed search text is not empty.
    bool isSearchActive() const;
    // The hits' documents in hit order while a search is active, else documents.
    Documents listedDocuments() const;
    // The listed documents whose ids are selected, in list order.
    Documents selectedDocuments() const;
    // The one selected document when exactly one id is selected and listed.
    std::optional<LibraryDocument> selectedDocument() const;
    // The list's title: "Posteingang", "Alle Dokumente", …, a group's name or "#" and the tag.
    QString scopeTitle() const;
    // "Suche" while searching; a nested group's path; the tag's line; else empty.
    QString scopeSubtitle() const;
    // The group tree depth first, parents before their children.
    std::vector<FolderMenuItem> folderMenuItems() const;
    // "Posteingang" for none, the group's name, or "Gruppe" for an unknown id.
    QString folderName(const OptionalID& folderID) const;
    // "Posteingang" for none, the group's path, else folderName().
    QString folderPath(const OptionalID& folderID) const;
    // The snippet of the document's first search hit; absent when it has none.
    OptionalText snippet(qint64 documentID) const;
    // The listed documents are the first of more: the scope holds more than documents lists (by
    // documentTotal), or the search found more than searchHits holds (searchHitsCut).
    bool isListCut() const;
    // What a command on `selected` of the listed documents says of them when they are the whole of a cut
    // list: "nur die angezeigten 200 von 300 Dokumenten", "nur die angezeigten 200 von mehr als 200
    // Treffern"; else empty.
    QString cutSelectionNote(qint64 selected) const;

    // ---- Classifier model, suggestions and auto-filing (AppStateClassifier.cpp) ----

    // Asks for a rebuild of the classifier model; returns at once. The rebuild starts
    // modelRebuildDebounce after the last of a burst of requests (each request cancels the one before)
    // and reads and learns on the utility pool; isBuildingModel is true from the first request until a
    // rebuild publishes modelGeneration and modelStats (emptying the suggestion cache and auto-filing the
    // pending ids) or finds no training data. Nothing happens while no library is open.
    void rebuildModel();
    // Answers the document's suggestions on the GUI thread through `done`, or absent when none can be
    // given: before the open library's first published model, and when the classifier proposes no
    // group. A cached answer of the published generation, and an absent one, come before this returns;
    // a computed one later, and only when it is still of the published generation (then it is cached).
    // `done` is not called once `context` (required) is gone.
    void suggestionResult(const LibraryDocument& document, QObject* context,
                          std::function<void(std::optional<ClassificationResult>)> done);
    // Tests only: the ids waiting for the next published rebuild, as the import and OCR runs add them.
    IDList& pendingAutoFileIDsForTesting() { return classifierState_.pendingAutoFileIDs; }

    // ---- Filing and undo (AppStateFiling.cpp) ----
    // Each move is a transaction of its own. Single filings and undos report a failure in errorMessage
    // and change nothing else; the bulk ones skip a failing document and count what succeeded.

    // Files the document into the group (whatever its state), records the undo for this library,
    // rebuilds and shows the toast with the undo button; the lists follow (reloadOnPool()).
    void file(qint64 documentID, qint64 folderID);
    // Files the document into its best suggestion, whatever the confidence; without one, a toast.
    void acceptSuggestion(const LibraryDocument& document);
    // Files every selected document into the group, moved on a pool; once they are, reloads and names
    // the number in a toast. The undo record stays as it was.
    void fileSelection(qint64 folderID);
    // Files each inbox document of the list (as it is now) whose suggestion passes the auto-filing
    // tests with a confidence of at least max(autoFileThreshold, 0.6), one after another as the
    // suggestions arrive; returns at once. The toast counts them, or says that none was confident.
    void fileAllConfidentInbox();
    // Puts the last single filing back, only in the library where it happened (canUndoLastFiling());
    // the lists follow as after file().
    void undoLastFiling();
    // Whether undoLastFiling() would act: an undo is recorded and its library is the open one. Changes
    // with lastFilingChanged() and libraryReadyChanged().
    bool canUndoLastFiling() const;
    void presentFolderPicker(FolderPickerHandler handler);
    // Stores a rule of the keywords (split at "," and ";") and rebuilds; blank keywords store nothing.
    void addRule(qint64 folderID, const QString& keywords);
    void showDuplicateGroups();
    // Moves every document of the group but `keeping` to the trash; the sheet's groups are read again at
    // once, the lists follow.
    void trashDuplicates(const DuplicateGroup& group, qint64 keeping);

    // ---- File import runs (AppStateImport.cpp) ----
    // A file import, a folder tree and the text index rebuild are import-like runs: one at a time,
    // with importState and importFlag set from their start to their completion. Files and folders
    // handed in while one runs, or while no library is open, wait in order (importRuns_.steps) and follow
    // when the run ends or the next library is activated; a toast, or without a library the setup
    // message, says so. A scan that meets a run is remembered (needsImportRescan) and repeated shortly
    // after the next file import ends. Each run ends in the summary as a toast.

    // Imports the new files of the import folder into the inbox: files whose sources the follow-up list
    // still watches and contents the library holds are left where they are. The folder is listed and
    // hashed on a pool thread. An automatic scan says nothing unless something came in or failed; a
    // manual one reports an empty folder, skipped known files and an import folder that cannot be made
    // (errorMessage).
    void scanImportFolder(bool automatic);
    // An open panel for files, imported into the inbox.
    void chooseFiles();
    // Dropped, chosen or handed-in paths: each folder as a folder tree, one after the other, then the
    // other paths (a missing one counts as failed) as one file import into the group and state. Waits
    // behind the runs under way and asked for before; into a group only in the library of that group.
    void importFiles(const QStringList& paths, OptionalID folderID, DocumentState state);
    // An open panel for one folder, imported as a folder tree.
    void chooseFolderToImport();
    // The folder and its subfolders become groups (found by name or made), their files filed documents.
    // Waits like importFiles().
    void importFolderTree(const QString& path);
    // Asks the running import-like run to stop after the file under way; the runs of the same request
    // that have not started are dropped, later requests still follow.
    void cancelImport();

    // ---- OCR queue (AppStateOCR.cpp) ----
    // One document is recognised at a time on the utility pool; progress goes into ocrState, which is
    // absent while the queue is idle. Failures of single documents are counted and stored as the
    // status "failed" with the error's text; they never stop the queue. Only documents whose file was
    // rewritten with a text layer count as made searchable; those where nothing was recognised, and
    // those where every page had text already, are counted apart in the run's notice.

    // Admits, in the given order, the documents that exist, are not queued, are not being recognised
    // (unless the queue is cancelling) and are not "done", and that pass needsOCR() or are `force`d;
    // marks them "pending" and starts the queue (a running queue's totalDocs grows). When none is
    // admitted a request that is not `automatic` shows "Keine Scans ohne Textebene gefunden.".
    void enqueueOCR(const IDList& ids, bool force, bool automatic);
    // Queues every scan the library reports as waiting (at most 10,000), or shows "Alle PDFs haben
    // bereits eine Textebene." when there is none.
    void enqueueAllScans();
    // Empties the queue (the waiting documents lose "pending") and stops the run after the page under
    // way; nothing while no run is active or it is already cancelling.
    void cancelOCR();
    // The admission test of ordinary OCR requests: a PDF outside the trash with fewer than 100
    // characters of text whose status is neither "done" nor "empty".
    bool needsOCR(const LibraryDocument& document) const;

    // ---- Text index, backup and restore, export, migration ----

    // Extracts the text of every document outside the trash again, as an import-like run on the utility
    // pool (importState, cancelled by cancelImport()); refused with an errorMessage while one runs.
    void rebuildTextIndex();
    // Copies the library into a new dated folder in a chosen place, on the utility pool (backupInProgress).
    void createBackup();
    // Copies a chosen backup into a new dated folder in a chosen place, checks the copy and switches to
    // it. The copy runs while the GUI thread waits under the panels' progress notice.
    void restoreBackup();
    // Writes group folders with copies of the stored files and "metadaten.csv" into a new dated folder,
    // while the GUI thread waits under the panels' progress notice.
    void exportLibrary();
    void chooseLegacySourceApp();
    void prepareLegacyImport();
    void startLegacyImport();
    void undoLastMigration();

    // ---- Folder and document commands ----

    // Library errors of these commands end in errorMessage; trashing, deleting, showing and opening a
    // stored file report nothing. The commands with a question ask it through the panels first. Those
    // that change the library leave the lists to reloadOnPool(): they are shown when they arrive, and so
    // is what a command selects in them.
    void beginNewFolder(OptionalID parentID);
    // Creates the group, closes the sheet and, once the lists show it, selects the group; a refusal
    // leaves the sheet open.
    void createFolder(const QString& name, OptionalID parentID);
    void promptRenameFolder(const LibraryFolder& folder);
    // Deletes the group and its subgroups after a confirmation; their documents move up or to the inbox.
    void confirmDeleteFolder(const LibraryFolder& folder);
    void promptRenameDocument(const LibraryDocument& document);
    void deleteBookmark(const DocumentBookmark& bookmark);
    // Stores the comment and gives the listed document (in the scope's list and in the search hits) the
    // new comment in place, without a reload.
    void updateComment(const LibraryDocument& document, const QString& comment);
    void trash(const LibraryDocument& document);
    // Trashes every selected document (failures skipped); for more than one, a notice counts them.
    void trashSelection();
    // Deletes the row and the stored file's folder after a confirmation.
    void deletePermanently(const LibraryDocument& document);
    void revealInFinder(const LibraryDocument& document);
    // The library folder selected in the file manager; nothing without a library.
    void revealLibraryFolder();
    void openExternally(const LibraryDocument& document);
    // Copies the stored file to a name chosen in a save panel, replacing a file there only by a complete
    // copy; a failure ends in errorMessage ("Export fehlgeschlagen: " and the reason).
    void exportDocument(const LibraryDocument& document);
    // The stored full text; empty for a closed library or a failed read (left in the last error).
    QString documentText(const LibraryDocument& document);
    // Extracts the stored file's text again on a pool (the reader's verdicts on it forgotten), then patches the
    // listed token count; a PDF not read, or a document the OCR holds, keeps its text and sets errorMessage.
    void reextractText(const LibraryDocument& document);
    // Closes the open library and opens one chosen in a panel; when that fails, the previous one again.
    void chooseAnotherLibrary();

    // ---- The model's own steps ----
    // Called by the operations above and by tests, never by the windows.

    // Files the still-inboxed documents whose best suggestion is confident enough (nothing while
    // autoFileEnabled is off); the ids are read, classified and moved on the utility pool, and the
    // reload and the toast follow once on the GUI thread.
    void autoFile(const IDList& ids);
    // The file-import run of scanImportFolder and importFiles; nothing while another import-like run is
    // active. `silentWhenUnchanged`: no toast when nothing came in and nothing failed.
    void runFileImport(const QStringList& files, OptionalID folderID, DocumentState state,
                       const QString& title, bool silentWhenUnchanged);
    // The alert that names the files a run could not import and why (all of them in its details). An
    // automatic scan does not show again what its last alert showed: a file that fails in the import
    // folder fails at every scan.
    void reportImportFailures(const ImportReport& report, bool automatic);
    // An automatic scan after deferredRescan, replacing one still pending.
    void scheduleDeferredRescan();
    // Starts polling the follow-up list every followUpInterval (AppStateFollowUp.cpp), unless a loop
    // runs already or the list is empty; the loop ends once the list is empty, the library changed or
    // stopFollowUpChecks() was called. No check runs while importState is present; the documents in
    // the OCR queue are not replaced meanwhile.
    void startFollowUpChecks();
    // One check's outcome: a checkpoint and reloadAll(), then for replaced documents their OCR when
    // automatic OCR is on, a classifier rebuild and the toast "… nach Abschluss des Schreibvorgangs
    // aktualisiert."; else the first warning as the toast. An empty outcome does nothing.
    void apply(const ImportFollowUp::Outcome& followUpOutcome);
    // Stops the polling and the deferred rescan and empties the follow-up list.
    void stopFollowUpChecks();
    // Queues the documents that need OCR when automatic OCR is on (automatic: no toast).
    void enqueueOCRForImportedDocuments(const IDList& ids);
    // Starts the queue loop unless it runs already, the queue is empty or no library is open.
    void startOCRQueue();
    void apply(const MigrationPhase& phase);
    // One line of the export table: every field quoted, joined by ";", ended by a line feed.
    static QString csvRow(const QStringList& fields);

    // ---- Stored properties, in declaration order ----

    TESSORA_FIELD(LibraryPtr, library);
    TESSORA_FIELD(ClassifierPtr, classifier);
    TESSORA_FIELD(SettingsPtr, settings);
    TESSORA_OBSERVED(OptionalText, errorMessage, ErrorMessage);
    // The message showError() was given and its details; they belong to errorMessage only while it
    // still holds that message.
    std::pair<QString, QString> errorDetails_;
    TESSORA_OBSERVED(bool, libraryReady, LibraryReady) = false;
    // An opening runs on a pool thread (openLibrary(), createLibrary()); libraryReady is false meanwhile.
    TESSORA_OBSERVED(bool, libraryOpening, LibraryOpening) = false;
    TESSORA_OBSERVED(QString, setupSelectedPath, SetupSelectedPath);
    TESSORA_OBSERVED(OptionalText, setupMessage, SetupMessage);
    TESSORA_OBSERVED(OptionalText, legacyLibraryURL, LegacyLibraryURL);
    TESSORA_FIELD_IN(OptionalTask, setupTask, opening_);
    TESSORA_FIELD_IN(SetupCheckCache, setupCheckCache, opening_);
    TESSORA_FIELD(QMetaObject::Connection, terminateObserver);
    TESSORA_OBSERVED(OptionalSidebarItem, sidebarSelection, SidebarSelection) = SidebarItem::inbox();
    TESSORA_OBSERVED(DocumentIDs, selectedDocumentIDs, SelectedDocumentIDs);
    // setSortOrder() only stores the order; the list's menu calls setSort(), which also reloads.
    TESSORA_OBSERVED(DocumentSort, sort, SortOrder) = DocumentSort::addedDesc;
    TESSORA_OBSERVED(QString, searchText, SearchText);
    TESSORA_OBSERVED(SearchFilter, searchFilter, SearchFilter) = SearchFilter::all;
    TESSORA_OBSERVED(qint64, searchFocusRequest, SearchFocusRequest) = 0;
    TESSORA_OBSERVED(bool, showInspector, ShowInspector) = true;
    TESSORA_OBSERVED(Documents, documents, Documents);
    // The number of the scope's documents, of which documents holds the first 1,000 (written with it).
    TESSORA_OBSERVED(qint64, documentTotal, DocumentTotal) = 0;
    TESSORA_OBSERVED(SearchHits, searchHits, SearchHits);
    // The search found more than the 200 hits that searchHits holds (written with it). The hits beyond
    // are not counted: counting every match of a short prefix costs about as long as the search itself.
    TESSORA_OBSERVED(bool, searchHitsCut, SearchHitsCut) = false;
    TESSORA_OBSERVED(FolderNodes, folderNodes, FolderNodes);
    TESSORA_OBSERVED(Folders, flatFolders, FlatFolders);
    TESSORA_OBSERVED(FolderPaths, folderPaths, FolderPaths);
    TESSORA_OBSERVED_EVERY_WRITE(LibraryCounts, counts, Counts);
    TESSORA_OBSERVED(TagCounts, tagList, TagList);
    TESSORA_OBSERVED(FilingRules, rulesList, RulesList);
    TESSORA_OBSERVED(qint64, missingFileCount, MissingFileCount) = 0;
    TESSORA_OBSERVED(qint64, modelGeneration, ModelGeneration) = 0;
    TESSORA_OBSERVED_EVERY_WRITE(ModelStats, modelStats, ModelStats);
    TESSORA_OBSERVED(bool, isBuildingModel, IsBuildingModel) = false;
    TESSORA_FIELD_IN(OptionalTask, modelTask, classifierState_);
    TESSORA_OBSERVED_EVERY_WRITE(SuggestionCache, suggestionCache, SuggestionCache);
    TESSORA_FIELD_IN(IDList, pendingAutoFileIDs, classifierState_);
    TESSORA_OBSERVED_EVERY_WRITE(OptionalFilingUndo, lastFiling, LastFiling);
    TESSORA_OBSERVED(OptionalToast, toast, Toast);
    TESSORA_FIELD(OptionalTask, toastTask);
    TESSORA_OBSERVED_IN_PLACE(OptionalImportState, importState, ImportState);
    TESSORA_OBSERVED(bool, backupInProgress, BackupInProgress) = false;
    TESSORA_FIELD_IN(CancellationFlagPtr, importFlag, importRuns_);
    TESSORA_FIELD(WatcherPtr, watcher);
    TESSORA_FIELD_IN(bool, needsImportRescan, importRuns_);
    TESSORA_FIELD(FollowUpPtr, importFollowUp);
    TESSORA_FIELD_IN(OptionalTask, followUpTask, followUpLoop_);
    TESSORA_FIELD_IN(OptionalTask, deferredRescanTask, importRuns_);
    TESSORA_OBSERVED_IN_PLACE(OptionalOCRState, ocrState, OcrState);
    TESSORA_OBSERVED(qint64, ocrCandidateCount, OcrCandidateCount) = 0;
    TESSORA_FIELD_IN(IDList, ocrQueue, ocrQueueState_);
    TESSORA_FIELD_IN(OptionalTask, ocrTask, ocrQueueState_);
    TESSORA_FIELD_IN(CancellationFlagPtr, ocrFlag, ocrQueueState_);
    TESSORA_FIELD_IN(OptionalID, ocrCurrentDocumentID, ocrQueueState_);
    TESSORA_OBSERVED(bool, showMigrationSheet, ShowMigrationSheet) = false;
    TESSORA_OBSERVED(bool, migrationActive, MigrationActive) = false;
    TESSORA_OBSERVED(QString, migrationStatus, MigrationStatus);
    TESSORA_OBSERVED(qint64, migrationCompleted, MigrationCompleted) = 0;
    TESSORA_OBSERVED(qint64, migrationTotal, MigrationTotal) = 0;
    TESSORA_OBSERVED_EVERY_WRITE(OptionalMigrationReport, migrationReport, MigrationReport);
    TESSORA_OBSERVED(OptionalText, migrationError, MigrationError);
    TESSORA_FIELD_IN(CancellationFlagPtr, migrationFlag, migration_);
    TESSORA_OBSERVED(bool, showNewFolderSheet, ShowNewFolderSheet) = false;
    TESSORA_OBSERVED(OptionalID, newFolderParentID, NewFolderParentID);
    TESSORA_OBSERVED(QString, newFolderDefaultName, NewFolderDefaultName);
    TESSORA_OBSERVED(bool, showFolderPicker, ShowFolderPicker) = false;
    TESSORA_OBSERVED(bool, showDuplicates, ShowDuplicates) = false;
    TESSORA_OBSERVED_EVERY_WRITE(DuplicateGroups, duplicateGroups, DuplicateGroups);
    TESSORA_FIELD(FolderPickerHandler, folderPickerHandler);

private:
    // Each helper's contract is at its definition, in the file of its subject.

    // ---- Toasts, errors and counts (AppState.cpp, AppStateLists.cpp) ----
    static QString documentCount(qint64 count);  // "1 Dokument", "2 Dokumente"
    static QString fileCount(qint64 count);      // "1 Datei", "2 Dateien"
    void reportDocumentsWithoutFile(const QString& done, const QStringList& names, const QString& kept);
    QString cutSelectionSuffix(qint64 selected) const;
    static void checkpoint(Library& library);  // any thread
    void checkpointLibrary();

    // ---- Lists, reload and search (AppStateLists.cpp) ----
    DocumentIDs listedIDs() const;
    OptionalID firstListedID() const;
    void selectFirstListed();
    void countMissingFiles();
    void showFailedRead();
    void showSearchHits(SearchHits hits, bool cut);
    ListInputs listInputs() const;
    static ListsRead readLists(Library& library, ListInputs inputs, quint64 basis);  // any thread
    void applyLists(ListsRead read);
    void showReadLists(ListsRead read);
    void repairSelection();

    // ---- Migration control (AppStateMigration.cpp) ----
    void runLegacyImport(const QString& sourceAppName);
    void finishLegacyImport(const std::weak_ptr<Library>& library,
                            std::variant<MigrationReport, QString> outcome);
    void removeMigratedFolders(Library& library, const std::vector<qint64>& created);

    // ---- Start-up, activation, shutdown, setup and adoption (AppStateStartup.cpp, AppStateSetup.cpp) ----
    static QString folderURL(const QString& path);
    static bool holdsLibrary(const QString& folder);
    void closeOpenLibrary();
    void stopRunsForClosing();
    static qint64 prepareActivation(Library& library);  // any thread
    void activatePrepared(LibraryPtr library, const QString& url, bool persist, qint64 orphans,
                          std::optional<ListsRead> lists = std::nullopt);
    void openInBackground(const QString& url, bool persist, std::function<LibraryPtr()> open,
                          OpeningDone done);

    // Tests stand in for the runs of other subjects through the fields of the subjects' state.
    friend struct ModelTestAccess;

    // ---- OCR queue and import follow-up control (AppStateOCR.cpp, AppStateFollowUp.cpp) ----
    void recogniseNextDocument(const OCRRunPtr& run);
    void finishOCRDocument(const OCRRunPtr& run, qint64 documentID, bool wasInInbox,
                           const OCRAttempt& attempt);
    void endOCRRun(const OCRRunPtr& run, bool cancelled);
    bool ownsQueue(const OCRRun& run) const;
    void writeOCRStatus(const OCRRun& run, qint64 documentID, const QString& status, const QString& error);
    void sleepBeforeFollowUpPass(const TaskHandle& task);
    void runFollowUpPass(const TaskHandle& task);
    void endFollowUpLoop(const TaskHandle& task);

    // ---- Classifier model, suggestions and filing (AppStateClassifier.cpp, AppStateFiling.cpp) ----
    void endRebuild(const TaskHandle& task);
    bool suggestionsAreCurrent() const;
    FilingTests filingTests(double minimumConfidence) const;
    static OptionalID confidentGroup(const ClassificationResult& result, const FilingTests& tests);
    static bool fileIfInInbox(Library& library, qint64 documentID, qint64 folderID);  // on a pool
    void fileOnPool(FilingTargets targets, bool inboxOnly,
                    std::function<void(qint64 moved, ListsRead lists)> done);
    void continueConfidentWalk(std::shared_ptr<ConfidentWalk> walk);
    void finishConfidentWalk(std::shared_ptr<ConfidentWalk> walk);

    // ---- File import runs (AppStateImport.cpp) ----
    void requestImport(std::deque<ImportStep> steps);
    void noteWaitingImport(const std::deque<ImportStep>& steps);
    void startNextImportStep();
    void runFolderTree(const QString& path);
    void dropImportRequest(quint64 request);
    void finishScan(const LibraryPtr& library, bool automatic, ScanListing listing);
    ImportService::Progress importProgressHop(const CancellationFlagPtr& flag);
    bool endImportLikeRun(const CancellationFlagPtr& flag, const LibraryPtr& library);

    // ---- Folder and document commands, backup and restore, export (AppStateCommands.cpp, …) ----
    QString chooseFolder(const QString& message, const QString& prompt, OptionalText startFolder = {});
    OptionalText lastBackupFolder() const;
    void waitForBlockingWork(const QString& title, std::function<void()> work);
    void switchLibrary(const QString& folder, std::function<void(const LibrarySwitch&)> done);
    void patchListedDocument(qint64 documentID, const std::function<void(LibraryDocument&)>& change);

    // ---- What the model is made with, and the state of each subject ----
    ModelTimings timings_;
    std::shared_ptr<PlatformPanels> panels_;
    // The time of the import runs, the follow-up checks and the migration's imports.
    std::shared_ptr<const ImportClock> clock_;
    std::shared_ptr<DocumentClaims> documentClaims_ = std::make_shared<DocumentClaims>();
    // Each subject's own state, declared beside its file with the rule that it keeps.
    OpeningState opening_;             // AppStateStartup.cpp, AppStateSetup.cpp
    ListState lists_;                  // AppStateLists.cpp
    ClassifierState classifierState_;  // AppStateClassifier.cpp
    FilingState filing_;               // AppStateFiling.cpp
    ImportRuns importRuns_;            // AppStateImport.cpp
    FollowUpLoop followUpLoop_;        // AppStateFollowUp.cpp
    OCRQueueState ocrQueueState_;      // AppStateOCR.cpp
    BlockingWork blockingWork_;        // AppStateBlockingWork.cpp, AppStateBackup.cpp, AppStateExport.cpp
    MigrationState migration_;         // AppStateMigration.cpp
};

}  // namespace tessora
