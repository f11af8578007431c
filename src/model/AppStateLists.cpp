// The read side of the model: every list is read again from the library after each change (never
// patched), the selection is repaired against what is listed, and the full-text search replaces the
// scope's list while its text is not blank. Reading every list of a large library takes longer than the
// GUI thread may be held, so the reads after a change run on a pool: a command changes the library on
// the GUI thread and asks reloadOnPool() for the lists (the filings that move on a pool read them in
// the same task, and so does the opening); readLists() reads them there, and showReadLists() applies
// them on the GUI thread while they are still the newest. The listing and test of the stored files and
// the search started by typing run on a pool as well. What stays on the GUI thread reads one scope's
// list (a switch of the scope or the order) or everything at once (reloadAll(), for the callers that
// must see the lists before they go on).
#include <QThread>
#include <algorithm>
#include <tuple>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/ModelTasks.h"

namespace tessora {

namespace {

constexpr qint64 documentListLimit = 1000;
constexpr qint64 searchHitLimit = 200;
constexpr qint64 storedFileTestLimit = 100000;

const QString inboxTitle = QStringLiteral("Posteingang");

// The hits of a search, at most searchHitLimit, and whether it found more: one hit more is read than
// is shown, which tells without counting them all.
std::pair<std::vector<SearchHit>, bool> searchWithinLimit(Library& library, const QString& text,
                                                          SearchFilter filter) {
    std::vector<SearchHit> hits = library.search(text, searchHitLimit + 1, filter);
    const bool cut = qint64(hits.size()) > searchHitLimit;
    if (cut) hits.resize(size_t(searchHitLimit));
    return {std::move(hits), cut};
}

// The documents of a scope, at most documentListLimit, and how many the scope holds: one more than is
// listed tells whether it holds more; only then are they all counted.
std::pair<std::vector<LibraryDocument>, qint64> readDocumentList(Library& library, const SidebarItem& scope,
                                                                 DocumentSort sort) {
    std::vector<LibraryDocument> listed = library.documents(scope.scope(), sort, documentListLimit + 1);
    qint64 total = qint64(listed.size());
    if (total > documentListLimit) {
        listed.resize(size_t(documentListLimit));
        total = std::max(library.documentCount(scope.scope()), documentListLimit + 1);
    }
    return {std::move(listed), total};
}

void appendMenuItems(const std::vector<FolderNode>& nodes, qint64 depth, const AppState::FolderPaths& paths,
                     std::vector<FolderMenuItem>& items) {
    for (const FolderNode& node : nodes) {
        const LibraryFolder& folder = node.folder;
        items.push_back({folder.id, folder.name, paths.value(folder.id, folder.name), depth});
        appendMenuItems(node.children, depth + 1, paths, items);
    }
}

// Shows the library's last failed read ("Die Bibliothek konnte nicht vollständig gelesen werden: …")
// and clears it; nothing when no read failed.
void showFailedRead(AppState& model) {
    if (!model.library()) return;
    if (const std::optional<QString> failure = model.library()->lastError()) {
        model.library()->clearLastError();
        // Reads through the open database fail once its folder is gone, which says why.
        if (model.closeIfLibraryGone()) return;
        model.setErrorMessage(QStringLiteral("Die Bibliothek konnte nicht vollständig gelesen werden: ") +
                              *failure);
    }
}

// The id of the model's first listed document (listedDocuments()); absent while none is listed.
std::optional<qint64> firstListedID(const AppState& model) {
    if (model.isSearchActive())
        return model.searchHits().empty() ? std::nullopt
                                          : std::optional(model.searchHits().front().document.id);
    return model.documents().empty() ? std::nullopt : std::optional(model.documents().front().id);
}

}  // namespace

// Reads every list from the library again: the group tree, the flat groups and their paths, the
// counts, the number of scans waiting for OCR, the tags, the rules, the hits of an active search and
// the document list. The number of missing stored files is counted on a background thread and
// written when it arrives (missingFileCountChanged()), unless a newer reload or another library
// came first.
void AppState::reloadAll() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    applyLists(readLists(*library_, listInputs(), lists_.reads));
}

// The lists after a change that the GUI thread has just made: every list reloadAll() reads, read on
// the user-initiated pool for what is shown now and applied on the GUI thread when they arrive (the
// signals in reloadAll()'s order), unless something was read again meanwhile or the scope, the order
// or the search changed: then reloadAll() reads them afresh. `then` follows either way, unless the
// library was closed meanwhile (then neither happens). Returns at once; nothing while no library is
// open.
void AppState::reloadOnPool(std::function<void()> then) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    runInBackground(
        TaskPriority::userInitiated, this,
        [library = library_, inputs = listInputs(), basis = lists_.reads] {
            return readLists(*library, inputs, basis);
        },
        [this, library = library_, then = std::move(then)](ListsRead lists) {
            // The lists of a library closed meanwhile are not shown any more.
            if (library != library_) return;
            showReadLists(std::move(lists));
            if (then) then();
        });
}

