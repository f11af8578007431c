#pragma once

#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>

#include "app/TessoraCommands.h"
#include "app/UpdaterModel.h"
#include "model/AppState.h"
#include "ui/window/WindowParts.h"

// The application entry: the one place that knows every window. It makes the one model for the whole
// run, the main window with its menu bar, and hands the windows of the other layers to those that open
// them: the detail column, the setup view and the sheets to the library window, the help, licences and
// settings windows to the menus, the toolbar and the settings window. GUI thread only.

namespace tessora {

class ContentView;

// The parts of the library window made here.
WindowParts libraryWindowParts();
// The windows the menus open, for the model and the update model (the settings window's update section).
WindowOpeners windowOpeners(AppState& state, UpdaterModel& updater);
// Makes the library window present its sheets: the new group, the group picker and the migration, each
// while its Boolean of the model is true.
void presentLibrarySheets(AppState& state, QWidget& window);

// The main window: the content view (setup view or library window) under the menu bar, titled
// "tessora". Each time it is shown it starts the update check's updater, which happens once per run at
// most and never without an update configuration. Closing it ends the program as "Beenden" does, with
// every other window of the application. While it exists, no click or turn of the wheel that was not meant
// for it changes a field's value in any window (FieldValueGuard). The model and the update model must
// outlive it.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1340, 880};

    MainWindow(AppState& state, UpdaterModel& updater, QWidget* parent = nullptr);

    ContentView* content() const { return content_; }
    TessoraCommands* commands() const { return commands_; }

    // Shows the window at its default size in the middle of the primary screen's available area, never
    // larger than that area (the least size shrinks to fit a smaller screen).
    void showCentred();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    UpdaterModel& updater_;
    ContentView* content_ = nullptr;
    TessoraCommands* commands_ = nullptr;
};

// Something that runs beside the windows for the whole run (a program built from this library may drive
// the windows, as the end-to-end tests do): made once the main window exists, started once it shows, and
// destroyed before the windows are.
class RunCompanion {
public:
    virtual ~RunCompanion() = default;
    virtual void start() = 0;
};
// Makes the companion of one run; null ends the run before the window shows, with exit code 2.
using CompanionFactory = std::function<std::unique_ptr<RunCompanion>(MainWindow&, AppState&)>;

// The whole run of the process: the application object, the hand-over to an instance that runs
// already, the model and its start, the windows, the event loop and the end. Its exit code.
int runApplication(int argc, char** argv, const CompanionFactory& makeCompanion = {});

}  // namespace tessora
