// Scenarios of a library folder that is not what it should be: an entry in the place of its import
// folder.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "app/main/Entry.h"
#include "app/main/endtoend/ScenarioWidgets.h"
#include "app/main/endtoend/ScriptedScenario.h"
#include "app/main/endtoend/ScriptedScenarios.h"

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

}  // namespace tessora::ScriptedScenarios