ListInputs AppState::listInputs() const {
    return {sidebarSelection_.value_or(SidebarItem::inbox()), sort_, searchText_, searchFilter_};
}

// Every list of reloadAll() for `inputs`, the library's last error cleared first; `basis` is
// lists_.reads when the read was asked for. Any thread.
ListsRead readLists(Library& library, ListInputs inputs, quint64 basis) {
    // Whatever failed before is not a failure of these reads.
    library.clearLastError();
    ListsRead read;
    read.basis = basis;
    // The tree's counts are those of the sidebar: one read serves both.
    read.counts = library.counts();
    read.folderNodes = library.folderTree(read.counts);
    read.flatFolders = library.allFolders();
    read.folderPaths = library.folderPathMap();
    read.ocrCandidates = library.countDocumentsNeedingOCR();
    for (auto& [name, count] : library.allTags()) read.tags.push_back({std::move(name), count});
    read.rules = library.rules();
    if (inputs.searchActive())
        std::tie(read.hits, read.hitsCut) =
            searchWithinLimit(library, inputs.searchText, inputs.searchFilter);
    else
        std::tie(read.documents, read.documentTotal) = readDocumentList(library, inputs.scope, inputs.sort);
    read.inputs = std::move(inputs);
    return read;
}

// Writes what readLists() read in reloadAll()'s order, repairs the selection, starts the count of
// missing files and shows a failed read. GUI thread.
void AppState::applyLists(ListsRead read) {
    ++lists_.reads;
    setFolderNodes(std::move(read.folderNodes));
    setFlatFolders(std::move(read.flatFolders));
    setFolderPaths(std::move(read.folderPaths));
    setCounts(std::move(read.counts));
    setOcrCandidateCount(read.ocrCandidates);
    setTagList(std::move(read.tags));
    setRulesList(std::move(read.rules));
    if (read.inputs.searchActive()) {
        // Newer than any search still under way.
        if (lists_.searchTask) lists_.searchTask->cancel();
        lists_.searchTask.reset();
        setSearchHits(std::move(read.hits));
        setSearchHitsCut(read.hitsCut);
    } else {
        setDocuments(std::move(read.documents));
        setDocumentTotal(read.documentTotal);
        setSearchHits({});
        setSearchHitsCut(false);
    }
    repairSelection();
    // Last: its listing holds the database for a while, which the reads above need not wait for.
    countMissingFiles();

    showFailedRead(*this);
}

// Lists read on a pool: applied when nothing was read again since they were asked for and they were
// read for what is shown now; otherwise reloadAll() reads them afresh.
void AppState::showReadLists(ListsRead read) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    if (read.basis != lists_.reads || read.inputs != listInputs()) return reloadAll();
    applyLists(std::move(read));
}

// Lists the stored files of the first 100,000 documents and counts those missing on the utility
// pool, and writes missingFileCount when the count arrives, unless a newer count was started or
// another library is open by then; a failed listing is then shown like a failed read of the reload.
void AppState::countMissingFiles() {
    if (lists_.missingFileTask) lists_.missingFileTask->cancel();
    const TaskHandle task;
    lists_.missingFileTask = task;
    runInBackground(
        TaskPriority::utility, this,
        [library = library_, task]() -> std::optional<qint64> {
            qint64 missing = 0;
            for (const StoredDocumentFile& file : library->storedFiles(storedFileTestLimit)) {
                if (task.isCancelled()) return std::nullopt;
                if (!library->files().existingFile(file.uuid, file.filename)) ++missing;
            }
            return missing;
        },
        [this, library = library_, task](std::optional<qint64> missing) {
            if (!missing || task.isCancelled() || library != library_) return;
            lists_.missingFileTask.reset();
            // Every file is missing from a library folder that is gone.
            if (*missing > 0 && closeIfLibraryGone()) return;
            setMissingFileCount(*missing);
            // The listing read after the reload had shown its failures.
            showFailedRead(*this);
        });
}

// Reads the document list of the current scope again (while no search is active) and repairs the
// selection: it keeps the listed ids, or else the first listed document. Keeps only the
// suggestions of listed documents.
void AppState::reloadDocuments() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    ++lists_.reads;
    if (!isSearchActive()) {
        auto [listed, total] =
            readDocumentList(*library_, sidebarSelection_.value_or(SidebarItem::inbox()), sort_);
        setDocuments(std::move(listed));
        setDocumentTotal(total);
        setSearchHits({});
        setSearchHitsCut(false);
    }
    repairSelection();
}

