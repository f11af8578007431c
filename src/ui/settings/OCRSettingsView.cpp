/*
 * Lays out four sections of controls and keeps them in step with two sources. User input goes
 * straight to the settings or the model, and their change signals lead back to refresh() for the
 * settings and to showQueue() for the count and the running queue. Both functions read the present
 * values afresh instead of taking them from the signal, so they may be called at any time and in
 * any order once the controls exist. The language entries are fixed when the tab is built.
 */
#include "ui/settings/OCRSettingsView.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <algorithm>

#include "ocr/SearchablePDF.h"
#include "ocr/VisionOCR.h"
#include "ui/window/BusyIndicator.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

using Tone = TextLabel::Tone;

constexpr qreal busySize = 16;

// The note under "Qualität": how pages are read, from the OCR's own resolutions.
QString qualityNote() {
    // The first arg() fills %1 and the second %2, so the order of the two calls must match the
    // sentence: the least image resolution first, then the drawing resolution.
    return QStringLiteral(
               "Tesseract, vollständig auf dem Rechner. Eine Seite, die nur ein gescanntes Bild "
               "zeigt, wird in der Auflösung des Bildes gelesen, wenn sie mindestens %1 dpi "
               "beträgt; jede andere Seite mit %2 dpi. Gedruckter Text wird sehr zuverlässig "
               "erkannt; Handschrift und sehr kleine Schrift sind schwieriger.")
        .arg(SearchablePDF::leastImageResolution)
        .arg(SearchablePDF::drawingResolution);
}

}  // namespace

const std::vector<OCRSettingsView::Language>& OCRSettingsView::languages() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The order here is the order in the picker.
    static const std::vector<Language> all = {
        {QStringLiteral("Deutsch + Englisch"), QStringLiteral("de-en")},
        {QStringLiteral("Nur Deutsch"), QStringLiteral("de")},
        {QStringLiteral("Nur Englisch"), QStringLiteral("en")},
    };
    return all;
}

std::vector<OCRSettingsView::Language> OCRSettingsView::offeredLanguages(const QStringList& installed) {
    std::vector<Language> offered;
    for (const Language& language : languages()) {
        const QStringList codes = AppSettings::ocrLanguageCodes(language.setting);
        // One missing code drops the entry: with only "de-DE" installed, an entry needing "de-DE"
        // and "en-US" goes, while one needing "de-DE" alone stays. The codes must match exactly as
        // strings.
        if (std::all_of(codes.cbegin(), codes.cend(),
                        [&](const QString& code) { return installed.contains(code); }))
            offered.push_back(language);
    }
    // Falling back to the full list means that the picker always has entries.
    return offered.empty() ? languages() : offered;
}

// Asks the recogniser for its languages and leaves the rest to the other constructor, which takes
// the list as given.
OCRSettingsView::OCRSettingsView(AppState& state, AppSettings& settings, QWidget* parent)
    : OCRSettingsView(state, settings, VisionOCR::supportedLanguages(), parent) {}

