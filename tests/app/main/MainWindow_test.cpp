/*
 * Drives a real main window with simulated keys, clicks and menu triggers, and compares its menus,
 * shortcuts, sheets and sizes with what the help and the model say. Each test fills the library
 * first if it needs one, then makes or shows the window through the fixture, and reads the outcome
 * from the library, the model or the widgets on screen. Key tests depend on activation and focus,
 * so they wait for a window to become active before they type into it. Windows borrow the document
 * model and an update model, which decides whether the update item and the update section appear.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include "app/main/MainWindowFixture.h"
#include "support/Printers.h"
#include "ui/detail/PDFViewer.h"
#include "ui/help/HelpContent.h"
#include "ui/help/HelpQuotes.h"
#include "ui/help/HelpView.h"
#include "ui/settings/FolderPickerSheet.h"
#include "ui/settings/MigrationSettingsView.h"
#include "ui/settings/MigrationSheet.h"
#include "ui/settings/NewFolderSheet.h"
#include "ui/settings/SettingsView.h"
#include "ui/window/ContentView.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/LibraryWindow.h"
#include "ui/window/ShortcutText.h"

namespace tessora::test {
namespace {

// Turns commands into text so that a failed comparison with an empty list prints the missing ones
// by name. Menu "Hilfe", item "Lizenzen" and shortcut "F2" would give "Hilfe › Lizenzen [F2]"; no
// commands give an empty list.
QStringList described(const QList<HelpMenuCommand>& commands) {
    QStringList result;
    for (const HelpMenuCommand& command : commands)
        result << command.menu + " › " + command.item + " [" + command.shortcut + "]";
    return result;
}

struct MainWindowTest : MainWindowFixture {
    // Builds an update model whose lookup answers the feed and key settings and returns an invalid
    // QVariant for everything else. Its settings file differs from the one of the fixture's
    // updater, so the two models share no stored state. The caller owns the result; a window made
    // with it holds a borrowed reference.
    std::unique_ptr<UpdaterModel> configuredUpdater() {
        return std::make_unique<UpdaterModel>(
            [](const QString& key) -> QVariant {
                if (key == "updateFeedURL") return "https://updates.tessora.example/feed.txt";
                if (key == "updatePublicKey") return "c2NobMO8c3NlbA==";
                return {};
            },
            std::make_unique<QSettings>(updateDir.file("configured.ini"), QSettings::IniFormat));
    }
};

TEST_F(MainWindowTest, EveryCommandTheHelpQuotesIsInTheMenuBar) {
    // The window is made but not shown, since the menu bar can be read without being on screen.
    make();
    EXPECT_EQ(
        described(missingMenuCommands(helpQuotes(HelpLibrary::groups()).menuCommands, *window->menuBar())),
        QStringList());

    // A build with an update check quotes its item too, and has it.
    const auto configured = configuredUpdater();
    // Declared after the update model it borrows, so it is destroyed before it at the end of the
    // test.
    MainWindow withUpdates(*model, *configured);
    const QList<HelpGroup> manual = helpContent({"~/Dokumente/tessora", "updates.tessora.example"});
    const QList<HelpMenuCommand> quotes = helpQuotes(manual).menuCommands;
    // Proves first that the manual quotes the update item at all. Without this, the comparison
    // below would also pass for a manual that leaves the item out.
    EXPECT_TRUE(std::any_of(quotes.begin(), quotes.end(),
                            [](const HelpMenuCommand& c) { return c.item == "Nach Updates suchen …"; }));
    EXPECT_EQ(described(missingMenuCommands(quotes, *withUpdates.menuBar())), QStringList());
}

// The help's list of shortcuts names every key of the menus and of the PDF preview.
TEST_F(MainWindowTest, TheHelpListsEveryShortcutOfTheMenusAndThePDFPreview) {
    // Each row of the topic becomes one string, the key first and its meaning after a space, so
    // that a key can be looked up as the start of a row.
    QStringList listed;
    for (const HelpTopic& topic : HelpLibrary::topics())
        if (topic.id == "shortcuts")
            for (const HelpSection& section : topic.sections)
                for (const HelpBlock& block : section.blocks)
                    for (const HelpRow& row : block.rows) listed << row.key.plain() + " " + row.value.plain();
    // The space after the key makes the match exact: "F1" finds the row "F1 Hilfe" but not "F10
    // Hilfe". An action with several shortcuts is looked up by its first.
    const auto isListed = [&](const QAction& action) {
        const QString keys = shortcutText(action.shortcut());
        return std::any_of(listed.begin(), listed.end(),
                           [&](const QString& row) { return row.startsWith(keys + " "); });
    };
    make();
    QStringList missing;
    for (const QAction* menu : window->menuBar()->actions())
        for (const QAction* item : menu->menu()->actions())
            if (!item->shortcuts().isEmpty() && !isListed(*item)) missing << item->text();
    // The preview's keys belong to actions added to the viewer itself, so a viewer without a
    // document is enough to read them.
    PDFViewer viewer;
    for (const QAction* action : viewer.actions())
        if (!action->shortcuts().isEmpty() && !isListed(*action)) missing << action->text();
    EXPECT_EQ(missing, QStringList());
}

// Qt triggers neither action when two enabled ones in the same context share a key, so a second
// claim would silently disable a menu shortcut. A document is listed and the window shown first,
// so that the claims of the views then present are counted too.
TEST_F(MainWindowTest, NoShortcutOfTheMenusIsClaimedTwice) {
    openLibrary();
    addDocument({.name = "Brief"});
    model->reloadAll();
    show();
    QHash<QString, int> claims;
    for (const QAction* action : window->findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts())
            ++claims[key.toString(QKeySequence::PortableText)];
    // Shortcut objects and actions compete for the same keys in Qt, so both are counted in one
    // table.
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>())
        ++claims[shortcut->key().toString(QKeySequence::PortableText)];
    for (const QAction* menu : window->menuBar()->actions())
        for (const QAction* item : menu->menu()->actions())
            for (const QKeySequence& key : item->shortcuts()) {
                // The menu's own action is one of the claims counted above, so the right count is
                // 1, not 0. A value of 2 or more means that something else in the window has the
                // key. Keys that no menu uses are left unchecked.
                const QString text = key.toString(QKeySequence::PortableText);
                EXPECT_EQ(claims.value(text), 1) << text.toStdString();
            }
}

TEST_F(MainWindowTest, KeysOpenTheWindowsAndTextFieldsKeepTheirEditingKeys) {
    openLibrary();
    const qint64 id = addDocument({.name = "Brief"});
    model->reloadAll();
    model->setSelectedDocumentIDs({id});
    show();

    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_TRUE(shownWindow<HelpView>());
    // The window just opened may have taken the activation, and shortcuts go by the active window,
    // so the main window has to be active again before the next key.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(shownWindow<SettingsView>());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // Strg+F puts the keyboard into the search field, where Strg+Rücktaste deletes a word and leaves
    // the selected document where it is.
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    auto* field = window->content()->libraryWindow()->searchField();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, "Brief Amt");
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "Brief ");
    EXPECT_EQ(library->document(id)->state, DocumentState::inbox);

    // Elsewhere it moves the selection to the trash.
    model->setSearchText("");
    // Selects the document anew after the search, so that the trash command has something to act
    // on once the list has the keyboard.
    model->setSelectedDocumentIDs({id});
    window->content()->libraryWindow()->documentList()->listView()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(library->document(id)->state, DocumentState::trash);
}

// Each kind of editable field of the library window edits with the keys that are menu shortcuts too
// ("In den Papierkorb" has Strg+Rücktaste, "Bearbeiten" the standard keys), and the selected document
// stays where it is.
TEST_F(MainWindowTest, EveryTextFieldOfTheWindowKeepsItsEditingKeysFromTheMenus) {
    openLibrary();
    const qint64 id = addDocument({.name = "Brief", .text = "Amt Stadt Mahnung"});
    addDocument({.name = "Zweites"});
    model->reloadAll();
    model->setSelectedDocumentIDs({id});
    show();
    LibraryWindow* libraryWindow = window->content()->libraryWindow();
    ASSERT_TRUE(libraryWindow);
    // The inspector's fields, scrolled into view; the metadata bar below the document has its own
    // "comment", a label.
    const auto inInspector = [&](const char* name) {
        // Searching below the inspector keeps widgets of the same name elsewhere out. A missing
        // inspector or field gives null, which the test asserts on before it uses the field.
        auto* inspector = libraryWindow->detailColumn()->findChild<QScrollArea*>("inspectorView");
        QWidget* field = inspector ? inspector->widget()->findChild<QWidget*>(QLatin1String(name)) : nullptr;
        if (field) inspector->ensureWidgetVisible(field);
        return field;
    };
    struct Field {
        const char* name;
        // A function instead of a pointer, so that each field is looked up just before its turn
        // and not held from before the earlier fields were edited.
        std::function<QWidget*()> find;
    };
    const Field fields[] = {
        {"name", [&] { return inInspector("name"); }},
        {"tags", [&] { return inInspector("tags"); }},
        {"comment", [&] { return inInspector("comment"); }},
        {"sender", [&] { return inInspector("correspondent"); }},
        {"search", [&]() -> QWidget* { return libraryWindow->searchField(); }},
    };
    // The keys in turn after "Amt Stadt Mahnung" was typed, each with the field's text afterwards.
    struct Step {
        QKeyCombination key;
        const char* text;
    };
    // The steps build on one another, so their order matters. Cutting the selected "Amt Stadt "
    // empties the field and fills the clipboard, pasting brings the text back, undo takes the
    // paste away and redo restores it. Selecting and copying must leave the text as it is.
    const Step steps[] = {
        {Qt::CTRL | Qt::Key_Backspace, "Amt Stadt "},  // the word before the cursor goes
        {Qt::CTRL | Qt::Key_A, "Amt Stadt "},
        {Qt::CTRL | Qt::Key_X, ""},
        {Qt::CTRL | Qt::Key_V, "Amt Stadt "},
        {Qt::CTRL | Qt::Key_Z, ""},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, "Amt Stadt "},
        {Qt::CTRL | Qt::Key_A, "Amt Stadt "},
        {Qt::CTRL | Qt::Key_C, "Amt Stadt "},
    };
    // Handles the two widget classes used by the fields above. Any other class would end in a null
    // pointer at the second cast, so a new kind of field needs its own branch here.
    const auto textOf = [](QWidget* field) {
        if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
        return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
    };
    const std::optional<qint64> folder = library->document(id)->folderID;
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        QWidget* field = f.find();
        ASSERT_TRUE(field);
        ASSERT_TRUE(field->isVisible());
        // Clicked as a user does: a text edit takes the click on its viewport.
        auto* area = qobject_cast<QAbstractScrollArea*>(field);
        QTest::mouseClick(area ? area->viewport() : field, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), field);
        // The click may leave the cursor in the middle of the text, and Backspace deletes only
        // what lies before it. Going to the end first lets the loop below empty the field.
        QTest::keyClick(field, Qt::Key_End);
        while (!textOf(field).isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, "Amt Stadt Mahnung");
        for (const Step& step : steps) {
            SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
            QTest::keyClick(field, step.key.key(), step.key.keyboardModifiers());
            EXPECT_EQ(textOf(field), QString(step.text));
            // Checked after every key, not once at the end, so that a failure names the key that
            // reached a menu command.
            EXPECT_EQ(library->document(id)->state, DocumentState::inbox);
            EXPECT_EQ(library->document(id)->folderID, folder);
            EXPECT_EQ(model->selectedDocumentIDs(), QSet<qint64>{id});
        }
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "Amt Stadt ");
    }
}

TEST_F(MainWindowTest, TheEditMenuActsOnTheFocusedWidget) {
    openLibrary();
    const qint64 a = addDocument({.name = "A"});
    const qint64 b = addDocument({.name = "B"});
    const qint64 c = addDocument({.name = "C"});
    model->reloadAll();
    model->setSelectedDocumentIDs({a});
    show();
    LibraryWindow* libraryWindow = window->content()->libraryWindow();
    ASSERT_TRUE(libraryWindow);
    TessoraCommands& commands = *window->commands();
    const auto item = [&](const char* title) { return commands.action("Bearbeiten", title); };
    // Joins the titles of the enabled items in a fixed order, so one comparison shows both what is
    // enabled and what is not.
    const auto enabled = [&] {
        QStringList on;
        for (const char* title :
             {"Rückgängig", "Wiederholen", "Ausschneiden", "Kopieren", "Einfügen", "Alles auswählen"})
            if (item(title)->isEnabled()) on << title;
        return on.join(", ");
    };

    QLineEdit* search = libraryWindow->searchField();
    search->setFocus();
    // The clipboard outlives a single test, so it is emptied to make sure that pasting has nothing
    // to offer.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(enabled(), "") << "an empty field without anything to paste";
    QTest::keyClicks(search, "Rechnung");
    // Typing gives something to undo and to select. Cutting and copying still lack a selection,
    // and pasting still lacks a clipboard text.
    EXPECT_EQ(enabled(), "Rückgängig, Alles auswählen");
    item("Alles auswählen")->trigger();
    EXPECT_EQ(search->selectedText(), "Rechnung");
    EXPECT_EQ(enabled(), "Rückgängig, Ausschneiden, Kopieren, Alles auswählen");
    item("Ausschneiden")->trigger();
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Rechnung");
    item("Einfügen")->trigger();
    EXPECT_EQ(search->text(), "Rechnung");
    item("Rückgängig")->trigger();
    EXPECT_EQ(search->text(), "");
    item("Wiederholen")->trigger();
    EXPECT_EQ(search->text(), "Rechnung");
    // Clears the search in the model as well and reloads, so that all three documents are rows
    // again before the list selects everything.
    search->clear();
    model->setSearchText("");
    model->reloadAll();

    // The document list selects all its rows, through the model's selection; nothing else there.
    QAbstractItemView* list = libraryWindow->documentList()->listView();
    list->setFocus();
    EXPECT_EQ(enabled(), "Alles auswählen");
    item("Alles auswählen")->trigger();
    EXPECT_EQ(model->selectedDocumentIDs(), (QSet<qint64>{a, b, c}));
}

TEST_F(MainWindowTest, QuitHelpAndSettingsWorkFromEveryWindowAndClosingTheLibraryWindowQuits) {
    openLibrary();
    show();
    QTest::keyClick(window.get(), Qt::Key_F1);
    HelpView* help = shownWindow<HelpView>();
    ASSERT_TRUE(help);
    help->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(help, Qt::Key_Comma, Qt::ControlModifier);
    SettingsView* settings = shownWindow<SettingsView>();
    ASSERT_TRUE(settings) << "Strg+, in the help window";
    // Closed so that the help window found after F1 in the settings must be a newly opened one.
    help->close();
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    QTest::keyClick(settings, Qt::Key_F1);
    ASSERT_TRUE(shownWindow<HelpView>()) << "F1 in the settings window";

    // Strg+Q in the settings window ends the event loop; so does closing the library window, which
    // closes the other windows with it.
    const auto runUntilQuit = [](std::function<void()> act) {
        // The action is queued, not called, because a quit before the event loop runs would have
        // no effect. The guard ends a loop that nobody quits after 20000 ms with code 1, so a
        // result of 0 means that the action itself led to the quit.
        QTimer::singleShot(0, act);
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(20000);
        return QApplication::exec();
    };
    EXPECT_EQ(runUntilQuit([&] {
                  shownWindow<SettingsView>()->activateWindow();
                  EXPECT_TRUE(QTest::qWaitForWindowActive(shownWindow<SettingsView>()));
                  QTest::keyClick(shownWindow<SettingsView>(), Qt::Key_Q, Qt::ControlModifier);
              }),
              0);

    show();
    QTest::keyClick(window.get(), Qt::Key_F1);
    QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(shownWindow<HelpView>() && shownWindow<SettingsView>());
    EXPECT_EQ(runUntilQuit([&] { window->close(); }), 0);
    EXPECT_FALSE(shownWindow<HelpView>());
    EXPECT_FALSE(shownWindow<SettingsView>());
}

TEST_F(MainWindowTest, TheLibraryWindowPresentsItsSheetsWhileTheModelAsks) {
    openLibrary();
    show();
    struct Case {
        const char* name;
        void (AppState::*set)(bool);
        std::function<bool()> sheetShown;
    };
    const Case cases[] = {
        {"new group", &AppState::setShowNewFolderSheet,
         [] { return shownWindow<NewFolderSheet>() != nullptr; }},
        {"group picker", &AppState::setShowFolderPicker,
         [] { return shownWindow<FolderPickerSheet>() != nullptr; }},
        {"migration", &AppState::setShowMigrationSheet,
         [] { return shownWindow<MigrationSheet>() != nullptr; }},
    };
    // One sheet at a time: the flag is set, the sheet checked, the flag cleared and the sheet
    // awaited gone. Otherwise the active modal widget of the next case could still be the previous
    // sheet.
    for (const Case& c : cases) {
        (model.get()->*c.set)(true);
        ASSERT_TRUE(waitUntil(c.sheetShown)) << c.name;
        QDialog* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(sheet) << c.name;
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal) << c.name;
        // A window-modal dialog blocks the window it belongs to, so its parent has to lie in the
        // main window.
        EXPECT_EQ(sheet->window()->parentWidget()->window(), window.get()) << c.name;
        (model.get()->*c.set)(false);
        EXPECT_TRUE(waitUntil([&] { return !c.sheetShown(); })) << c.name;
    }
}

TEST_F(MainWindowTest, TheWindowOpensCentredAtLeastAsLargeAsItsContentNeeds) {
    show();
    EXPECT_EQ(window->windowTitle(), "tessora");
    // The area without panels and the like, which is what the window can really use. With 1000
    // pixels available, the width demanded below is at most 984.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // On a screen narrower than the content's least width the least width gives way to the screen.
    EXPECT_GE(window->minimumSizeHint().width(), std::min(ContentView::leastWidth, area.width() - 16));
    EXPECT_GE(window->minimumSizeHint().height(), ContentView::leastHeight);
    EXPECT_LE(window->frameGeometry().width(), area.width());
    // Centred up to the window's decorations, which are not known before it is shown.
    EXPECT_LE((window->frameGeometry().center() - area.center()).manhattanLength(), 16);
    // No library yet: the setup view, under the menu bar.
    EXPECT_TRUE(window->content()->setupView());
    EXPECT_EQ(window->menuBar()->actions().size(), 6);
}

TEST_F(MainWindowTest, ShowingTheWindowStartsTheUpdaterOnceAndOnlyWithAnUpdateCheck) {
    make(updater);
    show();
    EXPECT_FALSE(updater.started());

    const auto configured = configuredUpdater();
    // Assigning a new window constructs it before the old one goes, so the old one is removed
    // first and the two never exist together.
    window.reset();
    make(*configured);
    EXPECT_FALSE(configured->started()) << "made, not shown";
    show();
    EXPECT_TRUE(configured->started());
    window->hide();
    window->show();
    EXPECT_TRUE(configured->started());
}

TEST_F(MainWindowTest, TheSettingsWindowHasTheUpdateSectionExactlyWhenTheWindowsUpdateModelChecks) {
    openLibrary();
    for (const bool withCheck : {false, true}) {
        SCOPED_TRACE(withCheck);
        // Null without a check, in which case the fixture's updater is used, whose lookup answers
        // nothing.
        const std::unique_ptr<UpdaterModel> configured = withCheck ? configuredUpdater() : nullptr;
        make(configured ? *configured : updater);
        window->commands()->action("Bearbeiten", "Einstellungen …")->trigger();
        SettingsView* settings = shownWindow<SettingsView>();
        ASSERT_TRUE(settings);
        const auto* general = qobject_cast<SettingsForm*>(settings->page(SettingsTab::general));
        ASSERT_TRUE(general);
        // Comparing with the flag covers both directions: the last section must be the update
        // section with a check and must be another one without.
        EXPECT_EQ(general->sections().last()->header() == "Aktualisierung", withCheck);
        // The settings window and the main window borrow the update model: they go first.
        settings->close();
        // Closing only schedules the settings window's deletion; this carries it out now, while
        // the models it borrows still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
    }
}

// The take-over reads a copy of Zotero's database, which a running Zotero holds locked, and Zotero knows
// no ratings: the sheet, the settings tab and the help say so alike.
TEST_F(MainWindowTest, SheetTabAndHelpDescribeTheTakeOverAlike) {
    MigrationSheet sheet(*model);
    MigrationSettingsView tab(*model);
    QStringList help;
    for (const HelpTopic& topic : HelpLibrary::topics()) {
        if (topic.id != "migration") continue;
        help << topic.intro.plain();
        for (const HelpSection& section : topic.sections)
            for (const HelpBlock& block : section.blocks)
                for (const HelpText& item : block.items) help << item.plain();
    }
    // Joined by line breaks, so that a phrase cannot be found across the end of one text and the
    // start of the next.
    const std::pair<const char*, QString> places[] = {
        {"sheet", widgetTexts(sheet).join('\n')},
        {"settings tab", widgetTexts(tab).join('\n')},
        {"help", help.join('\n')},
    };
    for (const auto& [place, text] : places) {
        SCOPED_TRACE(place);
        for (const char* said : {"eine Kopie", "Beenden Sie Zotero", "es zu schließen"})
            EXPECT_TRUE(text.contains(said)) << said;
        for (const char* unsaid : {"geöffnet", "direkt aus", "muss dafür nicht laufen"})
            EXPECT_FALSE(text.contains(unsaid)) << unsaid;
        // The full sentence contains the word once, so equal counts mean that every mention of
        // ratings is that sentence. Two mentions with one sentence give 2 against 1 and fail; a
        // place without any mention passes with 0 and 0.
        EXPECT_EQ(text.count("Bewertung"), text.count("Bewertungen kennt Zotero nicht"));
    }
}

}  // namespace
}  // namespace tessora::test
