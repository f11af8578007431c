#include "ui/settings/MigrationSheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/settings/Divider.h"
#include "ui/settings/MigrationNotes.h"
#include "ui/window/ProminentButton.h"
#include "ui/settings/RoundedPanel.h"
#include "ui/settings/SymbolLabel.h"
#include "ui/window/BusyIndicator.h"
#include "ui/window/Color.h"
#include "ui/window/PaletteColour.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

using Tone = TextLabel::Tone;
using SymbolTone = SymbolLabel::Tone;

// The progress bar's steps for the fraction 0 to 1.
constexpr int progressSteps = 1000;

QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* content(const char* name, int spacing, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    stack(widget, spacing);
    return widget;
}

TextLabel* wrapping(const QString& text, const QFont& font, Tone tone, QWidget* parent) {
    auto* label = new TextLabel(text, font, tone, parent);
    label->setWordWrap(true);
    return label;
}

// A checkmark in the accent colour before a text.
QWidget* bullet(const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* mark = new SymbolLabel(QStringLiteral("checkmark"), {}, TextStyle::caption2(QFont::Bold),
                                 SymbolTone::accent, row);
    mark->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(mark, 0, Qt::AlignTop);
    layout->addWidget(wrapping(text, TextStyle::callout(), Tone::primary, row), 1);
    return row;
}

bool appChosen(const AppState& state) { return !state.settings()->legacySourceAppPath().isEmpty(); }

}  // namespace

MigrationSheet::MigrationSheet(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setWindowTitle(QStringLiteral("Datenübernahme"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    column->addWidget(makeHeader());
    column->addWidget(makeDivider(this));
    for (QWidget* part : {makeIntroduction(), makeActive(), makeError(), makeReport()})
        column->addWidget(part);
    column->addWidget(makeDivider(this));
    column->addWidget(makeFooter());
    setFixedWidth(sheetWidth);

    connect(chooseApp_, &QPushButton::clicked, &state_, [this] { state_.chooseLegacySourceApp(); });
    connect(start_, &QPushButton::clicked, &state_, [this] { state_.startLegacyImport(); });
    connect(close_, &QPushButton::clicked, this, [this] { state_.setShowMigrationSheet(false); });
    connect(leftButton_, &QPushButton::clicked, this, &MigrationSheet::pressLeftButton);
    connect(notesToggle_, &QToolButton::clicked, this, [this] { unfoldNotes(!notesUnfolded_); });
    for (void (AppState::*changed)() :
         {&AppState::migrationActiveChanged, &AppState::migrationErrorChanged,
          &AppState::migrationStatusChanged, &AppState::migrationCompletedChanged,
          &AppState::migrationTotalChanged})
        connect(&state_, changed, this, &MigrationSheet::refresh);
    // A new report shows its notes folded again.
    connect(&state_, &AppState::migrationReportChanged, this, [this] {
        notesUnfolded_ = false;
        refresh();
    });
    connect(state_.settings().get(), &AppSettings::legacySourceAppPathChanged, this,
            &MigrationSheet::refresh);
    refresh();
}

MigrationSheet::State MigrationSheet::stateOf(const AppState& state) {
    if (state.migrationActive()) return State::running;
    if (state.migrationError()) return State::failed;
    if (const auto& report = state.migrationReport())
        return report->importedIDs.empty() ? State::finishedWithoutDocuments : State::finishedWithDocuments;
    return State::introduction;
}

QString MigrationSheet::durationText(double seconds) {
    return QStringLiteral("Dauer: ") + QString::number(qint64(std::round(seconds))) +
           QStringLiteral(" Sekunden");
}

QWidget* MigrationSheet::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new SymbolLabel(QStringLiteral("arrow.down.doc.fill"), {}, TextStyle::system(32),
                                   SymbolTone::accent, header),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new TextLabel(QStringLiteral("Dokumente aus der bisherigen App übernehmen"),
                                   TextStyle::title3(QFont::DemiBold), Tone::primary, header));
    texts->addWidget(
        wrapping(QStringLiteral("Gruppen, PDFs, Stichwörter und Kommentare werden in die tessora-Bibliothek "
                                "kopiert."),
                 TextStyle::callout(), Tone::secondary, header));
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return header;
}

