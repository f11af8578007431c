/*
 * Lays out the general settings in sections and ties their controls to the settings object in both
 * directions. A user's change goes straight to a setter, with no separate step to apply it; a
 * change signal of the settings leads to refresh(), which shows the values anew. The percent
 * sliders work in whole percents while the settings hold fractions, so values are converted on
 * each way. Buttons hand their work to the application state.
 */
#include "ui/settings/GeneralSettingsView.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "storage/Formatting.h"
#include "ui/settings/PathField.h"
#include "ui/settings/SymbolLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

using Tone = TextLabel::Tone;

// The value text keeps at least this width, so the slider does not move while its value changes.
constexpr int percentWidth = 46;

// A folder's row: its symbol, a caption over its path, and the buttons after them.
QHBoxLayout* folderRow(const QString& symbol, const QString& caption, PathField* path,
                       std::initializer_list<QPushButton*> buttons) {
    // The path field must already have its parent, since the row's other widgets are created under
    // the same one; the layout itself gets its owner when it is added to the form.
    QWidget* parent = path->parentWidget();
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new SymbolLabel(symbol, {}, TextStyle::body(), SymbolLabel::Tone::secondary, parent));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new TextLabel(caption, TextStyle::caption2(), Tone::secondary, parent));
    texts->addWidget(path);
    // The stretch gives spare width to the texts, so the buttons keep their size at the end of the
    // row.
    row->addLayout(texts, 1);
    for (QPushButton* button : buttons) row->addWidget(button);
    return row;
}

// The setting's value on the slider's scale of whole percents.
int percentOf(double fraction) { return int(std::lround(fraction * 100)); }

}  // namespace

