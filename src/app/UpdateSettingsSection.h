#pragma once

#include <QCheckBox>
#include <QPushButton>

#include "app/UpdaterModel.h"
#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/SettingsForm.h"

namespace tessora {

// The settings section "Aktualisierung": the automatic-check preference, the note on what a check sends,
// and "Jetzt suchen" (usable while a check can start) followed by the time of the last check once
// there has been one. It follows the update model; a check's result reaches the user through the
// model's checkFinished, not here. Made only for an update model with a controller: without one there
// is no update check and no section. GUI thread only.
class UpdateSettingsSection : public SettingsSection {
    Q_OBJECT

public:
    // What the settings window makes the section with: empty for a model without a controller.
    static UpdateSectionMaker maker(UpdaterModel& updater);

    // The model must have a controller and outlive the section.
    explicit UpdateSettingsSection(UpdaterModel& updater, QWidget* parent = nullptr);

private:
    void refresh();

    UpdaterModel& updater_;
    QCheckBox* automatic_ = nullptr;
    QPushButton* checkNow_ = nullptr;
    TextLabel* lastCheck_ = nullptr;
};

}  // namespace tessora
