#pragma once

#include "model/AppStateTypes.h"
#include "model/BlockingWork.h"
#include "model/ClassifierState.h"
#include "model/DocumentClaims.h"
#include "model/FilingState.h"
#include "model/FollowUpLoop.h"
#include "model/ImportRuns.h"
#include "model/LibraryGoneState.h"
#include "model/ListState.h"
#include "model/MigrationState.h"
#include "model/OCRQueueState.h"
#include "model/ObservedProperty.h"
#include "model/OpeningState.h"
#include "model/ShownMessage.h"
#include "model/UndoState.h"

namespace tessora {

// The application's one model and controller of the open library. The application makes exactly one
// and keeps it for the whole run; the windows read its properties, connect to their change signals and
// call its operations.
//
// Threads: everything here belongs to the GUI thread. Background work runs on the application's two
// pools and hands its results back to the GUI thread (AppState.cpp says how).
//
// Properties. Each stored property is declared on one line below, in the order of the model's
// description, through the macros of model/ObservedProperty.h, which state what each gives: an observed
// one has getter x(), setter setX(value) and signal xChanged(), emitted on a real change, on every write
// (…_EVERY_WRITE: types without equality) or also on each updateX(change) in place (…_IN_PLACE); a
// TESSORA_FIELD or TESSORA_FIELD_IN has a getter alone, and only the model's own code writes it.
// Writes inside the model go through the setters of observed properties, so every change is announced.
//
// Operations. They are grouped by subject, and so is their implementation: each operation's and helper's
// contract is at its definition, in the file its section names. Failures of operations end in errorMessage
// (or setupMessage, or a toast) as each says; none of them throws, except those marked "throws".
class AppState final : public QObject, public AppStateTypes {
    Q_OBJECT

public:
    explicit AppState(Dependencies dependencies, QObject* parent = nullptr);
    ~AppState() override;
    const ModelTimings& timings() const { return timings_; }
    PlatformPanels& panels() const { return *panels_; }
    // ---- Toasts and errors (AppState.cpp) ----
    void showToast(const QString& message, bool canUndo, Toast::Outcome outcome = Toast::Outcome::succeeded);
    void clearError();
    void showError(const QString& message, const QString& details);
    void showNotice(const QString& message, const QString& details = {});
    QString errorDetails() const;
    bool errorIsNotice() const;
    std::optional<double> migrationProgress() const;
    // ---- Start-up, activation and shutdown (AppStateStartup.cpp) ----
    void start();
    // How an opening ended, on the GUI thread: absent after the activation, else the description of
    // the failure. Not called for an opening that closeLibrary() stopped.
    using OpeningDone = std::function<void(const OptionalText& failure)>;
    void openLibrary(const QString& url, bool persist, OpeningDone done = {});
    void createLibrary(const QString& url, bool persist, OpeningDone done = {});
    void activate(LibraryPtr library, const QString& url, bool persist);
    void startImportWatcher();
    void enqueueStaleScans();
    void closeLibrary();
    // ---- A library folder gone while open (AppStateLibraryGone.cpp) ----
    bool closeIfLibraryGone();
    bool setupShowsGoneLibrary() const;
    // Emitted by closing (also a switch to another library) while the library and its database are still
    // open and library() still answers it: the one moment for a view to save what it holds unsaved
    // (the inspector's pending edits). Connected slots run at once, before the database closes.
    Q_SIGNAL void libraryWillClose();
    // ---- Library setup and adoption (AppStateSetup.cpp) ----
    LibraryLocationCheck setupCheck();
    void chooseSetupFolder();
    void createLibraryAtSetupPath();
    void openLibraryAtSetupPath();
    void chooseExistingLibrary();
    void adoptLegacyLibraryAtSetupPath();
    void forgetSetupCheck();
    static void copyLegacyLibrary(const QString& source, const QString& target,
                                  const std::function<bool()>& stopWanted = {});
    // ---- Lists, reload and search (AppStateLists.cpp) ----
    // Every operation does nothing while no library is open. Library reads never throw; a failed read
    // leaves its text in the library's last error, which reloadAll() shows in errorMessage.
    void reloadAll();
    void reloadOnPool(std::function<void()> then = {});
    void reloadDocuments();
    void selectSidebar(const OptionalSidebarItem& item);
    void setSort(DocumentSort sort);
    void performSearch();
    // Derived values, computed on every read; they change with the signals of the properties they read.
    bool isSearchActive() const;
    Documents listedDocuments() const;
    Documents selectedDocuments() const;
    std::optional<LibraryDocument> selectedDocument() const;
    QString scopeTitle() const;
    QString scopeSubtitle() const;
    std::vector<FolderMenuItem> folderMenuItems() const;
    QString folderName(const OptionalID& folderID) const;
    QString folderPath(const OptionalID& folderID) const;
    OptionalText snippet(qint64 documentID) const;
    bool isListCut() const;
    QString cutSelectionNote(qint64 selected) const;
    // ---- Classifier model, suggestions and auto-filing (AppStateClassifier.cpp) ----
    void rebuildModel();
    void suggestionResult(const LibraryDocument& document, QObject* context,
                          std::function<void(std::optional<ClassificationResult>)> done);
    // Tests only: the ids waiting for the next published rebuild, as the import and OCR runs add them.
    IDList& pendingAutoFileIDsForTesting() { return classifierState_.pendingAutoFileIDs; }
    // ---- Filing (AppStateFiling.cpp) ----
    // Each move is a transaction of its own. Single filings and undos report a failure in errorMessage
    // and change nothing else; the bulk ones skip a failing document and count what succeeded.
    void file(qint64 documentID, qint64 folderID);
    void acceptSuggestion(const LibraryDocument& document);
    void fileSelection(qint64 folderID);
    void fileAllConfidentInbox();
    void presentFolderPicker(FolderPickerHandler handler);
    void addRule(qint64 folderID, const QString& keywords);
    void showDuplicateGroups();
    void trashDuplicates(const DuplicateGroup& group, qint64 keeping);
    // ---- Undo of document commands (AppStateUndo.cpp) ----
    // What undoLast() would undo now (the open library's newest), and the undo; the newest filing's and
    // trashing's own. They change with lastFilingChanged(), lastTrashChanged() and libraryReadyChanged().
    OptionalUndoableCommand lastUndoable() const;
    void undoLast();
    static QString undoTitle(UndoableCommand command);
    void undoLastFiling();
    bool canUndoLastFiling() const;
    void undoLastTrash();
    bool canUndoLastTrash() const;
    // ---- File import runs (AppStateImport.cpp) ----
    // A file import, a folder tree and the text index rebuild are import-like runs: one at a time,
    // with importState and importFlag set from their start to their completion. Each run ends in the
    // summary as a toast.
    void scanImportFolder(bool automatic);
    void chooseFiles();
    void importFiles(const QStringList& paths, OptionalID folderID, DocumentState state);
    void chooseFolderToImport();
    void importFolderTree(const QString& path);
    void cancelImport();
    // ---- OCR queue (AppStateOCR.cpp) ----
    // One document is recognised at a time on the utility pool; progress goes into ocrState, which is
    // absent while the queue is idle.
    void enqueueOCR(const IDList& ids, bool force, bool automatic);
    void enqueueAllScans();
    void cancelOCR();
    bool needsOCR(const LibraryDocument& document) const;
    // ---- Text index, backup, export, migration (AppState{TextIndex,Backup,Export,Migration}.cpp) ----
    void rebuildTextIndex();
    void createBackup();
    void restoreBackup();
    void exportLibrary();
    void chooseLegacySourceApp();
    void prepareLegacyImport();
    void startLegacyImport();
    void undoLastMigration();
    // ---- Folder and document commands (AppStateCommands.cpp, the text in AppStateTextIndex.cpp) ----
    // Library errors of these commands end in errorMessage; trashing, deleting, showing and opening a
    // stored file report nothing. The commands with a question ask it through the panels first. Those
    // that change the library leave the lists to reloadOnPool(): they are shown when they arrive, and so
    // is what a command selects in them.
    void beginNewFolder(OptionalID parentID);
    void createFolder(const QString& name, OptionalID parentID);
    void promptRenameFolder(const LibraryFolder& folder);
    void confirmDeleteFolder(const LibraryFolder& folder);
    void promptRenameDocument(const LibraryDocument& document);
    void deleteBookmark(const DocumentBookmark& bookmark);
    void updateComment(const LibraryDocument& document, const QString& comment);
    void trash(const LibraryDocument& document);
    void trashSelection();
    void deletePermanently(const LibraryDocument& document);
    bool writeIntoStoredFile(qint64 documentID, const std::function<bool()>& write);
    void revealInFinder(const LibraryDocument& document);
    void revealLibraryFolder();
    void openExternally(const LibraryDocument& document);
    void exportDocument(const LibraryDocument& document);
    QString documentText(const LibraryDocument& document);
    void reextractText(const LibraryDocument& document);
    void chooseAnotherLibrary();
    // ---- The model's own steps (AppState{Classifier,Import,FollowUp,OCR,Migration,Export}.cpp) ----
    // Called by the operations above and by tests, never by the windows.
    void autoFile(const IDList& ids);
    void runFileImport(const QStringList& files, OptionalID folderID, DocumentState state,
                       const QString& title, bool silentWhenUnchanged, bool fromImportFolder);
    void reportImportFailures(const ImportReport& report);
    void scheduleDeferredRescan();
    void startFollowUpChecks();
    void apply(const ImportFollowUp::Outcome& followUpOutcome);
    void stopFollowUpChecks();
    void enqueueOCRForImportedDocuments(const IDList& ids);
    void readUnreadTexts();
    void startOCRQueue();
    void apply(const MigrationPhase& phase);
    static QString csvRow(const QStringList& fields);