// The order matters: controls are built first, then connected, then filled by refresh(). Setting a
// slider's range can already move its value, from 0 to 30 for the threshold; because no setter is
// connected at that point, this does not overwrite the stored setting.
GeneralSettingsView::GeneralSettingsView(AppState& state, AppSettings& settings,
                                         const UpdateSectionMaker& makeUpdateSection, QWidget* parent)
    : SettingsForm(parent), state_(state), settings_(settings) {
    SettingsSection* library = addSection(QStringLiteral("Bibliothek"));
    libraryPath_ = new PathField(TextStyle::body(), library);
    libraryPath_->setObjectName(QStringLiteral("libraryPath"));
    auto* revealLibrary =
        settingsButton(QStringLiteral("Im Dateimanager zeigen"), "revealLibraryFolder", library);
    auto* otherLibrary =
        settingsButton(QStringLiteral("Andere Bibliothek öffnen …"), "chooseAnotherLibrary", library);
    library->form()->addRow(folderRow(QStringLiteral("folder"), QStringLiteral("Speicherort"), libraryPath_,
                                      {revealLibrary, otherLibrary}));
    library->addNote(
        QStringLiteral("Datenbank, Dateien und Importordner liegen gemeinsam in diesem Ordner. Zum "
                       "Verschieben den Ordner im Dateimanager kopieren und hier öffnen."));

    SettingsSection* import = addSection(QStringLiteral("Import"));
    importPath_ = new PathField(TextStyle::body(), import);
    importPath_->setObjectName(QStringLiteral("importPath"));
    auto* revealImport =
        settingsButton(QStringLiteral("Im Dateimanager zeigen"), "revealImportFolder", import);
    import->form()->addRow(folderRow(QStringLiteral("tray.and.arrow.down"), QStringLiteral("Importordner"),
                                     importPath_, {revealImport}));
    autoImport_ = settingsToggle(QStringLiteral("Beim Start automatisch nach neuen Dateien suchen"),
                                 "autoImportOnLaunch", import);
    import->form()->addRow(autoImport_);
    trashOriginals_ = settingsToggle(QStringLiteral("Originale nach dem Import in den Papierkorb"),
                                     "trashOriginalsAfterImport", import);
    import->form()->addRow(trashOriginals_);
    auto* scanRow = new QHBoxLayout;
    auto* scan = settingsButton(QStringLiteral("Importordner jetzt prüfen"), "scanImportFolder", import);
    scanRow->addWidget(scan);
    scanRow->addStretch(1);
    // Starts without text; refresh() fills it and hides it as long as no import time is stored.
    lastImport_ = new TextLabel({}, TextStyle::caption(), Tone::secondary, import);
    lastImport_->setObjectName(QStringLiteral("lastImport"));
    scanRow->addWidget(lastImport_);
    import->form()->addRow(scanRow);

    SettingsSection* filing = addSection(QStringLiteral("Automatische Ablage"));
    // Kept because refresh() later shows and hides one row of this form.
    filingForm_ = filing->form();
    autoFile_ =
        settingsToggle(QStringLiteral("Sichere Vorschläge automatisch ablegen"), "autoFileEnabled", filing);
    filingForm_->addRow(autoFile_);
    threshold_ =
        addPercentRow(*filing, QStringLiteral("Schwellwert"),
                      QStringLiteral("Schwellwert für automatische Ablage"), 30, 95, "autoFileThreshold");
    clearWinner_ =
        settingsToggle(QStringLiteral("Nur bei eindeutigem Ergebnis"), "requireClearWinner", filing);
    filingForm_->addRow(clearWinner_);
    // This row depends on the toggle above it: refresh() shows it only while a clear winner is
    // required.
    margin_ =
        addPercentRow(*filing, QStringLiteral("Mindestabstand"),
                      QStringLiteral("Mindestabstand zum zweitbesten Vorschlag"), 1, 30, "autoFileMargin");
    filing->addNote(
        QStringLiteral("Unsichere Dokumente bleiben im Posteingang und werden als Vorschlag angezeigt. "
                       "Jede manuelle Ablage verbessert das Modell."));

    // The maker is optional; without one the form ends with the filing section.
    if (makeUpdateSection) addSection(makeUpdateSection());

    connect(revealLibrary, &QPushButton::clicked, this, [this] {
        const QString folder = libraryFolderInUse();
        // An empty path opens nothing, here and for the import folder below.
        if (!folder.isEmpty()) state_.panels().openWithDefaultApplication(folder);
    });
    connect(otherLibrary, &QPushButton::clicked, &state_, [this] { state_.chooseAnotherLibrary(); });
    connect(revealImport, &QPushButton::clicked, this, [this] {
        const QString folder = settings_.importFolderPath();
        if (!folder.isEmpty()) state_.panels().openWithDefaultApplication(folder);
    });
    connect(scan, &QPushButton::clicked, &state_, [this] { state_.scanImportFolder(false); });
    // The toggles' signals carry the new state, which is just what the setters take, so they are
    // connected directly; the sliders below need a conversion in between.
    connect(autoImport_, &QCheckBox::toggled, &settings_, &AppSettings::setAutoImportOnLaunch);
    connect(trashOriginals_, &QCheckBox::toggled, &settings_, &AppSettings::setTrashOriginalsAfterImport);
    connect(autoFile_, &QCheckBox::toggled, &settings_, &AppSettings::setAutoFileEnabled);
    connect(clearWinner_, &QCheckBox::toggled, &settings_, &AppSettings::setRequireClearWinner);
    connect(threshold_.slider, &QSlider::valueChanged, &settings_,
            [this](int percent) { settings_.setAutoFileThreshold(percent / 100.0); });
    connect(margin_.slider, &QSlider::valueChanged, &settings_,
            [this](int percent) { settings_.setAutoFileMargin(percent / 100.0); });

    // One handler serves all of these signals and reads every value again, so a new setting shown
    // on this page needs its signal in this list. The import path has none here; it is read again
    // whenever one of the others fires, such as that of the library's path.
    for (void (AppSettings::*changed)() :
         {&AppSettings::libraryRootPathChanged, &AppSettings::autoImportOnLaunchChanged,
          &AppSettings::trashOriginalsAfterImportChanged, &AppSettings::lastImportAtChanged,
          &AppSettings::autoFileEnabledChanged, &AppSettings::autoFileThresholdChanged,
          &AppSettings::requireClearWinnerChanged, &AppSettings::autoFileMarginChanged})
        connect(&settings_, changed, this, &GeneralSettingsView::refresh);
    refresh();
}

