#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <QPushButton>

#include "model/AppState.h"

// The sheet that lists the groups of documents with identical content, as the model last loaded them
// (AppState::duplicateGroups, most copies first), and moves all but the oldest document of a group to
// the trash. Each row: the number of documents followed by " Dokumente mit identischem Inhalt", one line
// per document (its name, cut to one line, and its size), oldest first, and the button "Ältestes
// behalten, Rest in den Papierkorb". Without groups it shows "Keine Duplikate". The settings window
// makes a new sheet for each presentation, window-modal over itself; "Schließen" and Escape close it.
// No button answers Return; each group's button is a real one that takes the keyboard focus. The sheet keeps no state: it shows whatever the model's list
// holds whenever that changes. GUI thread only.

namespace tessora {

class UnavailableView;

class DuplicateGroupsModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit DuplicateGroupsModel(const AppState& state, QObject* parent = nullptr);

    // Reads the model's duplicate groups again (a reset).
    void refresh();
    const std::vector<DuplicateGroup>& groups() const { return groups_; }
    // "3 Dokumente mit identischem Inhalt".
    static QString headline(const DuplicateGroup& group);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the headline.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const AppState& state_;
    std::vector<DuplicateGroup> groups_;
};

class DuplicateSheet : public QDialog {
    Q_OBJECT

public:
    static inline const QString keepOldestTitle = QStringLiteral("Ältestes behalten, Rest in den Papierkorb");

    // The model must outlive the sheet.
    explicit DuplicateSheet(AppState& state, QWidget* parent = nullptr);

    DuplicateGroupsModel& groups() const { return *groups_; }
    QListView* list() const { return list_; }
    UnavailableView* emptyState() const { return empty_; }
    QPushButton* closeButton() const { return close_; }
    // The button of a group's row; null for a row that does not exist.
    QPushButton* keepOldestButton(int row) const;
    // The size of that button, which the rows leave room for.
    QSize keepOldestSize() const;
    // The document a group keeps: the one added first, the first of them in the group's order on a tie;
    // absent for a group without documents.
    static std::optional<qint64> documentToKeep(const DuplicateGroup& group);
    // What the row's button does: moves every document of the group but the one it keeps to the trash.
    void keepOldest(int row);

private:
    void showGroups();

    AppState& state_;
    DuplicateGroupsModel* groups_ = nullptr;
    QListView* list_ = nullptr;
    UnavailableView* empty_ = nullptr;
    QPushButton* close_ = nullptr;
    mutable QSize keepOldestSize_;
};

}  // namespace tessora
