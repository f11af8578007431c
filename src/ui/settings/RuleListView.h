#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <vector>

#include "model/AppState.h"

// The fixed rules of the classification tab, one row each in the order of the model's rule list (by
// group id): the group's path (its name when no path is known) over the rule's keywords joined by ", ",
// and at the trailing edge the trash symbol, which asks for the rule's deletion ("Regel löschen"); the
// Delete key asks the same for the current row. Every rule looks the same, enabled or not. The rows
// follow the model's rules and group paths. GUI thread only.

namespace tessora {

class RuleListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { ruleIDRole = Qt::UserRole + 1, keywordsRole };

    explicit RuleListModel(AppState& state, QObject* parent = nullptr);

    // Reads the rules and the group labels from the model again.
    void refresh();
    const std::vector<FilingRule>& rules() const { return rules_; }
    // The group label of a rule: the path of its group, else the group's name ("Gruppe" for none).
    QString groupLabel(const FilingRule& rule) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the group label; keywordsRole: the keywords joined by ", "; ruleIDRole: the rule's id.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    AppState& state_;
    std::vector<FilingRule> rules_;
    std::vector<QString> labels_;
};

class RuleListView : public QListView {
    Q_OBJECT

public:
    static inline const QString deleteToolTip = QStringLiteral("Regel löschen");

    explicit RuleListView(AppState& state, QWidget* parent = nullptr);

    RuleListModel& rules() const { return *rules_; }
    // Where the trash symbol of a row lies, in the viewport's coordinates.
    QRect trashRect(int row) const;

signals:
    void deleteRequested(qint64 ruleID);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    RuleListModel* rules_ = nullptr;
};

}  // namespace tessora
