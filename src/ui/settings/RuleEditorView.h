#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <optional>

#include "model/AppState.h"

// The row of the classification tab that adds a fixed rule: the picker "Gruppe" ("Gruppe wählen", then
// every group by its path in the order of the group tree), the field for the keywords separated by
// commas, the hint that all words of a keyword must occur, and "Regel hinzufügen", usable once a group is
// chosen and the keywords are not only blanks. Adding hands the text as typed to the model and empties
// the field whatever the model did; the chosen group stays, so that several rules can follow for it.
// The picker follows the model's groups and keeps its choice while the group exists. GUI thread only.

namespace tessora {

class RuleEditorView : public QWidget {
    Q_OBJECT

public:
    static inline const QString noGroup = QStringLiteral("Gruppe wählen");

    explicit RuleEditorView(AppState& state, QWidget* parent = nullptr);

    // The group chosen for the new rule; absent while "Gruppe wählen" is chosen.
    std::optional<qint64> folderID() const;
    QComboBox* picker() const { return picker_; }
    QLineEdit* keywordsField() const { return keywords_; }
    QPushButton* addButton() const { return add_; }

private:
    void takeGroups();
    void updateButton();
    void addRule();

    AppState& state_;
    QComboBox* picker_ = nullptr;
    QLineEdit* keywords_ = nullptr;
    QPushButton* add_ = nullptr;
};

}  // namespace tessora
