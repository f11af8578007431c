#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/main/Entry.h"
#include "model/AppState.h"

class QWidget;

namespace tessora {

class LibraryWindow;
class MainWindow;

// Scripted runs of the real application, for its end-to-end tests and its benchmarks: the scenario
// program (ScenarioMain.cpp) is the program with one of them, chosen with
// --test-scenario=<name>[:<argument>]. A scenario drives the windows as a user would (keys, clicks and
// drops through QTest and posted events), reports its steps as lines on standard output and ends the
// application: by Strg+Q once every step happened (unless it leaves the end to the one who started
// it), or with exit code 3 and a line on standard error when a step did not happen within its time. The scenarios themselves are in ScriptedScenarios.h.
// GUI thread only.
class ScriptedScenario : public QObject, public RunCompanion {
    Q_OBJECT

public:
    static inline const QString optionName = QStringLiteral("test-scenario");
    // How long each step may take.
    static constexpr int stepLimitMs = 60000;

    using Ready = std::function<bool()>;
    using Act = std::function<void()>;

    // The scenario of the option's value; null (with a line on standard error) for an unknown name or an
    // argument that does not suit it.
    static std::unique_ptr<ScriptedScenario> make(const QString& value, MainWindow& window, AppState& state);

    // Runs the steps from the event loop on.
    void start() override;

    // For the scenarios. A step waits until `ready` holds (polled every 50 ms, failing the run once it
    // has not held within stepLimitMs), then runs `act` once; the steps run in the order added.
    void addStep(const QString& name, Ready ready, Act act);
    MainWindow& window() const { return window_; }
    AppState& state() const { return state_; }
    // The library window while it is shown; null otherwise.
    LibraryWindow* libraryWindow() const;
    // The names the document list shows, in order; empty while no library window is shown.
    QStringList listedNames() const;
    // Writes one line on standard output.
    void say(const QString& line);
    // Ends the run with exit code 3 and the reason, with what the windows showed, on standard error.
    void fail(const QString& why);
    // Strg+Q to the main window.
    void quitByKeyboard();
    // Says "painted" once `widget` has been drawn, then quits the application.
    void quitAfterFirstPaintOf(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Step {
        QString name;
        Ready ready;
        Act act;
    };

    ScriptedScenario(MainWindow& window, AppState& state);
    void poll();

    MainWindow& window_;
    AppState& state_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer poll_;
    QElapsedTimer stepClock_;
    bool watchPaint_ = false;
};

}  // namespace tessora
