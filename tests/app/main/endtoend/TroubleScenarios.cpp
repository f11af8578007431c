// Scenarios of a library folder that is not what it should be: an entry in the place of its import
// folder, and the folder itself moved away while the program runs.
#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <memory>

#include "app/main/Entry.h"
#include "app/main/endtoend/ScenarioWidgets.h"
#include "app/main/endtoend/ScriptedScenario.h"
#include "app/main/endtoend/ScriptedScenarios.h"
#include "ui/settings/SymbolLabel.h"
#include "ui/window/ContentView.h"

namespace tessora::ScriptedScenarios {

namespace {

using namespace ScenarioWidgets;

// The error alert on show, wherever it went; null while none is.
QMessageBox* shownAlert() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* alert = qobject_cast<QMessageBox*>(widget);
            alert && alert->objectName() == QLatin1String("errorAlert") && alert->isVisible())
            return alert;
    return nullptr;
}

// The note of the setup view while it shows one; empty otherwise.
QString setupNote(const ScriptedScenario& s) {
    const auto* note = shown<SymbolLabel>(s.window().content()->setupView(), QStringLiteral("setupNote"));
    return note ? note->text() : QString();
}

// Once the main window is the active one, Strg+Q.
void quitOnceActive(ScriptedScenario& s) {
    s.addStep(
        "an active window before the end", [&s] { return active(&s.window()); },
        [&s] { s.quitByKeyboard(); });
}

}  // namespace

bool blockedImportFolder(ScriptedScenario& s, const QString& name) {
    if (name.isEmpty()) return false;
    s.addStep(
        "the document " + name + " and the alert",
        [&s, name] { return s.listedNames().contains(name) && shownAlert(); },
        [&s] {
            QMessageBox* alert = shownAlert();
            s.say(QStringLiteral("alert ") + oneLine(alert->informativeText()));
            click(buttonTitled(alert, QStringLiteral("OK")));
            s.window().activateWindow();
        });
    quitOnceActive(s);
    return true;
}

bool libraryGone(ScriptedScenario& s, const QString& argument) {
    if (!argument.isEmpty()) return false;
    const auto root = std::make_shared<QString>();
    s.addStep(
        "a listed document", [&s] { return s.libraryWindow() && !s.listedNames().isEmpty(); },
        [&s, root] {
            *root = s.state().library()->rootURL();
            s.say(QStringLiteral("ready ") + *root);
            s.window().activateWindow();
        });
    s.addStep(
        "the library folder moved away",
        [&s, root] { return active(&s.window()) && !QFileInfo::exists(*root); },
        [&s] { QTest::keyClick(&s.window(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier); });
    s.addStep(
        "the setup view's note", [&s] { return !s.libraryWindow() && !setupNote(s).isEmpty(); },
        [&s, root] {
            s.say(QStringLiteral("setup ") + oneLine(setupNote(s)));
            s.say(QStringLiteral("old place ") +
                  (QFileInfo::exists(*root) ? QStringLiteral("made again") : QStringLiteral("empty")));
            s.window().activateWindow();
        });
    quitOnceActive(s);
    return true;
}

}  // namespace tessora::ScriptedScenarios