QWidget* MigrationSheet::makeIntroduction() {
    introduction_ = content("introContent", 8, this);
    auto* layout = introduction_->layout();

    auto* box = new RoundedPanel(
        [](const QPalette& palette) { return Color::withOpacity(palette.color(QPalette::WindowText), 0.04); },
        8, introduction_);
    box->setObjectName(QStringLiteral("sourceSelection"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(
        new SymbolLabel(QStringLiteral("app.badge"), {}, TextStyle::title3(), SymbolTone::secondary, box));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    sourceTitle_ = new TextLabel({}, TextStyle::callout(QFont::Medium), Tone::primary, box);
    sourceTitle_->setObjectName(QStringLiteral("sourceTitle"));
    texts->addWidget(sourceTitle_);
    sourceSubtitle_ = new TextLabel({}, TextStyle::caption(), Tone::secondary, box);
    sourceSubtitle_->setObjectName(QStringLiteral("sourceSubtitle"));
    texts->addWidget(sourceSubtitle_);
    row->addLayout(texts);
    row->addStretch(1);
    chooseApp_ = new QPushButton(box);
    chooseApp_->setObjectName(QStringLiteral("chooseLegacySourceApp"));
    row->addWidget(chooseApp_);
    layout->addWidget(box);

    for (const QString& text : {
             QStringLiteral("Die Gruppenstruktur wird zu tessora-Gruppen."),
             QStringLiteral("PDFs und andere Dateien werden kopiert, nicht verschoben."),
             QStringLiteral("Stichwörter, Kommentare, URLs und Dokumentdaten bleiben erhalten."),
             QStringLiteral("Die bestehende Zuordnung dient sofort als Trainingsmaterial."),
         })
        layout->addWidget(bullet(text, introduction_));

    auto* note =
        wrapping(QStringLiteral("tessora liest eine Kopie der Zotero-Datenbank; Zotero selbst bleibt "
                                "unverändert. Beenden Sie Zotero vor dem Start – läuft es noch, "
                                "bittet die Übernahme Sie, es zu schließen. "
                                "Die Übernahme kann bei großen Datenbanken einige Minuten dauern und "
                                "lässt sich abbrechen."),
                 TextStyle::caption(), Tone::secondary, introduction_);
    note->setObjectName(QStringLiteral("introNote"));
    note->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(note);

    chooseFirst_ = new SymbolLabel(QStringLiteral("exclamationmark.triangle"),
                                   QStringLiteral("Bitte wählen Sie zuerst die App aus, aus der die Daten "
                                                  "stammen."),
                                   TextStyle::caption(), SymbolTone::warning, introduction_);
    chooseFirst_->setObjectName(QStringLiteral("chooseFirst"));
    layout->addWidget(chooseFirst_);
    return introduction_;
}

QWidget* MigrationSheet::makeActive() {
    active_ = content("activeContent", 10, this);
    active_->layout()->setContentsMargins(0, 4, 0, 4);

    progressRows_ = new QWidget(active_);
    auto* rows = stack(progressRows_, 6);
    progress_ = new QProgressBar(progressRows_);
    progress_->setObjectName(QStringLiteral("migrationProgress"));
    progress_->setRange(0, progressSteps);
    progress_->setTextVisible(false);
    rows->addWidget(progress_);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    progressStatus_ = new TextLabel({}, TextStyle::caption(), Tone::secondary, progressRows_);
    progressStatus_->clamp(1);
    progressStatus_->setObjectName(QStringLiteral("progressStatus"));
    line->addWidget(progressStatus_, 1);
    counter_ = new TextLabel({}, TextStyle::monospaced(TextStyle::caption()), Tone::secondary, progressRows_);
    counter_->setObjectName(QStringLiteral("migrationCounter"));
    line->addWidget(counter_);
    rows->addLayout(line);
    active_->layout()->addWidget(progressRows_);

    spinnerRow_ = new QWidget(active_);
    auto* spinning = new QHBoxLayout(spinnerRow_);
    spinning->setContentsMargins(0, 0, 0, 0);
    spinning->setSpacing(8);
    spinner_ = new BusyIndicator(16, spinnerRow_);
    spinning->addWidget(spinner_, 0, Qt::AlignTop);
    spinnerStatus_ = wrapping({}, TextStyle::callout(), Tone::primary, spinnerRow_);
    spinnerStatus_->setObjectName(QStringLiteral("spinnerStatus"));
    spinning->addWidget(spinnerStatus_, 1);
    active_->layout()->addWidget(spinnerRow_);

    active_->layout()->addWidget(new SymbolLabel(
        QStringLiteral("info.circle"),
        QStringLiteral("Die Übernahme liest eine Kopie der Zotero-Datenbank; Zotero bleibt unverändert."),
        TextStyle::caption2(), SymbolTone::secondary, active_));
    return active_;
}

QWidget* MigrationSheet::makeError() {
    error_ = content("errorContent", 8, this);
    error_->layout()->addWidget(new SymbolLabel(
        QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("Übernahme nicht möglich"),
        TextStyle::callout(QFont::DemiBold), SymbolTone::warning, error_));
    errorMessage_ = wrapping({}, TextStyle::callout(), Tone::primary, error_);
    errorMessage_->setObjectName(QStringLiteral("errorMessage"));
    errorMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->layout()->addWidget(errorMessage_);
    error_->layout()->addWidget(wrapping(
        QStringLiteral("Die Übernahme liest eine Kopie der Datenbank aus dem Zotero-Datenordner. "
                       "Beenden Sie Zotero, prüfen Sie, ob Ihr Benutzerkonto diesen Ordner und seine "
                       "Datenbank lesen darf, und versuchen Sie es erneut."),
        TextStyle::caption(), Tone::secondary, error_));
    return error_;
}

QWidget* MigrationSheet::makeReport() {
    report_ = content("reportContent", 8, this);
    auto* layout = report_->layout();
    reportCancelled_ = new SymbolLabel(QStringLiteral("stop.circle"), QStringLiteral("Übernahme abgebrochen"),
                                       TextStyle::callout(QFont::DemiBold), SymbolTone::warning, report_);
    reportCancelled_->setObjectName(QStringLiteral("reportCancelled"));
    layout->addWidget(reportCancelled_);
    reportCompleted_ =
        new SymbolLabel(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Übernahme abgeschlossen"),
                        TextStyle::callout(QFont::DemiBold), SymbolTone::success, report_);
    reportCompleted_->setObjectName(QStringLiteral("reportCompleted"));
    layout->addWidget(reportCompleted_);
    summary_ = wrapping({}, TextStyle::body(), Tone::primary, report_);
    summary_->setObjectName(QStringLiteral("reportSummary"));
    layout->addWidget(summary_);
    duration_ = new TextLabel({}, TextStyle::caption(), Tone::secondary, report_);
    duration_->setObjectName(QStringLiteral("reportDuration"));
    layout->addWidget(duration_);
    notesToggle_ = new QToolButton(report_);
    notesToggle_->setObjectName(QStringLiteral("notesToggle"));
    notesToggle_->setAutoRaise(true);
    notesToggle_->setArrowType(Qt::RightArrow);
    notesToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(notesToggle_);
    notes_ = new MigrationNotes(report_);
    notes_->setObjectName(QStringLiteral("reportNotes"));
    notes_->setVisible(false);
    layout->addWidget(notes_);
    return report_;
}

QWidget* MigrationSheet::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    leftButton_ = new QPushButton(footer);
    leftButton_->setObjectName(QStringLiteral("leftButton"));
    row->addWidget(leftButton_);
    row->addStretch(1);
    close_ = new QPushButton(footer);
    close_->setObjectName(QStringLiteral("closeButton"));
    row->addWidget(close_);
    start_ = new ProminentButton(QString(), footer);
    start_->setObjectName(QStringLiteral("startButton"));
    start_->setText(QStringLiteral("Übernahme starten"));
    row->addWidget(start_);
    // Return closes the sheet whatever has the focus, never starts a run.
    for (QPushButton* button : {leftButton_, start_, chooseApp_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    close_->setAutoDefault(false);
    close_->setDefault(true);
    return footer;
}

void MigrationSheet::refresh() {
    const State current = state();
    const bool chosen = appChosen(state_);
    introduction_->setVisible(current == State::introduction);
    active_->setVisible(current == State::running);
    error_->setVisible(current == State::failed);
    report_->setVisible(current == State::finishedWithDocuments ||
                        current == State::finishedWithoutDocuments);
    switch (current) {
        case State::introduction:
            refreshIntroduction(chosen);
            break;
        case State::running:
            refreshActive();
            break;
        case State::failed:
            errorMessage_->setText(*state_.migrationError());
            break;
        case State::finishedWithDocuments:
        case State::finishedWithoutDocuments:
            refreshReport(*state_.migrationReport());
            break;
    }
    refreshFooter(current, chosen);
    fitHeight();
}

void MigrationSheet::refreshIntroduction(bool chosen) {
    sourceTitle_->setText(chosen ? QStringLiteral("Bisherige App ist ausgewählt")
                                 : QStringLiteral("Bisherige App auswählen"));
    sourceSubtitle_->setText(chosen ? QStringLiteral("Sie können die Auswahl jederzeit ändern.")
                                    : QStringLiteral("Wählen Sie die App, aus der die Daten stammen."));
    chooseApp_->setText(chosen ? QStringLiteral("Ändern …") : QStringLiteral("App wählen …"));
    chooseFirst_->setVisible(!chosen);
}

void MigrationSheet::refreshActive() {
    const std::optional<double> fraction = state_.migrationProgress();
    progressRows_->setVisible(fraction.has_value());
    spinnerRow_->setVisible(!fraction.has_value());
    if (fraction) {
        progress_->setValue(int(std::lround(*fraction * progressSteps)));
        progressStatus_->setText(state_.migrationStatus());
        counter_->setText(QString::number(state_.migrationCompleted()) + QStringLiteral(" / ") +
                          QString::number(state_.migrationTotal()));
    } else {
        spinnerStatus_->setText(state_.migrationStatus());
    }
}

void MigrationSheet::refreshReport(const MigrationReport& report) {
    reportCancelled_->setVisible(report.cancelled);
    reportCompleted_->setVisible(!report.cancelled);
    summary_->setText(report.summary());
    duration_->setText(durationText(report.duration));
    notesToggle_->setVisible(!report.errors.isEmpty());
    notesToggle_->setText(QStringLiteral("Hinweise (") + QString::number(report.errors.size()) +
                          QStringLiteral(")"));
    notes_->setLines(report.errors);
    notesToggle_->setArrowType(notesUnfolded_ ? Qt::DownArrow : Qt::RightArrow);
    notes_->setVisible(notesUnfolded_ && !report.errors.isEmpty());
}

void MigrationSheet::unfoldNotes(bool unfolded) {
    notesUnfolded_ = unfolded;
    refresh();
}

void MigrationSheet::refreshFooter(State current, bool chosen) {
    // The footer asks for the report before the error; the model never holds both.
    const auto& report = state_.migrationReport();
    if (state_.migrationActive()) {
        leftButton_->setText(QStringLiteral("Abbrechen"));
        leftButton_->setEnabled(true);
    } else if (report && !report->importedIDs.empty()) {
        leftButton_->setText(QStringLiteral("Übernahme rückgängig"));
        leftButton_->setEnabled(true);
    } else if (report || state_.migrationError()) {
        leftButton_->setText(QStringLiteral("Erneut versuchen"));
        leftButton_->setEnabled(chosen);
    }
    leftButton_->setVisible(current != State::introduction);
    close_->setText(state_.migrationActive() ? QStringLiteral("Schließen") : QStringLiteral("Fertig"));
    start_->setVisible(current == State::introduction);
    start_->setEnabled(chosen);
}

void MigrationSheet::pressLeftButton() {
    const auto& report = state_.migrationReport();
    if (state_.migrationActive())
        cancel();
    else if (report && !report->importedIDs.empty())
        state_.undoLastMigration();
    else if (report || state_.migrationError())
        state_.startLegacyImport();
}

void MigrationSheet::cancel() {
    if (const CancellationFlagPtr& flag = state_.migrationFlag()) flag->cancel();
    state_.setMigrationStatus(QStringLiteral("Wird abgebrochen …"));
}

void MigrationSheet::fitHeight() {
    QLayout* column = layout();
    column->invalidate();
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(sheetWidth)
                                                   : column->totalSizeHint().height();
    const int fitted = std::max(height, column->totalMinimumSize().height());
    if (minimumHeight() != fitted || maximumHeight() != fitted) setFixedHeight(fitted);
}

MigrationSheetPresenter::MigrationSheetPresenter(AppState& state, QWidget* window)
    : QObject(window), state_(state), window_(window) {
    connect(&state_, &AppState::showMigrationSheetChanged, this, &MigrationSheetPresenter::follow);
    follow();
}

void MigrationSheetPresenter::follow() {
    if (!state_.showMigrationSheet()) {
        if (sheet_) sheet_->close();
        return;
    }
    if (sheet_) return;
    sheet_ = new MigrationSheet(state_, window_);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet_, &QDialog::finished, this, [this] { state_.setShowMigrationSheet(false); });
    sheet_->open();
}

}  // namespace tessora
