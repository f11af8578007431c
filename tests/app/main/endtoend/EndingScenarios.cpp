// The program asked to end while it is busy: in the OCR of a page, in a backup, an export or a restore, in
// the opening of a library, in a modal panel, or with a step of background work that takes a while to
// stop. The scenario brings the program into the state and leaves the end to the one who started it (a
// signal), or presses Strg+Q itself.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cstdio>
#include <memory>

#include "app/main/Entry.h"
#include "app/main/endtoend/ScenarioWidgets.h"
#include "app/main/endtoend/ScriptedScenario.h"
#include "app/main/endtoend/ScriptedScenarios.h"
#include "model/BackgroundPools.h"

namespace tessora::ScriptedScenarios {

namespace {

using namespace ScenarioWidgets;

// The progress notice of the work the window waits for, while it shows `label`.
bool noticeShows(const QString& label) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* notice = qobject_cast<QProgressDialog*>(widget); notice && notice->isVisible())
            for (const QLabel* text : notice->findChildren<QLabel*>())
                if (text->text() == label) return true;
    return false;
}

// The menu command of the "Sicherung" menu, chosen from the event loop once the library window shows.
void chooseBackupCommand(ScriptedScenario& s, const QString& title) {
    s.addStep(
        "the library window for " + title, [&s] { return s.libraryWindow() != nullptr; },
        [&s, title] {
            QAction* command = s.window().commands()->action(QStringLiteral("Sicherung"), title);
            if (!command) return s.fail("no menu item " + title);
            later(s, [command] { command->trigger(); });
        });
}

// The menu command of the "Sicherung" menu into `folder`, chosen in the folder panel `panel` by `button`.
void chooseInto(ScriptedScenario& s, const QString& command, const QString& panel, const QString& button,
                const QString& folder) {
    chooseBackupCommand(s, command);
    chooseFolder(
        s, panel, [folder] { return folder; }, button);
}

// A run of the background pools that ends only three seconds after the application's quit, as a step of
// work does that is slow to stop: "held work done" at its end, half a second before it returns.
void holdBackgroundWork() {
    const auto quitting = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [quitting] { *quitting = true; });
    BackgroundPools::pool(TaskPriority::utility, TaskLength::run).start([quitting] {
        while (!*quitting) QThread::msleep(20);
        QThread::msleep(3000);
        std::printf("held work done\n");
        std::fflush(stdout);
        QThread::msleep(500);
    });
}

}  // namespace

bool ending(ScriptedScenario& s, const QString& argument) {
    const QString state = argument.section(QLatin1Char(':'), 0, 0);
    const QString rest = argument.section(QLatin1Char(':'), 1);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &s, [&s] { s.say(QStringLiteral("ending")); });
    const auto busy = [&s, state](ScriptedScenario::Ready ready, bool byKeys = false) {
        s.addStep("the state " + state, std::move(ready), [&s, state, byKeys] {
            s.say(QStringLiteral("busy ") + state);
            if (byKeys) s.quitByKeyboard();
        });
    };
    if (state == QLatin1String("ocr") || state == QLatin1String("ocr-keys")) {
        s.addStep(
            "library window", [&s] { return s.libraryWindow() != nullptr; },
            [&s] {
                const AppState::LibraryPtr library = s.state().library();
                s.say(QStringLiteral("ready ") + (library ? library->importURL() : QString()));
                s.window().activateWindow();
            });
        busy(
            [&s] {
                const std::optional<OCRState>& ocr = s.state().ocrState();
                return ocr && !ocr->detail.isEmpty() && active(&s.window());
            },
            state == QLatin1String("ocr-keys"));
        return true;
    }
    if (state == QLatin1String("backup") && !rest.isEmpty()) {
        chooseInto(s, QStringLiteral("Sicherung erstellen …"),
                   QStringLiteral("Zielordner für die Sicherung wählen"),
                   QStringLiteral("Sicherung hier ablegen"), rest);
        busy([&s] { return s.state().backupInProgress(); });
        return true;
    }
    if (state == QLatin1String("export") && !rest.isEmpty()) {
        chooseInto(s, QStringLiteral("Bibliothek exportieren …"),
                   QStringLiteral("Zielordner für den Bibliotheksexport wählen"),
                   QStringLiteral("Exportieren"), rest);
        busy([] { return noticeShows(QStringLiteral("Bibliothek wird exportiert …")); });
        return true;
    }
    if (state == QLatin1String("restore") && rest.contains(QLatin1Char('|'))) {
        const QString backup = rest.section(QLatin1Char('|'), 0, 0),
                      folder = rest.section(QLatin1Char('|'), 1);
        chooseInto(s, QStringLiteral("Sicherung wiederherstellen …"),
                   QStringLiteral("Sicherungsordner auswählen"), QStringLiteral("Sicherung auswählen"),
                   backup);
        chooseFolder(
            s, QStringLiteral("Zielordner für die Wiederherstellung wählen"), [folder] { return folder; },
            QStringLiteral("Wiederherstellen"));
        busy([] { return noticeShows(QStringLiteral("Sicherung wird wiederhergestellt …")); });
        return true;
    }
    if (state == QLatin1String("opening")) {
        busy([&s] { return s.state().libraryOpening(); });
        return true;
    }
    if (state == QLatin1String("dialog")) {
        chooseBackupCommand(s, QStringLiteral("Sicherung erstellen …"));
        busy([] { return dialogTitled<QFileDialog>(QStringLiteral("Zielordner für die Sicherung wählen")); });
        return true;
    }
    if (state == QLatin1String("held")) {
        s.addStep(
            "library window", [&s] { return s.libraryWindow() != nullptr; }, [] { holdBackgroundWork(); });
        busy([] { return true; });
        return true;
    }
    return false;
}

}  // namespace tessora::ScriptedScenarios
