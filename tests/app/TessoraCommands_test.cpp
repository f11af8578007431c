/*
 * Drives the application's menus as a user would and checks what they cause. The fixture builds a
 * TessoraCommands on a menu bar, finds items by menu and title and triggers them; the effects are
 * read from the model, the library, the recorded toasts and the recorded file panel requests.
 * make() has to run before item() or switched(). Where a test needs a library it opens it after
 * make(), so the items must follow a model that changes under them. Results of background work are
 * read only after settleBackgroundWork().
 */
#include "app/TessoraCommands.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "FeedServer.h"
#include "FeedSigner.h"
#include "model/support/ModelFixture.h"
#include "support/Printers.h"

namespace tessora::test {
namespace {

using Doc = ModelFixture::Document;

// Each menu of the bar as one line: its title, then its items with their shortcuts, "—" for a divider.
QStringList outline(const QMenuBar& bar) {
    QStringList lines;
    for (const QAction* menuAction : bar.actions()) {
        QStringList items;
        for (const QAction* item : menuAction->menu()->actions()) {
            if (item->isSeparator()) {
                items << "—";
                continue;
            }
            QStringList keys;
            // PortableText spells keys the same in every language and on every platform, so the
            // expected strings do not depend on the machine. Several shortcuts are joined, as in
            // "tessora Hilfe (F1, Ctrl+?)".
            for (const QKeySequence& key : item->shortcuts())
                keys << key.toString(QKeySequence::PortableText);
            items << item->text() + (keys.isEmpty() ? "" : " (" + keys.join(", ") + ")");
        }
        // Removes the mnemonic mark, so "D&okument" is listed as "Dokument". title() returns a
        // copy, and the menu keeps its mark.
        lines << menuAction->menu()->title().remove('&') + ": " + items.join(" | ");
    }
    return lines;
}

struct TessoraCommandsTest : ModelFixture {
    TempDir updateDir;
    // Without an update configuration, as the application is built by default.
    UpdaterModel updater{[](const QString&) { return QVariant(); },
                         std::make_unique<QSettings>(updateDir.file("u.ini"), QSettings::IniFormat)};
    int helpOpened = 0, licensesOpened = 0, settingsOpened = 0;
    QMenuBar bar;
    // Declared last, so it is destroyed before the bar and the updater it was built on.
    std::unique_ptr<TessoraCommands> commands;

