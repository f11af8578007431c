#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <optional>
#include <vector>

#include "model/AppState.h"
#include "ui/window/DocumentRow.h"

namespace tessora {

// The rows of the document list: AppState::listedDocuments() with their search snippets, one row per
// document in list order. The model holds no list of its own beyond that copy: sync() reads the model's
// list again (the view calls it when the documents, the hits or the search text change). The names of
// the places and the suggestions follow the model by themselves.
//
// Suggestions: a row in the inbox asks AppState::suggestionResult once per classifier generation, the
// first time it is drawn (rowAt), unless the model's suggestion cache already holds the answer for that
// generation; an answer for an older generation is dropped. GUI thread only.
class DocumentListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The roles of data() besides the name (Qt::DisplayRole).
    enum Role {
        DocumentIDRole = Qt::UserRole + 1,  // qint64
        SuggestionRole,                     // changes when a suggestion arrives; no data
    };

    explicit DocumentListModel(AppState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // The drag of the first index's document (DocumentDrag), with its stored file when that exists.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    // Reads the listed documents again. The same documents in the same order only update the rows'
    // contents; when the documents that stay keep their order, the others are removed and inserted in
    // a few runs; anything else is one reset.
    void sync();

    const LibraryDocument& document(int row) const { return rows_[size_t(row)]; }
    qint64 idAt(int row) const { return rows_[size_t(row)].id; }
    // The row of a document; -1 when it is not listed.
    int rowOf(qint64 documentID) const { return rowByID_.value(documentID, -1); }
    // What the row shows; asks for its suggestion when none is known for the current generation.
    DocumentRow rowAt(int row) const;
    // The best suggestion known for the row's document under the current generation (asked for when
    // unknown); absent outside the inbox and before the first model rebuild.
    std::optional<FilingSuggestion> suggestion(int row) const;
    // Whether a listed document is being recognised.
    bool hasRunningOCR() const;

private:
    struct KnownSuggestion {
        qint64 generation = 0;
        std::optional<FilingSuggestion> suggestion;  // absent: none, or the answer is still awaited
    };

    void receiveSuggestion(qint64 documentID, qint64 generation,
                           const std::optional<ClassificationResult>& result);
    void contentsChanged(const QList<int>& roles = {});
    // Applies `next` as removals and insertions when the documents kept keep their order and there are
    // few runs; false when that does not hold (nothing is changed then).
    bool applyAsRuns(const std::vector<LibraryDocument>& next);
    void indexRows();

    AppState& state_;
    std::vector<LibraryDocument> rows_;
    std::vector<QString> snippets_;  // parallel to rows_ while searching, else empty
    QHash<qint64, int> rowByID_;
    mutable QHash<qint64, KnownSuggestion> suggestions_;
    mutable bool asking_ = false;  // inside suggestionResult: an answer given at once is only stored
};

}  // namespace tessora
