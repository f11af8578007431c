#pragma once

#include <QWidget>
#include <functional>
#include <optional>

// The settings window's "Info" tab: the application's icon, name, version line, description and
// copyright, the buttons that open the help and show the library folder in the file manager, the beta
// note, the link to the licences window and the note that the data stays on this computer. It changes
// no data and needs no application model. GUI thread only.

namespace tessora {

// What the tab's buttons do. The help window and the file manager lie beyond this layer, so whoever
// builds the settings window (the application entry) hands them in: `openHelp` shows the help window
// (showHelpWindow), `openLicenses` the licences window (showLicensesWindow), `revealLibraryFolder` opens
// the file manager with the given folder selected. An action left empty does nothing.
struct AboutActions {
    std::function<void()> openHelp;
    std::function<void()> openLicenses;
    std::function<void(const QString& folder)> revealLibraryFolder;
};

class AboutSettingsView : public QWidget {
    Q_OBJECT

public:
    // `openLibraryFolder` gives the root folder of the open library, absent while none is open; it is
    // asked at each click on the folder button. The texts of the version information are read once, here.
    AboutSettingsView(std::function<std::optional<QString>()> openLibraryFolder, AboutActions actions,
                      QWidget* parent = nullptr);

    // The folder "Bibliothek im Dateimanager zeigen" shows: the open library's root folder; absent while
    // no library is open (during the setup, or while another library is being opened), and the button
    // then does nothing and says nothing.
    std::optional<QString> libraryFolder() const;

private:
    void revealLibraryFolder() const;

    std::function<std::optional<QString>()> openLibraryFolder_;
    AboutActions actions_;
};

}  // namespace tessora