    // ---- Stored properties, in declaration order ----
    TESSORA_FIELD(LibraryPtr, library);
    TESSORA_FIELD(ClassifierPtr, classifier);
    TESSORA_FIELD(SettingsPtr, settings);
    TESSORA_OBSERVED(OptionalText, errorMessage, ErrorMessage);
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
    TESSORA_OBSERVED(PreviewZoom, previewZoom, PreviewZoom);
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
    TESSORA_OBSERVED_EVERY_WRITE(OptionalTrashUndo, lastTrash, LastTrash);
    TESSORA_OBSERVED(OptionalToast, toast, Toast);
    TESSORA_FIELD(OptionalTask, toastTask);
    TESSORA_OBSERVED_IN_PLACE(OptionalImportState, importState, ImportState);
    TESSORA_OBSERVED(bool, backupInProgress, BackupInProgress) = false;
    // The backup copy under way while backupInProgress; closing cancels it, and its answer then says
    // nothing.
    TESSORA_FIELD(OptionalTask, backupTask);
    TESSORA_FIELD_IN(CancellationFlagPtr, importFlag, importRuns_);
    TESSORA_FIELD(WatcherPtr, watcher);
    TESSORA_FIELD_IN(bool, needsImportRescan, importRuns_);
    TESSORA_FIELD(FollowUpPtr, importFollowUp);
    TESSORA_FIELD_IN(OptionalTask, followUpTask, followUpLoop_);
    TESSORA_FIELD_IN(OptionalTask, deferredRescanTask, importRuns_);
    TESSORA_FIELD_IN(OptionalTask, retryTask, importRuns_);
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
    // Tests stand in for the runs of other subjects through the fields of the subjects' state.
    friend struct ModelTestAccess;
    // ---- Lists, reload and search (AppStateLists.cpp) ----
    void selectFirstListed();
    void countMissingFiles();
    void showSearchHits(SearchHits hits, bool cut);
    ListInputs listInputs() const;
    void applyLists(ListsRead read);
    void showReadLists(ListsRead read);
    void repairSelection();
    // ---- Migration control (AppStateMigration.cpp) ----
    void runLegacyImport(const QString& sourceAppName);
    void finishLegacyImport(const std::weak_ptr<Library>& library,
                            std::variant<MigrationReport, QString> outcome);
    // ---- Start-up, activation and shutdown (AppStateStartup.cpp) ----
    void closeOpenLibrary();
    void stopRunsForClosing();
    void activatePrepared(LibraryPtr library, const QString& url, bool persist, qint64 orphans,
                          std::optional<ListsRead> lists = std::nullopt);
    void openInBackground(const QString& url, bool persist,
                          std::function<LibraryPtr(const std::function<bool()>& stopWanted)> open,
                          OpeningDone done);
    // ---- OCR queue and import follow-up control (AppStateOCR.cpp, AppStateFollowUp.cpp) ----
    void recogniseNextDocument(const OCRRunPtr& run);
    void finishOCRDocument(const OCRRunPtr& run, qint64 documentID, bool wasInInbox,
                           const OCRAttempt& attempt);
    void endOCRRun(const OCRRunPtr& run, bool cancelled);
    void sleepBeforeFollowUpPass(const TaskHandle& task);
    void runFollowUpPass(const TaskHandle& task);
    void endFollowUpLoop(const TaskHandle& task);
    // ---- Classifier model, suggestions and filing (AppStateClassifier.cpp, AppStateFiling.cpp) ----
    void endRebuild(const TaskHandle& task);
    void fileDocument(qint64 documentID, qint64 folderID, const std::optional<DocumentPlacement>& from);
    void fileOnPool(FilingTargets targets, std::function<void(qint64 moved, ListsRead lists)> done);
    void queueFiling(std::function<void()> filing);
    void endFiling(quint64 filing);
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
    void retryDeferredFiles(const ImportReport& report);
    // ---- A library folder gone while open (AppStateLibraryGone.cpp) ----
    void showLibraryGone(const QString& lead = {});
    bool keepForGoneLibrary(const LibraryPtr& ranIn, ImportStep step);
    void takeUpGoneLibrary();
    // ---- Folder and document commands, backup and restore (AppState{BlockingWork,Backup,Commands}.cpp) ----
    bool waitForBlockingWork(const QString& title, std::function<void(const StopWanted& stopWanted)> work);
    void switchLibrary(const QString& folder, std::function<void(const LibrarySwitch&)> done);
    void patchListedDocument(qint64 documentID, const std::function<void(LibraryDocument&)>& change);
    // ---- Undo of document commands (AppStateUndo.cpp) ----
    TrashUndo moveToTrash(const IDList& ids);
    void recordTrash(TrashUndo undo, const QString& message);
    void record(std::variant<FilingUndo, TrashUndo> command, const QString& message);
    void undoNewest(std::optional<UndoableCommand> kind);
    void undoRecord(quint64 number);

