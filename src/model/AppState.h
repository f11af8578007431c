#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "import/ImportFolderWatcher.h"
#include "import/ImportFollowUp.h"
#include "migration/CancellationFlag.h"
#include "migration/MigrationRecords.h"
#include "model/ModelTimings.h"
#include "model/ModelValues.h"
#include "model/ObservedProperty.h"
#include "model/PlatformPanels.h"
#include "model/TaskHandle.h"
#include "storage/AppSettings.h"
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
// Writes inside the model go through the setters of observed properties, so every change is announced.
//
// Operations. They are grouped by subject, and so is their implementation: AppState.cpp (construction,
// toasts, errors), AppStateLists.cpp (lists, reload, search), and one file per later subject. Operations
// not built yet are defined as placeholders in AppStatePending.cpp, each moving into its own file when
// it is built. Failures of operations end in errorMessage (or setupMessage, or a toast) as each says;
// none of them throws, except those marked "throws".
class AppState final : public QObject {
    Q_OBJECT

public:
    using SidebarItem = tessora::SidebarItem;

    // Value types of the properties (class-scope names, also used by the change signals' readers).
    using LibraryPtr = std::shared_ptr<Library>;
    using ClassifierPtr = std::shared_ptr<Classifier>;
    using FollowUpPtr = std::shared_ptr<ImportFollowUp>;
    using SettingsPtr = std::unique_ptr<AppSettings>;
    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };
    using WatcherPtr = std::unique_ptr<ImportFolderWatcher, DeleteLater>;
    using OptionalText = std::optional<QString>;
    using OptionalID = std::optional<qint64>;
    using OptionalTask = std::optional<TaskHandle>;
    using OptionalSidebarItem = std::optional<SidebarItem>;
    using OptionalToast = std::optional<Toast>;
    using OptionalImportState = std::optional<ImportState>;
    using OptionalOCRState = std::optional<OCRState>;
    using OptionalFilingUndo = std::optional<FilingUndo>;
    using OptionalMigrationReport = std::optional<MigrationReport>;
    using SetupCheckCache = std::optional<std::pair<QString, LibraryLocationCheck>>;
    using DocumentIDs = QSet<qint64>;
    using IDList = std::vector<qint64>;
    using Documents = std::vector<LibraryDocument>;
    using SearchHits = std::vector<SearchHit>;
    using FolderNodes = std::vector<FolderNode>;
    using Folders = std::vector<LibraryFolder>;
    using FolderPaths = QHash<qint64, QString>;
    using TagCounts = std::vector<TagCount>;
    using FilingRules = std::vector<FilingRule>;
    using SuggestionCache = QHash<qint64, ClassificationResult>;
    using DuplicateGroups = std::vector<DuplicateGroup>;
    using FolderPickerHandler = std::function<void(qint64 folderID)>;

    // What the model is made with. The application passes its panels and keeps the other defaults;
    // tests pass a private settings file, scripted panels and shorter timings.
    struct Dependencies {
        std::shared_ptr<PlatformPanels> panels;  // required
        SettingsPtr settings;                    // absent: the settings on the standard store
        ModelTimings timings;
    };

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
    // migrationCompleted / migrationTotal capped at 1.0; absent while migrationTotal is below 1. Changes
    // with migrationTotalChanged() and migrationCompletedChanged().
    std::optional<double> migrationProgress() const;

    // ---- Start-up, activation and shutdown ----

    // The rest of start-up, after the constructor: the termination handler, a library at the old
    // default location, and the choice of the library folder (TESSORA_LIBRARY_DIR, the saved folder,
    // or the setup view). Never fails: failures end in setupMessage.
    void start();
    // Opens the library in the folder and activates it. Throws: "Im Ordner wurde keine
    // tessora-Bibliothek gefunden." without a database file, and the library's opening errors.
    void openLibrary(const QString& url, bool persist);
    // Checks the folder, creates a library in it and activates it. Throws the check's errors and
    // warnings (one per line) and the failures of creating and opening.
    void createLibrary(const QString& url, bool persist);
    // Makes an opened library the current one: remembers its folder (saved when `persist`), selects
    // the inbox with an empty selection and reloads every list; cannot fail.
    void activate(LibraryPtr library, const QString& url, bool persist);
    // (Re)starts the watcher of the import folder; an import folder that cannot be made sets errorMessage.
    void startImportWatcher();
    // Queues the scans still waiting for OCR (at most 5000) when automatic OCR is on.
    void enqueueStaleScans();
    // Stops the watcher and the follow-up checks, closes the library's database and lock.
    void closeLibrary();

    // ---- Library setup and adoption ----

    // The location check of setupSelectedPath, cached per path.
    LibraryLocationCheck setupCheck();
    void chooseSetupFolder();
    void createLibraryAtSetupPath();
    void openLibraryAtSetupPath();
    void chooseExistingLibrary();
    void adoptLegacyLibraryAtSetupPath();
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
    // Reads the document list of the current scope again (while no search is active) and repairs the
    // selection: it keeps the listed ids, or else the first listed document. Keeps only the
    // suggestions of listed documents.
    void reloadDocuments();
    // Switches the scope: ends a search, empties the selection, reloads and selects the first listed
    // document. The current scope again changes nothing.
    void selectSidebar(const OptionalSidebarItem& item);
    // Stores a different order and reloads the list unless a search is active.
    void setSort(DocumentSort sort);
    // Runs the full-text search of searchText under searchFilter (at most 200 hits) and repairs the
    // selection; nothing while the trimmed search text is empty.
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

    // ---- Classifier model, suggestions and auto-filing ----

    // Asks for a rebuild of the classifier model; returns at once (debounced by modelRebuildDebounce).
    void rebuildModel();
    // Answers the document's suggestions on the GUI thread through `done`, or absent when none can be
    // given; `done` is not called once `context` is gone.
    void suggestionResult(const LibraryDocument& document, QObject* context,
                          std::function<void(std::optional<ClassificationResult>)> done);

    // ---- Filing and undo ----

    void file(qint64 documentID, qint64 folderID);
    void acceptSuggestion(const LibraryDocument& document);
    void fileSelection(qint64 folderID);
    void fileAllConfidentInbox();
    void undoLastFiling();
    void presentFolderPicker(FolderPickerHandler handler);
    void addRule(qint64 folderID, const QString& keywords);
    void showDuplicateGroups();
    void trashDuplicates(const DuplicateGroup& group, qint64 keeping);

    // ---- File import runs ----

    void scanImportFolder(bool automatic);
    void chooseFiles();
    void importFiles(const QStringList& paths, OptionalID folderID, DocumentState state);
    void chooseFolderToImport();
    void importFolderTree(const QString& path);
    void cancelImport();

    // ---- OCR queue ----

    void enqueueOCR(const IDList& ids, bool force, bool automatic);
    void enqueueAllScans();
    void cancelOCR();
    // The admission test of ordinary OCR requests.
    bool needsOCR(const LibraryDocument& document) const;

    // ---- Text index, backup and restore, export, migration ----

    // Extracts the text of every document outside the trash again, as an import-like run on the utility
    // pool (importState, cancelled by cancelImport()); nothing while one runs.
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
    // stored file report nothing. The commands with a question ask it through the panels first.
    void beginNewFolder(OptionalID parentID);
    // Creates the group, closes the sheet and selects the group; a refusal leaves the sheet open.
    void createFolder(const QString& name, OptionalID parentID);
    void promptRenameFolder(const LibraryFolder& folder);
    // Deletes the group and its subgroups after a confirmation; their documents move up or to the inbox.
    void confirmDeleteFolder(const LibraryFolder& folder);
    void promptRenameDocument(const LibraryDocument& document);
    void deleteBookmark(const DocumentBookmark& bookmark);
    // Stores the comment and gives the listed document the new comment in place, without a reload.
    void updateComment(const LibraryDocument& document, const QString& comment);
    void trash(const LibraryDocument& document);
    void trashSelection();
    // Deletes the row and the stored file's folder after a confirmation.
    void deletePermanently(const LibraryDocument& document);
    void revealInFinder(const LibraryDocument& document);
    void openExternally(const LibraryDocument& document);
    // Copies the stored file to a name chosen in a save panel, replacing a file there only by a complete
    // copy; a failure ends in errorMessage ("Export fehlgeschlagen: " and the reason).
    void exportDocument(const LibraryDocument& document);
    // The stored full text; empty for a closed library or a failed read (left in the last error).
    QString documentText(const LibraryDocument& document);
    // Extracts the stored file's text again on the GUI thread and patches the listed token count.
    void reextractText(const LibraryDocument& document);
    // Closes the open library and opens one chosen in a panel; when that fails, the previous one again.
    void chooseAnotherLibrary();

    // ---- The model's own steps ----
    // Called by the operations above and by tests, never by the windows.

    // Files the still-inboxed documents whose best suggestion is confident enough.
    void autoFile(const IDList& ids);
    void runFileImport(const QStringList& files, OptionalID folderID, DocumentState state,
                       const QString& title, bool silentWhenUnchanged);
    void scheduleDeferredRescan();
    void startFollowUpChecks();
    void apply(const ImportFollowUp::Outcome& followUpOutcome);
    void stopFollowUpChecks();
    void enqueueOCRForImportedDocuments(const IDList& ids);
    void startOCRQueue();
    void apply(const MigrationPhase& phase);
    // One line of the export table: every field quoted, joined by ";", ended by a line feed.
    static QString csvRow(const QStringList& fields);

    // ---- Stored properties, in declaration order ----

    TESSORA_FIELD(LibraryPtr, library);
    TESSORA_FIELD(ClassifierPtr, classifier);
    TESSORA_FIELD(SettingsPtr, settings);
    TESSORA_OBSERVED(OptionalText, errorMessage, ErrorMessage);
    TESSORA_OBSERVED(bool, libraryReady, LibraryReady) = false;
    TESSORA_OBSERVED(QString, setupSelectedPath, SetupSelectedPath);
    TESSORA_OBSERVED(OptionalText, setupMessage, SetupMessage);
    TESSORA_OBSERVED(OptionalText, legacyLibraryURL, LegacyLibraryURL);
    TESSORA_FIELD(OptionalTask, setupTask);
    TESSORA_FIELD(SetupCheckCache, setupCheckCache);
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
    TESSORA_OBSERVED(SearchHits, searchHits, SearchHits);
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
    TESSORA_FIELD(OptionalTask, modelTask);
    TESSORA_OBSERVED_EVERY_WRITE(SuggestionCache, suggestionCache, SuggestionCache);
    TESSORA_FIELD(IDList, pendingAutoFileIDs);
    TESSORA_OBSERVED_EVERY_WRITE(OptionalFilingUndo, lastFiling, LastFiling);
    TESSORA_OBSERVED(OptionalToast, toast, Toast);
    TESSORA_FIELD(OptionalTask, toastTask);
    TESSORA_OBSERVED_IN_PLACE(OptionalImportState, importState, ImportState);
    TESSORA_OBSERVED(bool, backupInProgress, BackupInProgress) = false;
    TESSORA_FIELD(CancellationFlagPtr, importFlag);
    TESSORA_FIELD(WatcherPtr, watcher);
    TESSORA_FIELD(bool, needsImportRescan) = false;
    TESSORA_FIELD(FollowUpPtr, importFollowUp);
    TESSORA_FIELD(OptionalTask, followUpTask);
    TESSORA_FIELD(OptionalTask, deferredRescanTask);
    TESSORA_OBSERVED_IN_PLACE(OptionalOCRState, ocrState, OcrState);
    TESSORA_OBSERVED(qint64, ocrCandidateCount, OcrCandidateCount) = 0;
    TESSORA_FIELD(IDList, ocrQueue);
    TESSORA_FIELD(OptionalTask, ocrTask);
    TESSORA_FIELD(CancellationFlagPtr, ocrFlag);
    TESSORA_FIELD(OptionalID, ocrCurrentDocumentID);
    TESSORA_OBSERVED(bool, showMigrationSheet, ShowMigrationSheet) = false;
    TESSORA_OBSERVED(bool, migrationActive, MigrationActive) = false;
    TESSORA_OBSERVED(QString, migrationStatus, MigrationStatus);
    TESSORA_OBSERVED(qint64, migrationCompleted, MigrationCompleted) = 0;
    TESSORA_OBSERVED(qint64, migrationTotal, MigrationTotal) = 0;
    TESSORA_OBSERVED_EVERY_WRITE(OptionalMigrationReport, migrationReport, MigrationReport);
    TESSORA_OBSERVED(OptionalText, migrationError, MigrationError);
    TESSORA_FIELD(CancellationFlagPtr, migrationFlag);
    TESSORA_OBSERVED(bool, showNewFolderSheet, ShowNewFolderSheet) = false;
    TESSORA_OBSERVED(OptionalID, newFolderParentID, NewFolderParentID);
    TESSORA_OBSERVED(QString, newFolderDefaultName, NewFolderDefaultName);
    TESSORA_OBSERVED(bool, showFolderPicker, ShowFolderPicker) = false;
    TESSORA_OBSERVED(bool, showDuplicates, ShowDuplicates) = false;
    TESSORA_OBSERVED_EVERY_WRITE(DuplicateGroups, duplicateGroups, DuplicateGroups);
    TESSORA_FIELD(FolderPickerHandler, folderPickerHandler);