// Keeps the documents listed, repairs the selection against them and keeps only their suggestions.
void AppState::repairSelection() {
    const DocumentIDs listed = listedIDs(*this);
    DocumentIDs selection = selectedDocumentIDs_ & listed;
    if (selection.isEmpty())
        if (const OptionalID first = firstListedID(*this)) selection.insert(*first);
    setSelectedDocumentIDs(std::move(selection));

    SuggestionCache kept;
    for (auto it = suggestionCache_.cbegin(); it != suggestionCache_.cend(); ++it)
        if (listed.contains(it.key())) kept.insert(it.key(), it.value());
    setSuggestionCache(std::move(kept));
}

// Switches the scope: ends a search, empties the selection, reloads and selects the first listed
// document. The current scope again changes nothing.
void AppState::selectSidebar(const OptionalSidebarItem& item) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || item == sidebarSelection_) return;
    setSidebarSelection(item);
    setSearchText({});
    setSearchHits({});
    setSelectedDocumentIDs({});
    reloadDocuments();
    selectFirstListed();
}

// Stores a different order and reloads the list unless a search is active.
void AppState::setSort(DocumentSort sort) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || sort == sort_) return;
    setSortOrder(sort);
    if (!isSearchActive()) reloadDocuments();
}

// Runs the full-text search of searchText under searchFilter (at most 200 hits) on the user-initiated
// pool; once it is back, stores the hits and repairs the selection, unless the text, the filter or
// the library changed meanwhile or a newer search started. Nothing while the trimmed search text is
// empty (a search under way is then dropped).
void AppState::performSearch() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (lists_.searchTask) lists_.searchTask->cancel();
    lists_.searchTask.reset();
    if (!library_ || !isSearchActive()) return;
    // A short prefix matches nearly every document, and ranking them all takes longer than a keystroke
    // may: the search reads on a pool, and only the newest answer for the text still typed is shown.
    const TaskHandle task;
    lists_.searchTask = task;
    runInBackground(
        TaskPriority::userInitiated, this,
        [library = library_, text = searchText_, filter = searchFilter_] {
            return searchWithinLimit(*library, text, filter);
        },
        [this, library = library_, text = searchText_, filter = searchFilter_,
         task](std::pair<SearchHits, bool> found) {
            if (task.isCancelled() || library != library_ || text != searchText_ || filter != searchFilter_)
                return;
            lists_.searchTask.reset();
            showSearchHits(std::move(found.first), found.second);
        });
}

// Stores the hits of the current search (`cut`: it found more) and repairs the selection against them.
void AppState::showSearchHits(SearchHits found, bool cut) {
    ++lists_.reads;
    setSearchHits(std::move(found));
    setSearchHitsCut(cut);
    DocumentIDs hits;
    for (const SearchHit& hit : searchHits_) hits.insert(hit.document.id);
    DocumentIDs selection = selectedDocumentIDs_ & hits;
    if (selection.isEmpty() && !searchHits_.empty()) selection.insert(searchHits_.front().document.id);
    setSelectedDocumentIDs(std::move(selection));
}

// The trimmed search text is not empty. Changes with the signal of searchText.
bool AppState::isSearchActive() const { return !searchText_.trimmed().isEmpty(); }

// The listed documents are the first of more: the scope holds more than documents lists (by
// documentTotal), or the search found more than searchHits holds (searchHitsCut).
bool AppState::isListCut() const {
    if (isSearchActive()) return searchHitsCut_ && !searchHits_.empty();
    return documentTotal_ > qint64(documents_.size());
}

// What a command on `selected` of the listed documents says of them when they are the whole of a cut
// list: "nur die angezeigten 200 von 300 Dokumenten", "nur die angezeigten 200 von mehr als 200
// Treffern"; else empty.
QString AppState::cutSelectionNote(qint64 selected) const {
    if (!isListCut()) return {};
    const qint64 listed = qint64(isSearchActive() ? searchHits_.size() : documents_.size());
    if (selected != listed) return {};
    const QString shown = QStringLiteral("nur die angezeigten ") + QString::number(listed);
    if (isSearchActive())
        return shown + QStringLiteral(" von mehr als ") + QString::number(listed) +
               QStringLiteral(" Treffern");
    return shown + QStringLiteral(" von ") + QString::number(documentTotal_) + QStringLiteral(" Dokumenten");
}

QString cutSelectionSuffix(const AppState& model, qint64 selected) {
    const QString note = model.cutSelectionNote(selected);
    return note.isEmpty() ? note : QStringLiteral(" · ") + note;
}

// The hits' documents in hit order while a search is active, else documents.
// Changes with the signals of searchText, documents, searchHits and selectedDocumentIDs.
AppState::Documents AppState::listedDocuments() const {
    if (!isSearchActive()) return documents_;
    Documents listed;
    listed.reserve(searchHits_.size());
    for (const SearchHit& hit : searchHits_) listed.push_back(hit.document);
    return listed;
}

