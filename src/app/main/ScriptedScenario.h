#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "model/AppState.h"

namespace tessora {

class MainWindow;

// Scripted runs of the real application, for its end-to-end test and its start-up benchmark, chosen with
// the hidden option --test-scenario=<name>[:<argument>]. A scenario drives the windows as a user would
// (keys through QTest), reports its steps as lines on standard output and ends the application: by
// Strg+Q once every step happened, or with exit code 3 and a line on standard error when a step did not
// happen within its time.
//   import-and-search:<word>  "ready <import folder>" once the library window shows; then, once the
//                             document list shows a document, types the word into the search field
//                             (after Strg+F) and waits until the list shows that document as the hit:
//                             "found <name>", then Strg+Q.
//   expect:<name>             once the list shows a document of that name: "found <name>", then Strg+Q.
//   first-paint               "painted" once the library window's document list column has been
//                             drawn, then the application quits.
// GUI thread only.
class ScriptedScenario : public QObject {
    Q_OBJECT

public:
    static inline const QString optionName = QStringLiteral("test-scenario");
    // How long each step may take.
    static constexpr int stepLimitMs = 60000;

    // The scenario of the option's value; null (with a line on standard error) for an unknown one.
    static std::unique_ptr<ScriptedScenario> make(const QString& value, MainWindow& window, AppState& state);

    // Runs the steps from the event loop on.
    void start();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Step {
        QString name;
        std::function<bool()> ready;  // polled until it holds
        std::function<void()> act;    // then run once
    };

    ScriptedScenario(MainWindow& window, AppState& state);
    void poll();
    void fail(const QString& why);
    void say(const QString& line);
    void quitByKeyboard();
    // The names the document list shows, in order; empty while no library window is shown.
    QStringList listedNames() const;

    MainWindow& window_;
    AppState& state_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer poll_;
    QElapsedTimer stepClock_;
    bool watchPaint_ = false;
};

}  // namespace tessora