OCRSettingsView::OCRSettingsView(AppState& state, AppSettings& settings, const QStringList& installed,
                                 QWidget* parent)
    : SettingsForm(parent), state_(state), settings_(settings) {
    SettingsSection* automatic = addSection(QStringLiteral("Automatisch"));
    autoOCR_ =
        settingsToggle(QStringLiteral("Scans beim Import automatisch OCR-en"), "autoOCREnabled", automatic);
    automatic->form()->addRow(autoOCR_);
    onLaunch_ = settingsToggle(QStringLiteral("Beim Start nach Scans ohne Textebene suchen"), "ocrOnLaunch",
                               automatic);
    automatic->form()->addRow(onLaunch_);
    automatic->addNote(
        QStringLiteral("Erkannt werden PDFs mit fehlender oder sehr dünner Textebene. Bereits durchsuchbare "
                       "PDFs bleiben unverändert."));

    SettingsSection* language = addSection(QStringLiteral("Sprache"));
    language_ = new QComboBox(language);
    language_->setObjectName(QStringLiteral("ocrLanguages"));
    // The stored value travels as item data: refresh() searches for it and the activated handler
    // reads it back, so the titles can change without touching what is saved.
    for (const Language& entry : offeredLanguages(installed)) language_->addItem(entry.title, entry.setting);
    auto* languageTitle =
        new TextLabel(QStringLiteral("Erkennungssprache"), TextStyle::body(), Tone::primary, language);
    languageTitle->setBuddy(language_);
    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(language_);
    languageRow->addStretch(1);
    language->form()->addRow(languageTitle, languageRow);

    SettingsSection* originals = addSection(QStringLiteral("Originale"));
    keepOriginal_ =
        settingsToggle(QStringLiteral("Original nach OCR aufbewahren"), "keepOCROriginal", originals);
    originals->form()->addRow(keepOriginal_);
    originals->addNote(
        QStringLiteral("Das Original wird als „original-<Dateiname>“ neben der durchsuchbaren Fassung "
                       "gespeichert. Ohne diese Option wird die Datei ersetzt."));

    SettingsSection* quality = addSection(QStringLiteral("Qualität"));
    candidates_ = quality->addFigure(QStringLiteral("Scans ohne Textebene"), "ocrCandidates");
    auto* queueRow = new QHBoxLayout;
    enqueueAll_ = settingsButton(QStringLiteral("Alle Scans jetzt OCR-en"), "enqueueAllScans", quality);
    running_ = new BusyIndicator(busySize, quality);
    running_->setObjectName(QStringLiteral("ocrRunning"));
    runningText_ =
        new TextLabel(QStringLiteral("OCR läuft …"), TextStyle::caption(), Tone::secondary, quality);
    runningText_->setObjectName(QStringLiteral("ocrRunningText"));
    queueRow->addWidget(enqueueAll_);
    queueRow->addWidget(running_);
    queueRow->addWidget(runningText_);
    queueRow->addStretch(1);
    quality->form()->addRow(queueRow);
    quality->addNote(qualityNote());

    connect(autoOCR_, &QCheckBox::toggled, &settings_, &AppSettings::setAutoOCREnabled);
    connect(onLaunch_, &QCheckBox::toggled, &settings_, &AppSettings::setOcrOnLaunch);
    connect(keepOriginal_, &QCheckBox::toggled, &settings_, &AppSettings::setKeepOCROriginal);
    // activated reports only a choice made by the user, not setCurrentIndex(), so refresh() cannot
    // write a value back through this connection.
    connect(language_, &QComboBox::activated, &settings_,
            [this](int index) { settings_.setOcrLanguageSetting(language_->itemData(index).toString()); });
    connect(enqueueAll_, &QPushButton::clicked, &state_, &AppState::enqueueAllScans);
    // The four signals take no arguments and so share one pointer type, which lets one loop
    // connect them. A change to one setting refreshes all four controls.
    for (void (AppSettings::*changed)() :
         {&AppSettings::autoOCREnabledChanged, &AppSettings::ocrOnLaunchChanged,
          &AppSettings::ocrLanguageSettingChanged, &AppSettings::keepOCROriginalChanged})
        connect(&settings_, changed, this, &OCRSettingsView::refresh);
    connect(&state_, &AppState::ocrCandidateCountChanged, this, &OCRSettingsView::showQueue);
    connect(&state_, &AppState::ocrStateChanged, this, &OCRSettingsView::showQueue);
    // The signals tell only of later changes, so the first values are fetched here, after all
    // controls have been created.
    refresh();
    showQueue();
}

void OCRSettingsView::refresh() {
    showChecked(*autoOCR_, settings_.autoOCREnabled());
    showChecked(*onLaunch_, settings_.ocrOnLaunch());
    showChecked(*keepOriginal_, settings_.keepOCROriginal());
    const QSignalBlocker quiet(language_);
    // findData() gives -1 for a value without an entry, and index -1 clears the choice. If "en" is
    // stored and only "Nur Deutsch" is offered, the picker is blank and "en" stays stored until
    // the user picks something.
    language_->setCurrentIndex(language_->findData(settings_.ocrLanguageSetting()));
}

void OCRSettingsView::showQueue() {
    // The OCR state holds a value just while the queue runs; its content is not needed here.
    const bool running = state_.ocrState().has_value();
    candidates_->setText(QString::number(state_.ocrCandidateCount()));
    // With 3 candidates and no run the button is enabled; with 3 during a run, or with 0, it is
    // disabled.
    enqueueAll_->setEnabled(state_.ocrCandidateCount() > 0 && !running);
    running_->setVisible(running);
    runningText_->setVisible(running);
}

}  // namespace tessora