AppState::DocumentIDs listedIDs(const AppState& model) {
    AppState::DocumentIDs ids;
    if (model.isSearchActive())
        for (const SearchHit& hit : model.searchHits()) ids.insert(hit.document.id);
    else
        for (const LibraryDocument& document : model.documents()) ids.insert(document.id);
    return ids;
}

// Selects the first listed document alone; nothing while none is listed.
void AppState::selectFirstListed() {
    if (const OptionalID first = firstListedID(*this)) setSelectedDocumentIDs({*first});
}

// The listed documents whose ids are selected, in list order.
// Changes with the signals of searchText, documents, searchHits and selectedDocumentIDs.
AppState::Documents AppState::selectedDocuments() const {
    Documents selected;
    for (LibraryDocument& document : listedDocuments())
        if (selectedDocumentIDs_.contains(document.id)) selected.push_back(std::move(document));
    return selected;
}

// The one selected document when exactly one id is selected and listed.
// Changes with the signals of searchText, documents, searchHits and selectedDocumentIDs.
std::optional<LibraryDocument> AppState::selectedDocument() const {
    if (selectedDocumentIDs_.size() != 1) return std::nullopt;
    const qint64 id = *selectedDocumentIDs_.cbegin();
    const Documents listed = listedDocuments();
    const auto found = std::find_if(listed.begin(), listed.end(), [id](const auto& d) { return d.id == id; });
    if (found == listed.end()) return std::nullopt;
    return *found;
}

// The list's title: "Posteingang", "Alle Dokumente", …, a group's name or "#" and the tag.
// Changes with the signals of sidebarSelection, searchText, flatFolders and folderPaths.
QString AppState::scopeTitle() const {
    const SidebarItem scope = sidebarSelection_.value_or(SidebarItem::inbox());
    switch (scope.kind) {
        case SidebarItem::Kind::inbox:
            return inboxTitle;
        case SidebarItem::Kind::all:
            return QStringLiteral("Alle Dokumente");
        case SidebarItem::Kind::recent:
            return QStringLiteral("Zuletzt hinzugefügt");
        case SidebarItem::Kind::trash:
            return QStringLiteral("Papierkorb");
        case SidebarItem::Kind::folder:
            return folderName(scope.folderID);
        case SidebarItem::Kind::tag:
            return QStringLiteral("#") + scope.tagName;
    }
    return inboxTitle;
}

// "Suche" while searching; a nested group's path; the tag's line; else empty.
// Changes with the signals of sidebarSelection, searchText, flatFolders and folderPaths.
QString AppState::scopeSubtitle() const {
    if (isSearchActive()) return QStringLiteral("Suche");
    if (!sidebarSelection_) return {};
    const SidebarItem& scope = *sidebarSelection_;
    if (scope.kind == SidebarItem::Kind::folder) {
        const auto path = folderPaths_.constFind(scope.folderID);
        if (path == folderPaths_.cend() || *path == folderName(scope.folderID)) return {};
        return *path;
    }
    if (scope.kind == SidebarItem::Kind::tag)
        return QStringLiteral("Dokumente mit dem Stichwort „") + scope.tagName + QStringLiteral("“");
    return {};
}

// The group tree depth first, parents before their children. Changes with the signals of folderNodes
// and folderPaths.
std::vector<FolderMenuItem> AppState::folderMenuItems() const {
    std::vector<FolderMenuItem> items;
    appendMenuItems(folderNodes_, 0, folderPaths_, items);
    return items;
}

// "Posteingang" for none, the group's name, or "Gruppe" for an unknown id.
QString AppState::folderName(const OptionalID& folderID) const {
    if (!folderID) return inboxTitle;
    const auto found = std::find_if(flatFolders_.begin(), flatFolders_.end(),
                                    [&](const LibraryFolder& folder) { return folder.id == *folderID; });
    return found == flatFolders_.end() ? QStringLiteral("Gruppe") : found->name;
}

// "Posteingang" for none, the group's path, else folderName().
QString AppState::folderPath(const OptionalID& folderID) const {
    if (!folderID) return inboxTitle;
    const auto path = folderPaths_.constFind(*folderID);
    return path == folderPaths_.cend() ? folderName(folderID) : *path;
}

// The snippet of the document's first search hit; absent when it has none.
AppState::OptionalText AppState::snippet(qint64 documentID) const {
    const auto found = std::find_if(searchHits_.begin(), searchHits_.end(),
                                    [&](const SearchHit& hit) { return hit.document.id == documentID; });
    if (found == searchHits_.end()) return std::nullopt;
    return found->snippet;
}

}  // namespace tessora
