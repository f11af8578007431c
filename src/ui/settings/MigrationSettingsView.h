#pragma once

#include <QPushButton>

#include "model/AppState.h"
#include "ui/settings/SettingsForm.h"

// The settings window's tab "Datenübernahme": the choice of the previously used application (whether
// one is chosen, never its path or name), the direct take-over with the button that opens the
// migration sheet, the summary and notes of the last take-over while the model holds its report, and
// the folder import as the alternative. Each button calls one model operation; the tab follows the
// chosen application and the report as they change. GUI thread only.

namespace tessora {

class MigrationNotes;

class MigrationSettingsView : public SettingsForm {
    Q_OBJECT

public:
    // The model must outlive the tab.
    explicit MigrationSettingsView(AppState& state, QWidget* parent = nullptr);

private:
    void refresh();

    AppState& state_;
    TextLabel* sourceState_ = nullptr;
    QPushButton* chooseApp_ = nullptr;
    QPushButton* prepare_ = nullptr;
    SettingsSection* lastReport_ = nullptr;
    TextLabel* summary_ = nullptr;
    MigrationNotes* notes_ = nullptr;
};

}  // namespace tessora
