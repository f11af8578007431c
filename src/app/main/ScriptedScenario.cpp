/*
 * Turns a scenario value into a list of steps, each a condition with an action, and works through
 * them on the GUI thread. make() fills the list, start() sets it going, and poll() acts on each
 * step once its condition holds, with next_ and stepClock_ marking the current step and its
 * waiting time. Results go out through say(). A step that overruns its limit ends in fail(), while
 * the paint scenario finishes in eventFilter() after its only step has run.
 */
#include "app/main/ScriptedScenario.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <cstdio>

#include "app/main/Entry.h"
#include "ui/window/ContentView.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/LibraryWindow.h"

namespace tessora {

namespace {

constexpr int pollIntervalMs = 50;

LibraryWindow* libraryWindowOf(MainWindow& window) { return window.content()->libraryWindow(); }

}  // namespace

// The window becomes the QObject parent while make() hands out a unique_ptr, so the holder must
// destroy the scenario before the window does.
ScriptedScenario::ScriptedScenario(MainWindow& window, AppState& state)
    : QObject(&window), window_(window), state_(state) {
    poll_.setInterval(pollIntervalMs);
    connect(&poll_, &QTimer::timeout, this, &ScriptedScenario::poll);
}

std::unique_ptr<ScriptedScenario> ScriptedScenario::make(const QString& value, MainWindow& window,
                                                         AppState& state) {
    // Only the first colon separates: "expect:a:b" gives the name "expect" and the argument "a:b".
    // Without a colon the argument is empty.
    const QString name = value.section(QLatin1Char(':'), 0, 0);
    const QString argument = value.section(QLatin1Char(':'), 1);
    std::unique_ptr<ScriptedScenario> scenario(new ScriptedScenario(window, state));
    ScriptedScenario* s = scenario.get();
    const auto libraryShown = [s] {
        LibraryWindow* library = libraryWindowOf(s->window_);
        return library && library->isVisible();
    };
    const auto active = [s] { return QApplication::activeWindow() == &s->window_; };
    // Activation is a request to the window system that may take effect later, so a step of its
    // own waits for it before keys are sent.
    const auto activate = [s] { s->window_.activateWindow(); };

    if (name == QLatin1String("import-and-search") && !argument.isEmpty()) {
        s->steps_.push_back({"library window", libraryShown, [s] {
                                 const AppState::LibraryPtr library = s->state_.library();
                                 s->say(QStringLiteral("ready ") +
                                        (library ? library->importURL() : QString()));
                             }});
        s->steps_.push_back({"a listed document", [s] { return !s->listedNames().isEmpty(); }, activate});
        s->steps_.push_back({"an active window", active, [s, argument] {
                                 QTest::keyClick(&s->window_, Qt::Key_F, Qt::ControlModifier);
                                 QLineEdit* field = libraryWindowOf(s->window_)->searchField();
                                 QTest::keyClicks(field, argument);
                             }});
        // The list may lag behind the model: with one hit but five rows still listed, the step
        // keeps waiting until both counts agree.
        s->steps_.push_back({"the search hit",
                             [s] {
                                 return s->state_.isSearchActive() && !s->state_.searchHits().empty() &&
                                        s->listedNames().size() == qsizetype(s->state_.searchHits().size());
                             },
                             [s] {
                                 s->say(QStringLiteral("found ") + s->listedNames().join(QLatin1Char('|')));
                                 s->quitByKeyboard();
                             }});
    } else if (name == QLatin1String("expect") && !argument.isEmpty()) {
        s->steps_.push_back({"the document " + argument,
                             [s, argument] { return s->listedNames().contains(argument); }, activate});
        s->steps_.push_back({"an active window", active, [s, argument] {
                                 s->say(QStringLiteral("found ") + argument);
                                 s->quitByKeyboard();
                             }});
    } else if (name == QLatin1String("first-paint")) {
        s->watchPaint_ = true;
        s->steps_.push_back({"library window", libraryShown,
                             [s] { libraryWindowOf(s->window_)->documentList()->installEventFilter(s); }});
    } else {
        // An empty argument to "import-and-search" or "expect" ends here too.
        std::fprintf(stderr, "unknown scenario: %s\n", qPrintable(value));
        return nullptr;
    }
    return scenario;
}

// The first poll runs inside this call, so steps whose conditions already hold act before it
// returns; the timer serves only those that remain.
void ScriptedScenario::start() {
    stepClock_.start();
    poll();
    if (next_ < steps_.size()) poll_.start();
}

void ScriptedScenario::poll() {
    while (next_ < steps_.size()) {
        const Step& step = steps_[next_];
        if (!step.ready()) {
            // Checked only while the condition is false, so a step that becomes ready late still
            // passes. At exactly 60000 ms it waits on.
            if (stepClock_.elapsed() > stepLimitMs) fail(QStringLiteral("no ") + step.name);
            return;
        }
        // Moves on before acting, so that a poll() entered during the action would not repeat it.
        // The action's own duration counts towards the next step's limit.
        ++next_;
        stepClock_.restart();
        step.act();
    }
    poll_.stop();
}

// The filter sees the event before the widget does, hence the zero timer. Clearing the flag limits
// the report to the first paint, and the base class's false lets the widget draw.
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
    poll_.stop();
    // What the windows showed then, for the report of the test that ran the scenario.
    const QString seen = QStringLiteral(" (search text \"%1\", %2 hits, listed: %3, active window: %4)")
                             .arg(state_.searchText())
                             .arg(state_.searchHits().size())
                             .arg(listedNames().join(QStringLiteral(" | ")))
                             .arg(QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                               : QStringLiteral("none"));
    std::fprintf(stderr, "scenario failed: %s%s\n", qPrintable(why), qPrintable(seen));
    std::fflush(stderr);
    QCoreApplication::exit(3);
}

void ScriptedScenario::say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    // Standard output to a pipe is buffered in blocks, so without the flush a waiting reader would
    // not see the line yet.
    std::fflush(stdout);
}

void ScriptedScenario::quitByKeyboard() { QTest::keyClick(&window_, Qt::Key_Q, Qt::ControlModifier); }

QStringList ScriptedScenario::listedNames() const {
    QStringList names;
    LibraryWindow* library = libraryWindowOf(window_);
    // A hidden library window counts as listing nothing, which keeps the steps that test these
    // names waiting.
    if (!library || !library->isVisible()) return names;
    const QAbstractItemModel* rows = library->documentList()->listView()->model();
    for (int row = 0; row < rows->rowCount(); ++row) names << rows->index(row, 0).data().toString();
    return names;
}

}  // namespace tessora
