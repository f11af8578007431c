/*
 * Scripts for driving the running program from inside, each a chain of steps that pair a condition
 * to wait for with an action to take once it holds. Each scenario function only queues its steps
 * and returns, so whatever the steps share must outlive the call. An argument it cannot use makes
 * it return false before a step is added. The steps report by printing lines such as "ready ",
 * "found " or "typed over ", which the tests outside wait for before they drop a PDF or send a
 * signal.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "app/main/Entry.h"
#include "app/main/endtoend/ScenarioWidgets.h"
#include "app/main/endtoend/ScriptedScenario.h"
#include "app/main/endtoend/ScriptedScenarios.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/detail/DocumentInfoView.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/LibraryWindow.h"

namespace tessora::ScriptedScenarios {

namespace {

using namespace ScenarioWidgets;

bool libraryShown(const ScriptedScenario& s) { return s.libraryWindow() != nullptr; }

// The VmRSS line's number of /proc/self/status, in kB.
QString residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    // Read whole because files under /proc report a size of 0. From "VmRSS:   51200 kB", mid(6)
    // drops the label and the split leaves "51200"; an unreadable file or an absent line gives an
    // empty string.
    if (!status.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return QString::fromLatin1(line.mid(6).trimmed().split(' ').front());
    return {};
}

// "ready <import folder>" once the library window shows.
void sayReadyOnceShown(ScriptedScenario& s) {
    s.addStep(
        "library window", [&s] { return libraryShown(s); },
        [&s] {
            const AppState::LibraryPtr library = s.state().library();
            s.say(QStringLiteral("ready ") + (library ? library->importURL() : QString()));
        });
}

}  // namespace

bool importAndSearch(ScriptedScenario& s, const QString& word) {
    if (word.isEmpty()) return false;
    sayReadyOnceShown(s);
    s.addStep(
        "a listed document", [&s] { return !s.listedNames().isEmpty(); },
        [&s] { s.window().activateWindow(); });
    // Activation is only requested in the step before and the window system grants it later; the
    // Ctrl+F shortcut needs the active window.
    s.addStep(
        "an active window", [&s] { return active(&s.window()); },
        [&s, word] {
            QTest::keyClick(&s.window(), Qt::Key_F, Qt::ControlModifier);
            QTest::keyClicks(s.libraryWindow()->searchField(), word);
        });
    s.addStep(
        "the search hit",
        [&s] {
            // The list must have caught up with the search: with three documents listed and one
            // hit, this waits until one name is left, so the unfiltered list isn't reported.
            return s.state().isSearchActive() && !s.state().searchHits().empty() &&
                   s.listedNames().size() == qsizetype(s.state().searchHits().size());
        },
        [&s] {
            s.say(QStringLiteral("found ") + s.listedNames().join(QLatin1Char('|')));
            s.quitByKeyboard();
        });
    return true;
}

// Prints no "ready " line. The name must equal a listed one entirely: "Strom" does not match
// "Stromrechnung".
bool expect(ScriptedScenario& s, const QString& name) {
    if (name.isEmpty()) return false;
    s.addStep(
        "the document " + name, [&s, name] { return s.listedNames().contains(name); },
        [&s] { s.window().activateWindow(); });
    s.addStep(
        "an active window", [&s] { return active(&s.window()); },
        [&s, name] {
            s.say(QStringLiteral("found ") + name);
            s.quitByKeyboard();
        });
    return true;
}

bool whileBusy(ScriptedScenario& s, const QString& name) {
    if (name.isEmpty()) return false;
    const auto titles = std::make_shared<QStringList>();
    // Connected before the steps are queued, so that titles passing before or between them are
    // collected too.
    QObject::connect(&s.state(), &AppState::importStateChanged, &s.state(), [&s, titles] {
        const std::optional<ImportState>& run = s.state().importState();
        // Drops only direct repeats: A, A, B, A is kept as A, B, A. The end of a run, an empty
        // state, adds nothing.
        if (run && (titles->isEmpty() || titles->back() != run->title)) *titles << run->title;
    });
    sayReadyOnceShown(s);
    s.addStep(
        "an import under way", [&s] { return s.state().importState().has_value(); },
        [&s] { s.say(QStringLiteral("busy ") + s.state().importState()->title); });
    s.addStep(
        "the document " + name, [&s, name] { return s.listedNames().contains(name); },
        [&s] { s.window().activateWindow(); });
    s.addStep(
        "an active window", [&s] { return active(&s.window()); },
        [&s, name, titles] {
            s.say(QStringLiteral("found ") + name + QStringLiteral(" after ") + titles->join(QLatin1Char('|')));
            s.quitByKeyboard();
        });
    return true;
}

bool renameUnsaved(ScriptedScenario& s, const QString& name) {
    if (name.isEmpty()) return false;
    sayReadyOnceShown(s);
    // Filled by the first step and read by the later ones, which run after this function has
    // returned.
    const auto previous = std::make_shared<QString>();
    s.addStep(
        "a listed document", [&s] { return !s.listedNames().isEmpty(); },
        [&s, previous] {
            s.window().activateWindow();
            *previous = s.listedNames().front();
            clickRow(s, *previous);
        });
    s.addStep(
        "its inspector",
        [&s, previous] {
            // Waits for the pane of the clicked document, as it may still show none or another
            // one.
            const DocumentDetailView* pane = shownPane(s);
            return active(&s.window()) && pane && pane->document().name == *previous &&
                   shown<QLineEdit>(pane->inspector(), "name");
        },
        [&s, name, previous] {
            DocumentInfoView& inspector = *shownPane(s)->inspector();
            auto* field = shown<QLineEdit>(&inspector, "name");
            // Scrolls the field into view so that the click can land on it; Ctrl+A then selects
            // the old name, so typing replaces it instead of adding to it.
            inspector.ensureWidgetVisible(field);
            click(field);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            type(field, name);
        });
    s.addStep(
        "the name typed",
        [&s, name] {
            const DocumentDetailView* pane = shownPane(s);
            const auto* field = pane ? shown<QLineEdit>(pane->inspector(), "name") : nullptr;
            // No step quits after this one: the program stays up with the name typed, and
            // EndSignals_test.cpp ends it by a signal.
            return field && field->text() == name;
        },
        [&s, previous] { s.say(QStringLiteral("typed over ") + *previous); });
    return true;
}

// Takes "window", "idle" or an empty argument, the last one waiting for the document list's paint
// instead of the main window's.
bool firstPaint(ScriptedScenario& s, const QString& argument) {
    if (argument == QLatin1String("window")) {
        s.addStep(
            "main window", [] { return true; }, [&s] { s.quitAfterFirstPaintOf(&s.window()); });
        return true;
    }
    if (argument == QLatin1String("idle")) {
        const auto quiet = std::make_shared<QElapsedTimer>();
        s.addStep(
            "library window", [&s] { return libraryShown(s); }, [] {});
        // The clock starts only once the classifier is no longer being built, so its work is not
        // counted in the three seconds before memory is read.
        s.addStep(
            "the classifier built", [&s] { return !s.state().isBuildingModel(); }, [quiet] { quiet->start(); });
        s.addStep(
            "three quiet seconds", [quiet] { return quiet->hasExpired(3000); },
            [&s] {
                s.say(QStringLiteral("memory ") + residentKiB());
                QCoreApplication::quit();
            });
        return true;
    }
    if (!argument.isEmpty()) return false;
    s.addStep(
        "library window", [&s] { return libraryShown(s); },
        [&s] { s.quitAfterFirstPaintOf(s.libraryWindow()->documentList()); });
    return true;
}

}  // namespace tessora::ScriptedScenarios
