// A reload of the model's lists replaces every document value, mostly with equal ones; the rows follow
// with as little as possible: contents only, a few runs of removed and inserted rows (filing one
// document out of the inbox keeps the scroll position and the selection of the others), or one reset
// (another scope, another order, the start or end of a search).
#include "ui/window/DocumentListModel.h"

#include <QSet>

#include "ui/window/DocumentDrag.h"

namespace tessora {

namespace {

// More runs than this, and one reset is cheaper for the view than the single changes.
constexpr int maxRuns = 16;

}  // namespace

DocumentListModel::DocumentListModel(AppState& state, QObject* parent)
    : QAbstractListModel(parent), state_(state) {
    connect(&state_, &AppState::flatFoldersChanged, this, [this] { contentsChanged(); });
    connect(&state_, &AppState::modelGenerationChanged, this, [this] {
        suggestions_.clear();
        contentsChanged({SuggestionRole});
    });
    if (AppSettings* settings = state_.settings().get())
        connect(settings, &AppSettings::autoFileThresholdChanged, this, [this] { contentsChanged(); });
}

int DocumentListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const LibraryDocument& row = rows_[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.name;
        case DocumentIDRole:
            return row.id;
        default:
            return {};
    }
}

Qt::ItemFlags DocumentListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList DocumentListModel::mimeTypes() const {
    return {QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
}

QMimeData* DocumentListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty() || !indexes.front().isValid()) return nullptr;
    const LibraryDocument& row = document(indexes.front().row());
    std::optional<QString> file;
    if (const AppState::LibraryPtr& library = state_.library())
        file = library->files().existingFile(row.uuid, row.filename);
    return DocumentDrag::mimeData(row.id, file);
}

void DocumentListModel::sync() {
    std::vector<LibraryDocument> next = state_.listedDocuments();
    std::vector<QString> snippets;
    if (state_.isSearchActive()) {
        snippets.reserve(state_.searchHits().size());
        for (const SearchHit& hit : state_.searchHits()) snippets.push_back(hit.snippet);
    }
    const bool sameRows = std::equal(rows_.begin(), rows_.end(), next.begin(), next.end(),
                                     [](const auto& a, const auto& b) { return a.id == b.id; });
    if (sameRows) {
        const bool changed = rows_ != next || snippets_ != snippets;
        rows_ = std::move(next);
        snippets_ = std::move(snippets);
        if (changed) contentsChanged();
    } else if (applyAsRuns(next)) {
        rows_ = std::move(next);
        snippets_ = std::move(snippets);
        indexRows();
        contentsChanged();
    } else {
        beginResetModel();
        rows_ = std::move(next);
        snippets_ = std::move(snippets);
        indexRows();
        endResetModel();
    }
    for (auto it = suggestions_.begin(); it != suggestions_.end();)
        it = rowByID_.contains(it.key()) ? std::next(it) : suggestions_.erase(it);
}

bool DocumentListModel::applyAsRuns(const std::vector<LibraryDocument>& next) {
    QSet<qint64> nextIDs;
    nextIDs.reserve(qsizetype(next.size()));
    for (const LibraryDocument& document : next) nextIDs.insert(document.id);

    // The kept documents, in the old order and in the new one, must be the same sequence.
    std::vector<qint64> keptOld;
    for (const LibraryDocument& document : rows_)
        if (nextIDs.contains(document.id)) keptOld.push_back(document.id);
    if (keptOld.empty()) return false;
    size_t kept = 0;
    std::vector<std::pair<int, int>> insertions;  // runs of new rows: first and last index in `next`
    for (int i = 0; i < int(next.size()); ++i) {
        if (rowByID_.contains(next[size_t(i)].id)) {
            if (kept >= keptOld.size() || keptOld[kept] != next[size_t(i)].id) return false;
            ++kept;
        } else if (!insertions.empty() && insertions.back().second == i - 1) {
            insertions.back().second = i;
        } else {
            insertions.push_back({i, i});
        }
    }
    std::vector<std::pair<int, int>> removals;  // runs of rows that go: first and last index now
    for (int i = 0; i < int(rows_.size()); ++i) {
        if (nextIDs.contains(rows_[size_t(i)].id)) continue;
        if (!removals.empty() && removals.back().second == i - 1)
            removals.back().second = i;
        else
            removals.push_back({i, i});
    }
    if (int(removals.size() + insertions.size()) > maxRuns) return false;

    // Removing from the bottom keeps the indexes of the runs above valid; inserting from the top puts
    // each run where `next` has it, as everything above it is in place already. The snippets follow
    // with the new rows.
    snippets_.clear();
    for (auto run = removals.rbegin(); run != removals.rend(); ++run) {
        beginRemoveRows({}, run->first, run->second);
        rows_.erase(rows_.begin() + run->first, rows_.begin() + run->second + 1);
        endRemoveRows();
    }
    for (const auto& [first, last] : insertions) {
        beginInsertRows({}, first, last);
        rows_.insert(rows_.begin() + first, next.begin() + first, next.begin() + last + 1);
        endInsertRows();
    }
    return true;
}

void DocumentListModel::indexRows() {
    rowByID_.clear();
    rowByID_.reserve(qsizetype(rows_.size()));
    for (int i = 0; i < int(rows_.size()); ++i) rowByID_.insert(rows_[size_t(i)].id, i);
}

void DocumentListModel::contentsChanged(const QList<int>& roles) {
    if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), roles);
}

DocumentRow DocumentListModel::rowAt(int row) const {
    const QString snippet = size_t(row) < snippets_.size() ? snippets_[size_t(row)] : QString();
    return DocumentRow::of(document(row), state_, snippet, suggestion(row));
}

std::optional<FilingSuggestion> DocumentListModel::suggestion(int row) const {
    const LibraryDocument& document = this->document(row);
    const qint64 generation = state_.modelGeneration();
    if (document.state != DocumentState::inbox || generation < 1) return std::nullopt;
    const auto known = suggestions_.constFind(document.id);
    if (known != suggestions_.constEnd() && known->generation == generation) return known->suggestion;

    KnownSuggestion entry{generation, std::nullopt};
    const AppState::SuggestionCache& cache = state_.suggestionCache();
    const auto cached = cache.constFind(document.id);
    if (cached != cache.constEnd() && cached->generation == generation) {
        if (!cached->suggestions.empty()) entry.suggestion = cached->suggestions.front();
        suggestions_.insert(document.id, entry);
        return entry.suggestion;
    }
    suggestions_.insert(document.id, entry);
    auto* self = const_cast<DocumentListModel*>(this);
    asking_ = true;
    state_.suggestionResult(document, self,
                            [self, id = document.id, generation](std::optional<ClassificationResult> result) {
                                self->receiveSuggestion(id, generation, result);
                            });
    asking_ = false;
    return suggestions_.value(document.id).suggestion;
}

void DocumentListModel::receiveSuggestion(qint64 documentID, qint64 generation,
                                          const std::optional<ClassificationResult>& result) {
    if (generation != state_.modelGeneration()) return;
    const auto known = suggestions_.find(documentID);
    if (known == suggestions_.end() || known->generation != generation) return;
    if (result && !result->suggestions.empty()) known->suggestion = result->suggestions.front();
    if (asking_ || !known->suggestion) return;
    const int row = rowOf(documentID);
    if (row >= 0) Q_EMIT dataChanged(index(row), index(row), {SuggestionRole});
}

bool DocumentListModel::hasRunningOCR() const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const LibraryDocument& row) { return row.ocrStatus == QLatin1String("pending"); });
}

}  // namespace tessora
