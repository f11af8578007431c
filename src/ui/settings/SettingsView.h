#pragma once

#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <vector>

#include "model/AppState.h"
#include "ui/settings/AboutSettingsView.h"
#include "ui/settings/DuplicateSheet.h"
#include "ui/settings/GeneralSettingsView.h"

// The settings window: the six settings tabs in a fixed order, 780 pixels wide and as high as its screen
// allows (SettingsLayout), titled "Einstellungen" whatever else tries to name it, moved inside the
// screen's visible area when it is shown, showing the model's error messages as its alert, one at a
// time, while it is shown, the progress and the toasts of the model's runs over its bottom edge, as the
// library window does, and the duplicate sheet over itself while the model's showDuplicates is true
// (closing the sheet sets it back to false). GUI thread only.

namespace tessora {

class StatusOverlay;

// The tabs, in the window's order.
enum class SettingsTab { general, classification, ocr, migration, backup, about };

struct SettingsTabInfo {
    SettingsTab tab;
    QString label;
    QString symbol;  // a symbol name (Symbols.h)
};

// Each tab with its label and symbol, in the window's order.
const std::vector<SettingsTabInfo>& settingsTabs();

class SettingsView : public QWidget {
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Einstellungen");

    // The model must outlive the window. The info tab's actions: an empty `openLicenses` shows the
    // licences window, an empty `revealLibraryFolder` shows the folder in the file manager through the
    // model's panels; `openHelp` is the entry's (the help window lies beyond this layer), as is
    // `makeUpdateSection` (GeneralSettingsView).
    SettingsView(AppState& state, AboutActions about, UpdateSectionMaker makeUpdateSection = {},
                 QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    // The tab's content.
    QWidget* page(SettingsTab tab) const;
    // The duplicate sheet while it is shown.
    DuplicateSheet* duplicateSheet() const { return duplicateSheet_; }
    // The progress and the toasts of the model's runs over the window's bottom edge.
    StatusOverlay* overlay() const { return overlay_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The content of one tab; a tab whose view does not exist yet is an empty page.
    QWidget* makePage(SettingsTab tab);
    // The size for the current screen.
    void applySize();
    // Moves the window inside its screen's visible area when it lies partly outside.
    void keepOnScreen();
    // Presents the duplicate sheet while the window is shown and the model asks for it; closes it when
    // the model no longer does.
    void followDuplicateSheet();

    AppState& state_;
    AboutActions about_;
    UpdateSectionMaker makeUpdateSection_;
    QTabWidget* tabs_ = nullptr;
    QPointer<DuplicateSheet> duplicateSheet_;
    StatusOverlay* overlay_ = nullptr;
};

// Shows the one settings window: made on first use, brought to the front when it is open already; Esc
// and Strg+W close it (closeWithKeys), and a closed window is deleted. `about` and `makeUpdateSection` as for SettingsView.
SettingsView* showSettingsWindow(AppState& state, AboutActions about,
                                 UpdateSectionMaker makeUpdateSection = {});

}  // namespace tessora
