#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <QTreeView>
#include <vector>

#include "model/AppState.h"

// The rows of the classification tab's learned words: one row per group that opens and closes, showing
// the folder symbol and the group's path on one line; the open row shows the words the classifier has
// learnt for the group, strongest first, joined by " · " and selectable for copying, or "Noch keine
// gelernten Stichwörter.". GUI thread only.
//
// Words are read from the model's classifier only for the rows the user opens, never for every group:
// when a row opens, when the tab is shown again and, for every open row, when a rebuild publishes a new
// model generation. Each group keeps the words with the generation they were read under, so opening a
// row again under the same model reads nothing; a closed row keeps its words as they were. Rows stay
// open by group across changes of the group list, and the words are forgotten when the library closes.

namespace tessora {

class TextLabel;

class LearnedKeywordsModel : public QAbstractItemModel {
    Q_OBJECT

public:
    // The most words shown for a group.
    static constexpr qsizetype wordLimit = 12;
    static inline const QString noWords = QStringLiteral("Noch keine gelernten Stichwörter.");

    using QAbstractItemModel::QAbstractItemModel;

    // Replaces the groups (a reset); the words read for them are kept by group.
    void setItems(std::vector<FolderMenuItem> items);
    const std::vector<FolderMenuItem>& items() const { return items_; }
    // The group rows lie at the top level, each with one child row for its words.
    QModelIndex groupIndex(int row) const { return index(row, 0); }
    QModelIndex wordsIndex(int row) const { return index(0, 0, groupIndex(row)); }
    // The row of an index of either kind; -1 for none.
    int groupRow(const QModelIndex& index) const;

    // Reads the group's words from the classifier unless they were read under this generation already;
    // whether it read them.
    bool load(int row, qint64 generation, const Classifier& classifier);
    // The words last read for the group of the row; empty before any read.
    QStringList words(int row) const;
    // The text of the words row.
    QString wordsText(int row) const;
    // Drops every word read, so that each row reads again when it is next opened.
    void forget() { loaded_.clear(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Loaded {
        qint64 generation = 0;
        QStringList words;
    };
    std::vector<FolderMenuItem> items_;
    QHash<qint64, Loaded> loaded_;
};

class LearnedKeywordsView : public QTreeView {
    Q_OBJECT

public:
    // The model must outlive the view.
    explicit LearnedKeywordsView(AppState& state, QWidget* parent = nullptr);

    LearnedKeywordsModel& rows() const { return *rows_; }
    // Opens or closes the group's row, as a click on its arrow does.
    void setOpen(int row, bool open);
    bool isOpen(int row) const { return isExpanded(rows_->groupIndex(row)); }
    // The words row's label of an open row; null for a closed one.
    TextLabel* wordsLabel(int row) const;
    // The last row on show: the words of the last group when it is open, else the last group.
    QModelIndex lastShownRow() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void takeGroups();
    void opened(const QModelIndex& index);
    void closed(const QModelIndex& index);
    // Reads the words of every open row that are not of the published generation.
    void refreshOpenRows();
    void showWords(int row);

    AppState& state_;
    LearnedKeywordsModel* rows_ = nullptr;
    QSet<qint64> openGroups_;
};

}  // namespace tessora
