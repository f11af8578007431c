/*
 * Builds three form sections once and then keeps them in step with the model through its signals.
 * Commands go out as calls on AppState; change signals come back and run showFigures, showGroups
 * or showRules, which read the model afresh instead of taking values from the signal. Rule
 * deletion is the exception: the list's request reaches deleteRule, which writes to the database
 * and then hands the new list to the model.
 */
#include "ui/settings/ClassificationSettingsView.h"

#include <QHBoxLayout>

#include "storage/Formatting.h"
#include "ui/settings/FittedRows.h"
#include "ui/settings/LearnedKeywordsView.h"
#include "ui/settings/RuleEditorView.h"
#include "ui/settings/RuleListView.h"
#include "ui/window/BusyIndicator.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

using Tone = TextLabel::Tone;

// The lists grow with their rows up to these heights and scroll beyond.
constexpr int keywordsMaximumHeight = 320;
constexpr int rulesMaximumHeight = 280;
constexpr qreal busySize = 16;

// Adds a figure row whose value can be selected with the mouse and so copied.
TextLabel* figure(SettingsSection& section, const QString& title, const char* name) {
    TextLabel* value = section.addFigure(title, name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return value;
}

}  // namespace

ClassificationSettingsView::ClassificationSettingsView(AppState& state, QWidget* parent)
    : SettingsForm(parent), state_(state) {
    SettingsSection* model = addSection(QStringLiteral("Modell"));
    documents_ = figure(*model, QStringLiteral("Trainingsdokumente"), "modelDocuments");
    folders_ = figure(*model, QStringLiteral("Gruppen"), "modelFolders");
    terms_ = figure(*model, QStringLiteral("Begriffe"), "modelTerms");
    generation_ = figure(*model, QStringLiteral("Modellstand"), "modelGeneration");
    auto* commands = new QHBoxLayout;
    auto* relearn = settingsButton(QStringLiteral("Jetzt neu lernen"), "rebuildModel", model);
    auto* reindex = settingsButton(QStringLiteral("Textindex neu aufbauen"), "rebuildTextIndex", model);
    auto* duplicates = settingsButton(QStringLiteral("Duplikate prüfen …"), "showDuplicates", model);
    building_ = new BusyIndicator(busySize, model);
    building_->setObjectName(QStringLiteral("modelBuilding"));
    // The busy indicator sits in the same row as the commands; showFigures shows it only while a
    // model is being built.
    for (QWidget* widget : std::initializer_list<QWidget*>{relearn, reindex, duplicates, building_})
        commands->addWidget(widget);
    commands->addStretch(1);
    model->form()->addRow(commands);
    model->addNote(
        QStringLiteral("Der Textindex wird aus den gespeicherten Dateien neu erzeugt. Das ist nach Updates "
                       "der Textanalyse oder bei von außen ersetzten Dateien sinnvoll."));

    SettingsSection* learned = learned_ = addSection(QStringLiteral("Gelernte Stichwörter"));
    noGroups_ = new TextLabel(QStringLiteral("Noch keine Gruppen vorhanden."), TextStyle::body(),
                              Tone::secondary, learned);
    noGroups_->setObjectName(QStringLiteral("noGroups"));
    learned->form()->addRow(noGroups_);
    keywords_ = new LearnedKeywordsView(state_, learned);
    // The callback names the last row to fit, and the view itself knows which that is. The lambda
    // holds a copy of the pointer, not this.
    new FittedRows(*keywords_, keywordsMaximumHeight, [view = keywords_] { return view->lastShownRow(); });
    learned->form()->addRow(keywords_);

    SettingsSection* fixed = fixed_ = addSection(QStringLiteral("Feste Regeln"));
    noRules_ =
        new TextLabel(QStringLiteral("Keine festen Regeln. Regeln haben Vorrang vor dem gelernten Modell."),
                      TextStyle::caption(), Tone::secondary, fixed);
    noRules_->setObjectName(QStringLiteral("noRules"));
    noRules_->setWordWrap(true);
    fixed->form()->addRow(noRules_);
    rules_ = new RuleListView(state_, fixed);
    // The rules form a flat list, so the last row is the count less one: three rules give row 2.
    // An empty list gives an invalid index instead of row -1.
    new FittedRows(*rules_, rulesMaximumHeight, [view = rules_] {
        const int count = view->model()->rowCount();
        return count > 0 ? view->model()->index(count - 1, 0) : QModelIndex();
    });
    fixed->form()->addRow(rules_);
    editor_ = new RuleEditorView(state_, fixed);
    fixed->form()->addRow(editor_);

    connect(relearn, &QPushButton::clicked, &state_, &AppState::rebuildModel);
    connect(reindex, &QPushButton::clicked, &state_, &AppState::rebuildTextIndex);
    connect(duplicates, &QPushButton::clicked, &state_, &AppState::showDuplicateGroups);
    connect(rules_, &RuleListView::deleteRequested, this, &ClassificationSettingsView::deleteRule);
    // Two signals lead to showFigures because it shows both the figures and the building state.
    connect(&state_, &AppState::modelStatsChanged, this, &ClassificationSettingsView::showFigures);
    connect(&state_, &AppState::isBuildingModelChanged, this, &ClassificationSettingsView::showFigures);
    connect(&state_, &AppState::folderNodesChanged, this, &ClassificationSettingsView::showGroups);
    connect(&state_, &AppState::rulesListChanged, this, &ClassificationSettingsView::showRules);
    // The signals report only later changes, so the first state is fetched here, after all the
    // widgets exist.
    showFigures();
    showGroups();
    showRules();
}

// One local library pointer serves both the deletion and the reading back, so both act on the same
// library even if the model's open library changes.
void ClassificationSettingsView::deleteRule(qint64 ruleID) {
    const AppState::LibraryPtr library = state_.library();
    if (!library) return;
    try {
        // The id is bound as a parameter, not put into the SQL text.
        library->db().run(QStringLiteral("DELETE FROM rules WHERE id = ?"), {SQLValue(ruleID)});
    } catch (const UserError& error) {
        state_.setErrorMessage(error.errorDescription());
    }
    // Read from the database instead of removing the entry from the old list, so a rule whose
    // deletion failed with a UserError stays in the list.
    state_.setRulesList(library->rules());
    state_.rebuildModel();
}

void ClassificationSettingsView::showFigures() {
    const ModelStats& stats = state_.modelStats();
    documents_->setText(QString::number(stats.documents));
    folders_->setText(QString::number(stats.folders));
    terms_->setText(Formatting::count(stats.terms));
    generation_->setText(QString::number(stats.generation));
    building_->setVisible(state_.isBuildingModel());
}

// Exactly one of the two rows is visible. Hiding the form row, not just the widget, leaves no gap
// in its place.
void ClassificationSettingsView::showGroups() {
    const bool none = state_.folderNodes().empty();
    learned_->form()->setRowVisible(noGroups_, none);
    learned_->form()->setRowVisible(keywords_, !none);
}

// The same switch as in showGroups. The editor row isn't part of it and stays visible, so that a
// first rule can be added to an empty list.
void ClassificationSettingsView::showRules() {
    const bool none = state_.rulesList().empty();
    fixed_->form()->setRowVisible(noRules_, none);
    fixed_->form()->setRowVisible(rules_, !none);
}

}  // namespace tessora
