#include "ui/settings/MigrationSettingsView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/settings/MigrationNotes.h"
#include "ui/settings/SymbolLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

using Tone = TextLabel::Tone;

QPushButton* button(const QString& title, const char* name, QWidget* parent) {
    auto* result = new QPushButton(title, parent);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

TextLabel* wrapping(const QString& text, const QFont& font, Tone tone, QWidget* parent) {
    auto* label = new TextLabel(text, font, tone, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

MigrationSettingsView::MigrationSettingsView(AppState& state, QWidget* parent)
    : SettingsForm(parent), state_(state) {
    SettingsSection* source = addSection(QStringLiteral("Bisherige App"));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new SymbolLabel(QStringLiteral("app.badge"), {}, TextStyle::body(),
                                   SymbolLabel::Tone::secondary, source));
    sourceState_ = new TextLabel({}, TextStyle::body(), Tone::primary, source);
    sourceState_->setObjectName(QStringLiteral("sourceState"));
    row->addWidget(sourceState_);
    row->addStretch(1);
    chooseApp_ = button({}, "chooseLegacySourceApp", source);
    row->addWidget(chooseApp_);
    source->form()->addRow(row);
    source->addNote(
        QStringLiteral("Wählen Sie die App aus, deren Datenbank übernommen werden soll – zum "
                       "Beispiel aus dem Ordner /usr/share/applications."));

    SettingsSection* direct = addSection(QStringLiteral("Direkte Übernahme"));
    direct->form()->addRow(wrapping(
        QStringLiteral("tessora liest eine Kopie der Zotero-Datenbank und übernimmt daraus Gruppen, "
                       "Dokumente, Stichwörter, Kommentare, Webadressen und Dokumentdaten; Bewertungen kennt "
                       "Zotero nicht. Beenden Sie Zotero vor dem Start – läuft es noch, bittet die Übernahme "
                       "Sie, es zu schließen. Die Dateien werden kopiert, die bisherige App bleibt "
                       "unverändert."),
        TextStyle::body(), Tone::primary, direct));
    direct->form()->addRow(new SymbolLabel(
        QStringLiteral("lock.shield"),
        QStringLiteral("tessora kopiert die Datenbank aus dem Datenordner der bisherigen App. Dafür muss Ihr "
                       "Benutzerkonto diesen Ordner und seine Datenbank lesen dürfen."),
        TextStyle::caption(), SymbolLabel::Tone::secondary, direct));
    auto* prepareRow = new QHBoxLayout;
    prepare_ = button(QStringLiteral("Datenübernahme starten …"), "prepareLegacyImport", direct);
    prepareRow->addWidget(prepare_);
    prepareRow->addStretch(1);
    direct->form()->addRow(prepareRow);

    lastReport_ = addSection(QStringLiteral("Letzte Übernahme"));
    lastReport_->setObjectName(QStringLiteral("lastReport"));
    // The summary and its notes share one row: the form would give two wrapping rows in a row equal
    // shares of their heights, which cuts the notes' lines.
    auto* reportRows = new QWidget(lastReport_);
    auto* reportColumn = new QVBoxLayout(reportRows);
    reportColumn->setContentsMargins(0, 0, 0, 0);
    reportColumn->setSpacing(6);
    summary_ = wrapping({}, TextStyle::body(), Tone::primary, reportRows);
    summary_->setObjectName(QStringLiteral("reportSummary"));
    reportColumn->addWidget(summary_);
    notes_ = new MigrationNotes(reportRows);
    notes_->setObjectName(QStringLiteral("reportNotes"));
    reportColumn->addWidget(notes_);
    lastReport_->form()->addRow(reportRows);

    SettingsSection* alternative = addSection(QStringLiteral("Alternative"));
    alternative->form()->addRow(wrapping(
        QStringLiteral("Falls die direkte Übernahme nicht möglich ist, exportieren Sie die Daten in der "
                       "bisherigen App als Ordner und importieren Sie diesen anschließend."),
        TextStyle::callout(), Tone::primary, alternative));
    auto* importRow = new QHBoxLayout;
    auto* importFolder = button(QStringLiteral("Ordner importieren …"), "chooseFolderToImport", alternative);
    importRow->addWidget(importFolder);
    importRow->addStretch(1);
    alternative->form()->addRow(importRow);

    connect(chooseApp_, &QPushButton::clicked, &state_, [this] { state_.chooseLegacySourceApp(); });
    connect(prepare_, &QPushButton::clicked, &state_, [this] { state_.prepareLegacyImport(); });
    connect(importFolder, &QPushButton::clicked, &state_, [this] { state_.chooseFolderToImport(); });
    connect(state_.settings().get(), &AppSettings::legacySourceAppPathChanged, this,
            &MigrationSettingsView::refresh);
    connect(&state_, &AppState::migrationReportChanged, this, &MigrationSettingsView::refresh);
    refresh();
}

void MigrationSettingsView::refresh() {
    const bool chosen = !state_.settings()->legacySourceAppPath().isEmpty();
    sourceState_->setText(chosen ? QStringLiteral("Eine bisherige App ist ausgewählt.")
                                 : QStringLiteral("Noch keine App ausgewählt."));
    chooseApp_->setText(chosen ? QStringLiteral("Ändern …") : QStringLiteral("App wählen …"));
    prepare_->setEnabled(chosen);

    const auto& report = state_.migrationReport();
    lastReport_->setVisible(report.has_value());
    summary_->setText(report ? report->summary() : QString());
    notes_->setLines(report ? report->errors : QStringList());
    notes_->setVisible(report && !report->errors.isEmpty());
}

}  // namespace tessora