    TessoraCommands& make(UpdaterModel& with) {
        WindowOpeners openers;
        openers.openHelp = [this] { ++helpOpened; };
        openers.openLicenses = [this] { ++licensesOpened; };
        openers.openSettings = [this] { ++settingsOpened; };
        // A test may call make() twice. The new commands are built before the assignment destroys
        // the old ones, so without this the bar would still hold the old menus while the new ones
        // are added.
        bar.clear();
        commands = std::make_unique<TessoraCommands>(*model, with, openers, bar);
        return *commands;
    }
    TessoraCommands& make() { return make(updater); }
    QAction& item(const QString& menu, const QString& title) {
        // A missing item is reported as a failure, and the caller then gets an action connected to
        // nothing, so the test goes on instead of following a null pointer.
        QAction* found = commands->action(menu, title);
        EXPECT_TRUE(found) << menu.toStdString() << " › " << title.toStdString();
        static QAction missing;
        return found ? *found : missing;
    }
    // The items whose enabled state depends on the model, "on" or "off" each.
    QString switched() {
        // The states come in the order of the list below: "on on off on on on" means that only
        // "Ablegen rückgängig machen" is disabled.
        QStringList states;
        for (const auto& [menu, title] :
             std::initializer_list<std::pair<QString, QString>>{{"Dokument", "Vorschlag übernehmen"},
                                                                {"Dokument", "Ablegen in …"},
                                                                {"Dokument", "Ablegen rückgängig machen"},
                                                                {"Dokument", "In den Posteingang"},
                                                                {"Dokument", "In den Papierkorb"},
                                                                {"Import", "OCR für Auswahl"}})
            states << (item(menu, title).isEnabled() ? "on" : "off");
        return states.join(' ');
    }
};

TEST_F(TessoraCommandsTest, EveryMenuWithItsItemsAndShortcutsInOrder) {
    make();
    // The whole bar is compared at once, so an item added, moved, renamed or given another
    // shortcut fails here.
    EXPECT_EQ(outline(bar),
              QStringList({
                  "Datei: Dateien importieren … (Ctrl+O) | Ordner importieren … (Ctrl+Shift+O) | "
                  "Neue Gruppe … (Ctrl+Shift+N) | — | Beenden (Ctrl+Q)",
                  "Bearbeiten: Rückgängig (Ctrl+Z) | Wiederholen (Ctrl+Shift+Z) | Ausschneiden (Ctrl+X) | "
                  "Kopieren (Ctrl+C) | Einfügen (Ctrl+V) | Alles auswählen (Ctrl+A) | — | Suchen (Ctrl+F) | — | "
                  "Einstellungen … (Ctrl+,)",
                  "Dokument: Vorschlag übernehmen (Ctrl+Return) | Ablegen in … (Ctrl+Shift+D) | — | "
                  "Ablegen rückgängig machen (Ctrl+Alt+Z) | In den Posteingang | In den Papierkorb "
                  "(Ctrl+Backspace)",
                  "Sicherung: Sicherung erstellen … (Ctrl+Shift+B) | Sicherung wiederherstellen … | "
                  "Integrität prüfen | — | Bibliothek exportieren …",
                  "Import: Importordner jetzt prüfen (Ctrl+Alt+I) | Bibliothek im Dateimanager zeigen | — | "
                  "Datenübernahme aus bisheriger App … | — | Alle Scans OCR-en | OCR für Auswahl",
                  "Hilfe: tessora Hilfe (F1, Ctrl+?) | Lizenzen | — | Über tessora",
              }));
    // Every item but the switched ones and the text-editing group (which follows the focused widget)
    // is enabled, also without a library.
    const QStringList editing{"Rückgängig", "Wiederholen", "Ausschneiden", "Kopieren", "Einfügen",
                              "Alles auswählen"};
    for (const QAction* menuAction : bar.actions()) {
        for (const QAction* action : menuAction->menu()->actions()) {
            // This compares the raw menu title, which still has the mnemonic mark that outline()
            // removes.
            if (!action->isSeparator() && menuAction->menu()->title() != "D&okument" &&
                action->text() != "OCR für Auswahl" && !editing.contains(action->text())) {
                EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
            }
        }
    }
}

TEST_F(TessoraCommandsTest, DocumentItemsFollowTheSelectionAndTheUndoRecord) {
    make();
    EXPECT_EQ(switched(), "off off off off off off") << "no library";
    openLibrary();
    const qint64 group = addGroup("Rechnungen");
    // Only this document's text contains the word searched for below, so the search lists a and
    // not b.
    const qint64 a = addDocument({.name = "Strom", .text = "Stromrechnung"});
    const qint64 b = addDocument({.name = "Miete", .text = "Mietvertrag"});
    model->reloadAll();

    struct Case {
        const char* name;
        AppState::DocumentIDs selection;
        QString search;
        const char* enabled;
    };
    // Accepting a suggestion and moving to the inbox need exactly one document, while filing and
    // the trash also take several. Those four count only documents that are selected and listed.
    // OCR goes by the selection alone and stays on for a document the search does not list. Undo
    // is off throughout, as nothing has been filed yet.
    const Case cases[] = {
        {"nothing selected", {}, "", "off off off off off off"},
        {"one selected", {a}, "", "on on off on on on"},
        {"two selected", {a, b}, "", "off on off off on on"},
        {"a selection the search does not list", {b}, "Stromrechnung", "off off off off off on"},
        {"the listed hit selected", {a}, "Stromrechnung", "on on off on on on"},
    };
    for (const Case& c : cases) {
        model->setSearchText(c.search);
        // The list is refreshed by the search or by a plain reload, whichever the search text
        // calls for, and has settled before the selection is set. The items are thus judged
        // against a finished list.
        model->isSearchActive() ? model->performSearch() : model->reloadDocuments();
        settleBackgroundWork();
        model->setSelectedDocumentIDs(c.selection);
        EXPECT_EQ(switched(), c.enabled) << c.name;
    }

    model->setSearchText("");
    model->reloadDocuments();
    // Filing one document leaves the undo record that enables the item; triggering the item uses
    // the record up and disables it again.
    model->file(a, group);
    EXPECT_TRUE(item("Dokument", "Ablegen rückgängig machen").isEnabled());
    item("Dokument", "Ablegen rückgängig machen").trigger();
    EXPECT_FALSE(item("Dokument", "Ablegen rückgängig machen").isEnabled());

    // An undo record of another library cannot be undone here.
    model->file(a, group);
    ASSERT_TRUE(item("Dokument", "Ablegen rückgängig machen").isEnabled());
    openLibrary("Zweite");
    EXPECT_FALSE(item("Dokument", "Ablegen rückgängig machen").isEnabled());
}

TEST_F(TessoraCommandsTest, MoveToInboxTakesTheDocumentOutOfItsGroupWithoutUndoOrToast) {
    make();
    openLibrary();
    const qint64 group = addGroup("Rechnungen");
    const qint64 id = addDocument({.name = "Strom", .state = DocumentState::filed, .folder = group});
    // The item is disabled for a selection that is not listed, so the view has to be one that
    // shows a filed document.
    model->selectSidebar(SidebarItem::all());
    model->setSelectedDocumentIDs({id});
    QStringList toasts;
    recordToasts(toasts);

    item("Dokument", "In den Posteingang").trigger();
    settleBackgroundWork();  // the lists that show the move
    // Read from the library, so this checks what was stored and not what the lists show.
    const LibraryDocument moved = *library->document(id);
    EXPECT_EQ(moved.state, DocumentState::inbox);
    EXPECT_EQ(moved.folderID, std::nullopt);
    EXPECT_EQ(model->counts().inbox, 1) << "the lists were reloaded";
    EXPECT_TRUE(model->isBuildingModel()) << "a classifier rebuild was asked for";
    EXPECT_FALSE(model->lastFiling());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(TessoraCommandsTest, IntegrityCheckRevealAndSearchFocusAreCarriedOutHere) {
    make();
    QStringList toasts;
    recordToasts(toasts);

    // Without a library none of them does anything but the search focus.
    item("Sicherung", "Integrität prüfen").trigger();
    settleBackgroundWork();
    item("Import", "Bibliothek im Dateimanager zeigen").trigger();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_TRUE(panels->revealed.isEmpty());

    openLibrary();
    item("Sicherung", "Integrität prüfen").trigger();
    EXPECT_TRUE(toasts.isEmpty()) << "the check answers from the event loop, not while the GUI waits";
    settleBackgroundWork();
    EXPECT_EQ(toasts, QStringList{"Integritätsprüfung: ok"});
    EXPECT_FALSE(model->errorMessage());
    item("Import", "Bibliothek im Dateimanager zeigen").trigger();
    EXPECT_EQ(panels->revealed, QStringList{library->rootURL()});

    // Every press asks again.
    const qint64 before = model->searchFocusRequest();
    item("Bearbeiten", "Suchen").trigger();
    item("Bearbeiten", "Suchen").trigger();
    // The request is a counter, not a flag, so a second press is still a change that can be
    // noticed: from 4, two presses lead to 6.
    EXPECT_EQ(model->searchFocusRequest(), before + 2);
}

TEST_F(TessoraCommandsTest, AFailedIntegrityCheckIsTheModelsError) {
    make();
    // A table of its own spread over many pages, one of which is then overwritten in the file; the
    // connection lets go of the pages it keeps, so that the check reads them from the file.
    openLibrary();
    library->db().run("CREATE TABLE filler (x INTEGER PRIMARY KEY, y TEXT)");
    // 200 rows of 300 letters are about 60,000 bytes, some fifteen pages of 4096 bytes or more.
    // The table has to be that long because the page damaged below is the third after its root
    // page.
    for (int i = 0; i < 200; ++i)
        library->db().run("INSERT INTO filler (y) VALUES (?)", {QString(300, QChar('a' + i % 26))});
    // Moves the pages from the write-ahead log into the database file. A page still in the log
    // would be read from there and hide the damage.
    library->db().checkpoint();
    const qint64 root = *library->db().scalarInt("SELECT rootpage FROM sqlite_schema WHERE name = 'filler'");
    const qint64 pageSize = *library->db().scalarInt("PRAGMA page_size");
    {
        // The block closes the file, which flushes the written bytes before the check reads them.
        QFile database(library->rootURL() + "/tessora.sqlite");
        ASSERT_TRUE(database.open(QIODevice::ReadWrite));
        // SQLite numbers its pages from 1, so page n starts at (n - 1) * pageSize. With the root
        // on page 10 and pages of 4096 bytes, page 13 is overwritten from byte 49152 on.
        ASSERT_TRUE(database.seek((root + 3 - 1) * pageSize));
        database.write(QByteArray(int(pageSize), '\x7f'));
    }
    library->db().run("PRAGMA shrink_memory");

    item("Sicherung", "Integrität prüfen").trigger();
    settleBackgroundWork();
    ASSERT_TRUE(model->errorMessage());
    // Only the beginning is compared, so the test does not depend on any details that follow it.
    EXPECT_TRUE(
        model->errorMessage()->startsWith("Integritätsprüfung fehlgeschlagen: Die Datenbank der Bibliothek "
                                          "ist beschädigt."))
        << model->errorMessage()->toStdString();
}

TEST_F(TessoraCommandsTest, FilingIntoAPickedGroupFilesTheSelectionAsItIsThen) {
    make();
    openLibrary();
    const qint64 group = addGroup("Rechnungen");
    const qint64 a = addDocument({.name = "Strom"});
    const qint64 b = addDocument({.name = "Gas"});
    model->reloadAll();
    const auto stateOf = [&](qint64 id) { return library->document(id)->state; };

    struct Case {
        const char* name;
        AppState::DocumentIDs selection;
        std::vector<qint64> filed;
        bool undo;
    };
    const Case cases[] = {
        {"one: a filing that can be undone", {a}, {a}, true},
        {"several: all of them, without undo", {a, b}, {a, b}, false},
        {"none by the time of the pick", {}, {}, false},
    };
    for (const Case& c : cases) {
        // Both documents return to the inbox and the last filing is forgotten, so no case inherits
        // the result of the one before.
        for (qint64 id : {a, b}) library->move(id, std::nullopt, DocumentState::inbox);
        model->setLastFiling(std::nullopt);
        model->reloadAll();
        // The picker is opened with a selected in every case, and the selection changes before the
        // pick. A handler that kept the selection from the time of opening would file a in the
        // last case, where nothing may be filed.
        model->setSelectedDocumentIDs({a});
        item("Dokument", "Ablegen in …").trigger();
        ASSERT_TRUE(model->showFolderPicker()) << c.name;
        // Closing the picker here lets the next round's assertion prove that the item opened it
        // again.
        model->setShowFolderPicker(false);
        model->setSelectedDocumentIDs(c.selection);
        // Calls the handler with the chosen group, as a pick in the dialog would.
        model->folderPickerHandler()(group);
        settleBackgroundWork();  // several documents move on a pool
        for (qint64 id : {a, b}) {
            const bool filed = std::find(c.filed.begin(), c.filed.end(), id) != c.filed.end();
            EXPECT_EQ(stateOf(id), filed ? DocumentState::filed : DocumentState::inbox) << c.name;
        }
        EXPECT_EQ(model->lastFiling().has_value(), c.undo) << c.name;
    }
}

TEST_F(TessoraCommandsTest, ItemsCallTheirOperationsAndOpenTheirWindows) {
    make();
    openLibrary();
    // The 200 letters let the document count as having a text layer, so both OCR items find
    // nothing to do and answer with a toast.
    const qint64 id = addDocument({.name = "Strom", .text = QString(200, 'x')});
    model->reloadAll();
    model->setSelectedDocumentIDs({id});
    QStringList toasts;
    recordToasts(toasts);

    // The panels' first line says which operation asked.
    const auto panelOf = [&](const QString& menu, const QString& title) {
        // An answer with nothing chosen is queued, so the operation can ask its question but gets
        // no file to work on. Comparing the number of requests before and after keeps an earlier
        // panel's message from passing as this one's.
        panels->openAnswers.push_back({});
        const size_t before = panels->openRequests.size();
        item(menu, title).trigger();
        return panels->openRequests.size() > before ? panels->openRequests.back().message : QString();
    };
    EXPECT_EQ(panelOf("Datei", "Dateien importieren …"), "Dokumente in den Posteingang importieren");
    EXPECT_EQ(panelOf("Datei", "Ordner importieren …"), "Ordner samt Unterordnern als Gruppen übernehmen");
    EXPECT_FALSE(panelOf("Sicherung", "Sicherung erstellen …").isEmpty());
    EXPECT_FALSE(panelOf("Sicherung", "Sicherung wiederherstellen …").isEmpty());
    EXPECT_FALSE(panelOf("Sicherung", "Bibliothek exportieren …").isEmpty());
    // Drops answers that no panel has taken, so that they cannot reach a later one.
    panels->openAnswers.clear();

    item("Datei", "Neue Gruppe …").trigger();
    EXPECT_TRUE(model->showNewFolderSheet());
    // No parent means that the new group is created at the top level.
    EXPECT_EQ(model->newFolderParentID(), std::nullopt);

    item("Dokument", "Vorschlag übernehmen").trigger();
    item("Import", "OCR für Auswahl").trigger();
    item("Import", "Alle Scans OCR-en").trigger();
    // The toasts stand in the order of the three triggers: the suggestion, OCR for the selection,
    // OCR for all scans.
    EXPECT_EQ(toasts, QStringList({"Für dieses Dokument gibt es noch keinen Vorschlag.",
                                   "Keine Scans ohne Textebene gefunden.",
                                   "Alle PDFs haben bereits eine Textebene."}));

    item("Dokument", "In den Papierkorb").trigger();
    EXPECT_EQ(library->document(id)->state, DocumentState::trash);

    item("Hilfe", "tessora Hilfe").trigger();
    item("Hilfe", "Lizenzen").trigger();
    item("Bearbeiten", "Einstellungen …").trigger();
    // Every counter stands at exactly 1, so no item opened another one's window.
    EXPECT_EQ(helpOpened, 1);
    EXPECT_EQ(licensesOpened, 1);
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(TessoraCommandsTest, TheUpdateItemExistsOnlyWithAnUpdateCheckAndWaitsForARunningOne) {
    // The fixture's updater finds no setting for any key, and without a configured check the item
    // is left out of the menu, not just disabled.
    make();
    EXPECT_FALSE(commands->action("Hilfe", "Nach Updates suchen …"));

    FeedSigner signer;
    FeedServer server;
    server.answer("/feed.txt", {200, signedFeed(signer, "0.1", "https://tessora.example/0.1"), {}});
    // The function answers the two settings a check needs and returns an invalid value for other
    // keys. It refers to signer and server, which are declared earlier and so outlive the updater.
    // The address contains the port that the server was given when it started to listen.
    UpdaterModel configured(
        [&](const QString& key) -> QVariant {
            if (key == "updateFeedURL") return server.url("/feed.txt").toString();
            if (key == "updatePublicKey") return signer.publicKey();
            return {};
        },
        std::make_unique<QSettings>(updateDir.file("c.ini"), QSettings::IniFormat));
    // Builds the menus anew, as the item's existence is settled when the commands are created.
    make(configured);
    QAction& check = item("Hilfe", "Nach Updates suchen …");
    EXPECT_TRUE(check.isEnabled());
    EXPECT_EQ(outline(bar).last(),
              "Hilfe: tessora Hilfe (F1, Ctrl+?) | Lizenzen | — | Nach Updates suchen … | — | "
              "Über tessora");

    // The spy is in place before the trigger, so the signal cannot be missed.
    QSignalSpy finished(&configured, &UpdaterModel::checkFinished);
    check.trigger();
    // The server answers from this thread's event loop, which does not run between the trigger and
    // this line. The check is therefore certain to be still waiting here; wait() below lets it
    // finish.
    EXPECT_FALSE(check.isEnabled()) << "while the check runs";
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(check.isEnabled());
    EXPECT_EQ(server.requestCount(), 1);
}

}  // namespace
}  // namespace tessora::test
