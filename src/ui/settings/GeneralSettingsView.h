#pragma once

#include <QCheckBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSlider>
#include <functional>

#include "model/AppState.h"
#include "storage/AppSettings.h"
#include "ui/settings/SettingsForm.h"

// The settings window's tab "Allgemein": where the library lives (shown, opened in the file manager,
// another library opened), the import folder with its two settings, a scan of it and the time of the
// last import, the settings of automatic filing, and the update section when there is an update check.
// Every control writes its setting at once; the tab follows the settings when they change elsewhere.
// No control is ever disabled. GUI thread only.

namespace tessora {

class PathField;

// Makes the section "Aktualisierung" that the tab ends with. The update check lies beyond this layer, so
// whoever builds the settings window (the application entry) hands it in, and only when there is an
// update check: left empty, the tab has no such section.
using UpdateSectionMaker = std::function<SettingsSection*()>;

class GeneralSettingsView : public SettingsForm {
    Q_OBJECT

public:
    // The model and its settings must outlive the tab.
    GeneralSettingsView(AppState& state, AppSettings& settings,
                        const UpdateSectionMaker& makeUpdateSection = {}, QWidget* parent = nullptr);

    // The folder in use for this run: the one of this run only when set, else the saved one.
    QString libraryFolderInUse() const;

private:
    // A slider over whole percents of a fraction setting, from `least` to `most` percent, with its
    // value text; the row's label is `title`, the slider's accessible name `spokenName`.
    struct PercentSlider {
        QSlider* slider = nullptr;
        TextLabel* value = nullptr;
    };
    PercentSlider addPercentRow(SettingsSection& section, const QString& title, const QString& spokenName,
                                int least, int most, const char* name);
    void showPercent(const PercentSlider& row, double fraction);
    void refresh();

    AppState& state_;
    AppSettings& settings_;
    PathField* libraryPath_ = nullptr;
    PathField* importPath_ = nullptr;
    QCheckBox* autoImport_ = nullptr;
    QCheckBox* trashOriginals_ = nullptr;
    TextLabel* lastImport_ = nullptr;
    QCheckBox* autoFile_ = nullptr;
    PercentSlider threshold_;
    QCheckBox* clearWinner_ = nullptr;
    PercentSlider margin_;
    QFormLayout* filingForm_ = nullptr;
};

}  // namespace tessora
