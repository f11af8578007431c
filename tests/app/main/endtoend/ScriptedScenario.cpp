/*
 * Runs a scenario as a queue of steps. make() finds the builder by name, and the builder fills
 * steps_ through addStep before start() begins to poll. Each poll asks the step at next_ whether
 * it is ready and, if so, moves on and runs its act, going through as many steps as are ready in
 * one pass. stepClock_ measures the wait for the current step alone, so the limit applies per step
 * and not to the whole run.
 */
#include "app/main/endtoend/ScriptedScenario.h"

#include <QApplication>
#include <QListView>
#include <QTest>
#include <cstdio>

#include "app/main/Entry.h"
#include "app/main/endtoend/ScenarioWidgets.h"
#include "app/main/endtoend/ScriptedScenarios.h"
#include "ui/window/ContentView.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/LibraryWindow.h"

namespace tessora {

namespace {

constexpr int pollIntervalMs = 50;

using Builder = bool (*)(ScriptedScenario&, const QString&);

struct Named {
    const char* name;
    Builder add;
};

// Names are compared whole and with their case. None may contain a colon, since make() cuts the
// option's value at the first one.
constexpr Named scenarios[] = {
    {"import-and-search", ScriptedScenarios::importAndSearch},
    {"expect", ScriptedScenarios::expect},
    {"while-busy", ScriptedScenarios::whileBusy},
    {"rename-unsaved", ScriptedScenarios::renameUnsaved},
    {"first-paint", ScriptedScenarios::firstPaint},
    {"first-day", ScriptedScenarios::firstDay},
    {"second-day", ScriptedScenarios::secondDay},
    {"blocked-import-folder", ScriptedScenarios::blockedImportFolder},
    {"library-gone", ScriptedScenarios::libraryGone},
    {"undo-order", ScriptedScenarios::undoOrder},
    {"gone-hand-in", ScriptedScenarios::goneHandIn},
    {"ending", ScriptedScenarios::ending},
};

}  // namespace

// The window is the QObject parent, yet make() hands out a unique_ptr: its holder must destroy the
// run before the window goes, which also takes it off the parent's list of children.
ScriptedScenario::ScriptedScenario(MainWindow& window, AppState& state)
    : QObject(&window), window_(window), state_(state) {
    poll_.setInterval(pollIntervalMs);
    connect(&poll_, &QTimer::timeout, this, &ScriptedScenario::poll);
}

std::unique_ptr<ScriptedScenario> ScriptedScenario::make(const QString& value, MainWindow& window,
                                                         AppState& state) {
    const QString name = value.section(QLatin1Char(':'), 0, 0);
    // Everything after the first colon, later colons included: "ending:backup:/tmp/b" gives the
    // name "ending" and the argument "backup:/tmp/b". Without a colon the argument is empty.
    const QString argument = value.section(QLatin1Char(':'), 1);
    for (const Named& scenario : scenarios) {
        if (name != QLatin1String(scenario.name)) continue;
        std::unique_ptr<ScriptedScenario> run(new ScriptedScenario(window, state));
        if (scenario.add(*run, argument)) return run;
        break;
    }
    std::fprintf(stderr, "unknown scenario: %s\n", qPrintable(value));
    return nullptr;
}

void ScriptedScenario::start() {
    stepClock_.start();
    poll();
    if (next_ < steps_.size()) poll_.start();
}

// Steps belong in the queue before start(): poll() holds a reference into steps_ while an act
// runs, and growing the vector could move its elements.
void ScriptedScenario::addStep(const QString& name, Ready ready, Act act) {
    steps_.push_back({name, std::move(ready), std::move(act)});
}

void ScriptedScenario::poll() {
    while (next_ < steps_.size()) {
        const Step& step = steps_[next_];
        if (!step.ready()) {
            // Looked at only when the step is not ready, so one that becomes ready late but before
            // this check still counts.
            if (stepClock_.elapsed() > stepLimitMs) fail(QStringLiteral("no ") + step.name);
            return;
        }
        // Moved on before the act, so that a poll() entered while the act still runs sees the next
        // step and does not repeat this one.
        ++next_;
        // Restarted before the act as well, so the time the act takes counts towards the next
        // step's limit.
        stepClock_.restart();
        step.act();
    }
    poll_.stop();
}

void ScriptedScenario::quitAfterFirstPaintOf(QWidget* widget) {
    watchPaint_ = true;
    widget->installEventFilter(this);
}

// A filter sees the event before the widget does, so nothing is drawn yet at this point. Clearing
// watchPaint_ makes later paints pass without a second report.
bool ScriptedScenario::eventFilter(QObject* watched, QEvent* event) {
    if (watchPaint_ && event->type() == QEvent::Paint) {
        watchPaint_ = false;
        watched->removeEventFilter(this);
        // Once this paint has ended.
        QTimer::singleShot(0, this, [this] {
            say(QStringLiteral("painted"));
            QCoreApplication::quit();
        });
    }
    return QObject::eventFilter(watched, event);
}

void ScriptedScenario::fail(const QString& why) {
    // Stopped first, or the next tick would find the same step overdue and report it again.
    poll_.stop();
    // What the windows showed then, for the report of the test that ran the scenario.
    const QString seen = QStringLiteral(" (search text \"%1\", %2 hits, listed: %3, active window: %4)")
                             .arg(state_.searchText())
                             .arg(state_.searchHits().size())
                             .arg(listedNames().join(QStringLiteral(" | ")))
                             .arg(QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                               : QStringLiteral("none"));
    const QString model =
        QStringLiteral(" (library %1, opening %2, import %3, setup message: %4)")
            .arg(state_.libraryReady() ? QStringLiteral("ready") : QStringLiteral("not ready"),
                 state_.libraryOpening() ? QStringLiteral("under way") : QStringLiteral("none"),
                 state_.importState() ? state_.importState()->title : QStringLiteral("none"),
                 state_.setupMessage() ? ScenarioWidgets::oneLine(*state_.setupMessage())
                                       : QStringLiteral("none"));
    std::fprintf(stderr, "scenario failed: %s%s%s\n", qPrintable(why), qPrintable(seen), qPrintable(model));
    std::fflush(stderr);
    // This only tells the event loop to leave; fail() itself returns, and the code that called it
    // runs on.
    QCoreApplication::exit(3);
}

void ScriptedScenario::say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    // Standard output is usually buffered in blocks when it goes to a pipe; without the flush a
    // program waiting for this line might not see it in time.
    std::fflush(stdout);
}

void ScriptedScenario::quitByKeyboard() { QTest::keyClick(&window_, Qt::Key_Q, Qt::ControlModifier); }

LibraryWindow* ScriptedScenario::libraryWindow() const {
    LibraryWindow* library = window_.content()->libraryWindow();
    return library && library->isVisible() ? library : nullptr;
}

QStringList ScriptedScenario::listedNames() const {
    QStringList names;
    LibraryWindow* library = libraryWindow();
    // fail() calls this in whatever state the run is in, so a missing library window has to give
    // an empty list here.
    if (!library) return names;
    const QAbstractItemModel* rows = library->documentList()->listView()->model();
    for (int row = 0; row < rows->rowCount(); ++row) names << rows->index(row, 0).data().toString();
    return names;
}

}  // namespace tessora
