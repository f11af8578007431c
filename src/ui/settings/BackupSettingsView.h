#pragma once

#include "model/AppState.h"
#include "ui/settings/SettingsForm.h"

// The settings window's tab "Sicherung": the commands that protect and move a whole library (create a
// backup, restore one, check the integrity of the library's database, export the library into plain
// folders) and the note on complete backups. Creating, restoring and exporting are the model's
// operations; the integrity check is checkLibraryIntegrity (model/IntegrityCheck.h), which reports in
// the library window's overlay ("Integritätsprüfung: ok") or in errorMessage. Its content never
// changes, and no button is ever disabled. GUI thread only.

namespace tessora {

class BackupSettingsView : public SettingsForm {
    Q_OBJECT

public:
    // The model must outlive the tab.
    explicit BackupSettingsView(AppState& state, QWidget* parent = nullptr);
};

}  // namespace tessora
