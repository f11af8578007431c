// Scenarios for the tests that drive the program with real keys and clicks from outside (xdotool under a
// window manager): they make no input of their own, but tell where the rows and buttons are on the screen
// and what the program showed after each of the test's keys.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <functional>
#include <memory>
#include <utility>

#include "app/TessoraCommands.h"
#include "app/main/Entry.h"
#include "app/main/endtoend/ScenarioWidgets.h"
#include "app/main/endtoend/ScriptedScenario.h"
#include "app/main/endtoend/ScriptedScenarios.h"
#include "ui/settings/SymbolLabel.h"
#include "ui/window/ContentView.h"

namespace tessora::ScriptedScenarios {

namespace {

using namespace ScenarioWidgets;

const QStringList undoDocuments{QStringLiteral("stromrechnung"), QStringLiteral("mietvertrag"),
                                QStringLiteral("gehalt")};
const QString undoGroup = QStringLiteral("Steuern");

// "rows <name> <x> <y> | …": the middle of each listed row on the screen.
QString rowsOnScreen(const ScriptedScenario& s) {
    QStringList rows;
    QListView* view = list(s);
    for (const QString& name : s.listedNames()) {
        const QModelIndex row = listedRow(s, name);
        view->scrollTo(row);
        const QPoint at = view->viewport()->mapToGlobal(view->visualRect(row).center());
        rows << QStringLiteral("%1 %2 %3").arg(name).arg(at.x()).arg(at.y());
    }
    return QStringLiteral("rows ") + rows.join(QStringLiteral(" | "));
}

// A step that, once `ready` holds, tells where things lie on the screen (`places`, a line for the one who
// clicks them), and `act`s with it: only when two polls in a row found the same places, since a label given
// another line moves what lies below it only at the next layout, and the window manager may still move the
// window.
void placesStep(ScriptedScenario& s, const QString& name, std::function<bool()> ready,
                std::function<QString()> places, std::function<void(const QString&)> act) {
    const auto seen = std::make_shared<QString>();
    s.addStep(
        name,
        [ready = std::move(ready), places = std::move(places), seen] {
            if (!ready()) {
                seen->clear();
                return false;
            }
            const QString now = places();
            return std::exchange(*seen, now) == now;
        },
        [act = std::move(act), seen] { act(*seen); });
}

// The stored document of that name, in the trash too; absent while there is none.
std::optional<LibraryDocument> storedNamed(const ScriptedScenario& s, const QString& name) {
    const AppState::LibraryPtr library = s.state().library();
    if (!library) return std::nullopt;
    for (const LibraryScope& scope : {LibraryScope::all(), LibraryScope::trash()})
        for (LibraryDocument& document : library->documents(scope, DocumentSort::addedDesc, 100))
            if (document.name == name) return std::move(document);
    return std::nullopt;
}

std::optional<DocumentState> stateOf(const ScriptedScenario& s, const QString& name) {
    const std::optional<LibraryDocument> document = storedNamed(s, name);
    return document ? std::optional(document->state) : std::nullopt;
}

// Where each of the three documents lies: "stromrechnung Steuern, mietvertrag Papierkorb, gehalt
// Posteingang".
QString placesOf(const ScriptedScenario& s) {
    QStringList places;
    for (const QString& name : undoDocuments) {
        const std::optional<LibraryDocument> document = storedNamed(s, name);
        const QString place = !document                                 ? QStringLiteral("fehlt")
                              : document->state == DocumentState::trash ? QStringLiteral("Papierkorb")
                              : document->state == DocumentState::inbox
                                  ? QStringLiteral("Posteingang")
                                  : s.state().folderName(document->folderID);
        places << name + QLatin1Char(' ') + place;
    }
    return places.join(QStringLiteral(", "));
}

// The text of the "Bearbeiten" menu's undo item.
QString undoItem(const ScriptedScenario& s) {
    for (const QAction* menu : s.window().menuBar()->actions()) {
        if (!menu->menu() || !menu->menu()->title().contains(QStringLiteral("Bearbeiten"))) continue;
        for (const QAction* item : menu->menu()->actions())
            if (item->text().startsWith(QStringLiteral("Rückgängig"))) return item->text();
    }
    return {};
}

bool dialogShown(const QString& title) { return sheet(title) != nullptr; }

// The step that waits for the next toast after the one seen last, and tells it with where the documents
// lie and what the undo item says then.
void toastStep(ScriptedScenario& s, const std::shared_ptr<QUuid>& seen, const QString& name) {
    s.addStep(
        name,
        [&s, seen] {
            const AppState::OptionalToast& toast = s.state().toast();
            return toast && toast->id != *seen && !s.state().libraryOpening();
        },
        [&s, seen] {
            *seen = s.state().toast()->id;
            s.say(QStringLiteral("toast ") + s.state().toast()->message);
            s.say(QStringLiteral("places ") + placesOf(s));
            s.say(QStringLiteral("undo item ") + undoItem(s));
        });
}

}  // namespace

bool undoOrder(ScriptedScenario& s, const QString& argument) {
    if (!argument.isEmpty()) return false;
    s.addStep(
        "the three documents",
        [&s] {
            const QStringList names = s.listedNames();
            return std::all_of(undoDocuments.begin(), undoDocuments.end(),
                               [&](const QString& name) { return names.contains(name); }) &&
                   !s.state().importState();
        },
        [&s] {
            s.state().createFolder(undoGroup, std::nullopt);
            s.window().activateWindow();
        });
    s.addStep(
        "the group", [&s] { return s.state().folderMenuItems().size() == 1; },
        // The group made is shown; the three lie in the inbox.
        [&s] { s.state().selectSidebar(SidebarItem::inbox()); });
    const auto sayRows = [&s](const QString& rows) { s.say(rows); };
    const auto rows = [&s] { return rowsOnScreen(s); };
    placesStep(
        s, "the inbox listing the three in an active window",
        [&s] { return active(&s.window()) && s.listedNames().size() == undoDocuments.size(); }, rows,
        sayRows);
    s.addStep(
        "the group picker taking the keys", [] { return takesKeys(sheet(QStringLiteral("Gruppe wählen"))); },
        [&s] { s.say(QStringLiteral("picker")); });
    placesStep(
        s, "stromrechnung filed",
        [&s] {
            return stateOf(s, undoDocuments[0]) == DocumentState::filed &&
                   !dialogShown(QStringLiteral("Gruppe wählen")) && active(&s.window()) &&
                   !s.listedNames().contains(undoDocuments[0]);
        },
        rows, sayRows);
    placesStep(
        s, "mietvertrag in the trash",
        [&s] {
            return stateOf(s, undoDocuments[1]) == DocumentState::trash &&
                   !s.listedNames().contains(undoDocuments[1]);
        },
        rows, sayRows);
    const auto seen = std::make_shared<QUuid>();
    s.addStep(
        "gehalt in the trash",
        [&s] {
            return stateOf(s, undoDocuments[2]) == DocumentState::trash && s.state().toast() &&
                   s.listedNames().isEmpty();
        },
        [&s, seen] {
            *seen = s.state().toast()->id;
            s.say(QStringLiteral("trashed ") + s.state().toast()->message);
            s.say(QStringLiteral("undo item ") + undoItem(s));
        });
    toastStep(s, seen, QStringLiteral("the first undo"));
    toastStep(s, seen, QStringLiteral("the second undo"));
    return true;
}

bool goneHandIn(ScriptedScenario& s, const QString& name) {
    if (name.isEmpty()) return false;
    const auto root = std::make_shared<QString>();
    s.addStep(
        "a listed document", [&s] { return !s.listedNames().isEmpty() && !s.state().importState(); },
        [&s, root] {
            *root = s.state().library()->rootURL();
            s.window().activateWindow();
        });
    s.addStep(
        "an active window", [&s] { return active(&s.window()); },
        [&s, root] { s.say(QStringLiteral("ready ") + *root); });
    s.addStep(
        "the file dialog taking the keys",
        [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QFileDialog*>(widget) && widget->isVisible() && takesKeys(widget))
                    return true;
            return false;
        },
        [&s] { s.say(QStringLiteral("dialog")); });
    placesStep(
        s, "the setup view naming what waits",
        [&s] {
            QWidget* setup = s.window().content()->setupView();
            const auto* note = shown<SymbolLabel>(setup, QStringLiteral("setupNote"));
            return note && note->text().contains(QStringLiteral("Vorgemerkt")) && active(&s.window()) &&
                   shown<QPushButton>(setup, QStringLiteral("primaryAction"));
        },
        [&s] {
            auto* primary =
                shown<QPushButton>(s.window().content()->setupView(), QStringLiteral("primaryAction"));
            const QPoint at = primary->mapToGlobal(primary->rect().center());
            return QStringLiteral("primary %1 | %2 | %3 %4")
                .arg(primary->text(),
                     primary->isDefault() ? QStringLiteral("default") : QStringLiteral("not default"))
                .arg(at.x())
                .arg(at.y());
        },
        [&s, root](const QString& primary) {
            s.say(QStringLiteral("setup ") +
                  oneLine(shown<SymbolLabel>(s.window().content()->setupView(), QStringLiteral("setupNote"))
                              ->text()));
            s.say(primary);
            s.say(QStringLiteral("old place ") +
                  (QFileInfo::exists(*root) ? QStringLiteral("made again") : QStringLiteral("empty")));
        });
    s.addStep(
        "the document " + name,
        [&s, name] { return s.listedNames().contains(name) && !s.state().importState(); },
        [&s, name] {
            s.say(QStringLiteral("found ") + name + QStringLiteral(" | ") + s.listedNames().join(", "));
        });
    return true;
}

}  // namespace tessora::ScriptedScenarios