private:
    // The ids of listedDocuments(), and the first of them.
    DocumentIDs listedIDs() const;
    OptionalID firstListedID() const;
    // Counts the stored files missing among `files` on the utility pool and writes missingFileCount
    // when the count arrives, unless a newer count was started or another library is open by then.
    void countMissingFiles(std::vector<StoredDocumentFile> files);

    // ---- Folder and document commands, backup and restore, text index, export ----
    // The one folder chosen in an open panel for folders only; empty when cancelled.
    QString chooseFolder(const QString& message, const QString& prompt, OptionalText startFolder = {});
    // Runs `work` on the user-initiated pool while the GUI thread waits in a local event loop that
    // repaints but takes no user input, under the panels' progress notice `title`, so that the steps
    // after it still follow the copy. Rethrows here what `work` threw.
    void waitForBlockingWork(const QString& title, std::function<void()> work);
    // Closes the open library and opens `folder`, saved as the library folder; when that fails, opens
    // the previous folder again the same way. The descriptions of the failures, absent where it worked.
    struct LibrarySwitch {
        OptionalText openError;
        OptionalText reopenError;
    };
    LibrarySwitch switchLibrary(const QString& folder);
    // Changes the first entry of documents with the id in place (documentsChanged()); nothing when the
    // document is not in the list.
    void patchListedDocument(qint64 documentID, const std::function<void(LibraryDocument&)>& change);
    // True while waitForBlockingWork waits: a restore, an export and a switch of libraries do nothing.
    bool blockingWorkActive_ = false;

    ModelTimings timings_;
    std::shared_ptr<PlatformPanels> panels_;
    OptionalTask missingFileTask_;  // the count of missing stored files under way
};

}  // namespace tessora
