#pragma once

#include <QPushButton>

#include "model/AppState.h"
#include "ui/settings/SettingsForm.h"

// The settings window's tab "Klassifizierung": the classifier model's figures with the commands that
// rebuild the model and the text index and look for duplicates, the words learnt for every group, and
// the fixed keyword rules with their deletion and the row that adds one. Every command is one operation
// of the model, except deleting a rule, which the tab does itself on the open library's database before
// it reads the rules again and asks for a rebuild. No button is ever disabled but the one that adds a
// rule. The tab follows the model's figures, groups and rules. GUI thread only.

namespace tessora {

class BusyIndicator;
class LearnedKeywordsView;
class RuleEditorView;
class RuleListView;

class ClassificationSettingsView : public SettingsForm {
    Q_OBJECT

public:
    // The model must outlive the tab.
    explicit ClassificationSettingsView(AppState& state, QWidget* parent = nullptr);

    LearnedKeywordsView& learnedKeywords() const { return *keywords_; }
    RuleListView& ruleList() const { return *rules_; }
    RuleEditorView& ruleEditor() const { return *editor_; }

    // Deletes the rule from the open library (an error ends in errorMessage), then reads the rules again
    // into the model's rule list and asks for a rebuild, also after a failure. Nothing without a library.
    void deleteRule(qint64 ruleID);

private:
    void showFigures();
    void showGroups();
    void showRules();

    AppState& state_;
    TextLabel* documents_ = nullptr;
    TextLabel* folders_ = nullptr;
    TextLabel* terms_ = nullptr;
    TextLabel* generation_ = nullptr;
    BusyIndicator* building_ = nullptr;
    SettingsSection* learned_ = nullptr;
    SettingsSection* fixed_ = nullptr;
    TextLabel* noGroups_ = nullptr;
    LearnedKeywordsView* keywords_ = nullptr;
    TextLabel* noRules_ = nullptr;
    RuleListView* rules_ = nullptr;
    RuleEditorView* editor_ = nullptr;
};

}  // namespace tessora