// The runtime path wins when there is one, and only without it does the stored path count. The
// reveal button opens this folder, while the path field shows the stored one.
QString GeneralSettingsView::libraryFolderInUse() const {
    return settings_.runtimeLibraryRootPath().value_or(settings_.libraryRootPath());
}

// Returns the slider and its value label for the caller to keep; connecting the slider and filling
// both is left to the constructor and refresh(). The range is in whole percents, both ends
// included.
GeneralSettingsView::PercentSlider GeneralSettingsView::addPercentRow(SettingsSection& section,
                                                                      const QString& title,
                                                                      const QString& spokenName, int least,
                                                                      int most, const char* name) {
    // The title goes into the form's label column, so that the two sliders line up.
    auto* row = new QWidget(&section);
    // The object names are built from one stem: autoFileThreshold is the slider,
    // autoFileThresholdRow the row and autoFileThresholdValue the text.
    row->setObjectName(QString::fromLatin1(name) + QStringLiteral("Row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    PercentSlider result;
    result.slider = new QSlider(Qt::Horizontal, row);
    result.slider->setObjectName(QString::fromLatin1(name));
    result.slider->setRange(least, most);
    result.slider->setSingleStep(1);
    result.slider->setPageStep(5);
    result.slider->setAccessibleName(spokenName);
    // The slider thereby stays a child of the row widget, which refresh() relies on to find the
    // row from the slider.
    layout->addWidget(result.slider, 1);
    const QFont digits = TextStyle::monospaced(TextStyle::body());
    result.value = new TextLabel({}, digits, Tone::primary, row);
    result.value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    result.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The text for the fraction 1 is measured, as it has more digits than any value the two
    // sliders can reach. A large font can make it wider than the constant, and the greater of the
    // two applies.
    result.value->setFixedWidth(
        std::max(percentWidth, QFontMetrics(digits).horizontalAdvance(Formatting::percent(1))));
    layout->addWidget(result.value);
    section.form()->addRow(new TextLabel(title, TextStyle::body(), Tone::primary, &section), row);
    return result;
}

void GeneralSettingsView::showPercent(const PercentSlider& row, double fraction) {
    {
        // Without the blocker, setValue() would send the rounded and clamped percent back to the
        // settings. A stored 0.724 puts the slider at 72, and merely showing it would then change
        // the setting to 0.72. The slider still moves while its signals are blocked.
        const QSignalBlocker quiet(row.slider);
        // Rounding matters because 0.29 * 100 comes out just below 29 in floating point; cutting
        // it off would put the slider at 28.
        row.slider->setValue(percentOf(fraction));
    }
    // Formatted from the fraction itself, not from the slider, whose position is limited to its
    // range.
    row.value->setText(Formatting::percent(fraction));
    row.slider->setAccessibleDescription(Formatting::spokenPercent(fraction));
}

// Can be called at any time and in any state, since it only reads the settings and sets what the
// controls show. It does not track which setting changed.
void GeneralSettingsView::refresh() {
    libraryPath_->setPath(settings_.libraryRootPath());
    importPath_->setPath(settings_.importFolderPath());
    const std::pair<QCheckBox*, bool> toggles[] = {
        {autoImport_, settings_.autoImportOnLaunch()},
        {trashOriginals_, settings_.trashOriginalsAfterImport()},
        {autoFile_, settings_.autoFileEnabled()},
        {clearWinner_, settings_.requireClearWinner()},
    };
    for (const auto& [box, on] : toggles) showChecked(*box, on);
    const std::optional<double> lastImport = settings_.lastImportAt();
    lastImport_->setText(lastImport ? QStringLiteral("Letzter Import: ") + Formatting::dateTime(*lastImport)
                                    : QString());
    lastImport_->setVisible(lastImport.has_value());
    showPercent(threshold_, settings_.autoFileThreshold());
    showPercent(margin_, settings_.autoFileMargin());
    // The form finds the row by its field widget, the slider's parent, and hides the title in the
    // label column with it. Hiding the slider alone would leave the title and the percent text
    // standing.
    filingForm_->setRowVisible(margin_.slider->parentWidget(), settings_.requireClearWinner());
}

}  // namespace tessora