    // ---- What the model is made with, and the state of each subject ----
    ModelTimings timings_;
    std::shared_ptr<PlatformPanels> panels_;
    // The time of the import runs, the follow-up checks and the migration's imports.
    std::shared_ptr<const ImportClock> clock_;
    std::shared_ptr<DocumentClaims> documentClaims_ = std::make_shared<DocumentClaims>();
    // Each subject's own state, declared beside its file with the rule that it keeps.
    ShownMessage shownMessage_;        // AppState.cpp
    OpeningState opening_;             // AppStateStartup.cpp, AppStateSetup.cpp
    ListState lists_;                  // AppStateLists.cpp
    ClassifierState classifierState_;  // AppStateClassifier.cpp
    FilingState filing_;               // AppStateFiling.cpp
    UndoState undo_;                   // AppStateUndo.cpp
    ImportRuns importRuns_;            // AppStateImport.cpp
    FollowUpLoop followUpLoop_;        // AppStateFollowUp.cpp
    OCRQueueState ocrQueueState_;      // AppStateOCR.cpp
    BlockingWork blockingWork_;        // AppStateBlockingWork.cpp, AppStateBackup.cpp, AppStateExport.cpp
    MigrationState migration_;         // AppStateMigration.cpp
    LibraryGoneState gone_;            // AppStateLibraryGone.cpp
};

}  // namespace tessora
