#include "ui/window/LibraryWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include "model/support/ModelFixture.h"
#include "platform/Paths.h"
#include "support/OutsideDrop.h"
#include "support/Printers.h"
#include "ui/window/BusyIndicator.h"
#include "ui/window/ContentView.h"
#include "ui/window/DocumentDrag.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/SidebarModel.h"
#include "ui/window/SidebarView.h"
#include "ui/window/StatusOverlay.h"
#include "ui/window/Symbols.h"
#include "ui/window/ToastView.h"
#include "ui/window/WindowTestValues.h"

namespace tessora::test {
namespace {

using Doc = ModelFixture::Document;

// The parts of other layers, as stand-ins that record what the window asks of them.
struct FakeParts {
    int setupViewsMade = 0;
    int sheetPresentations = 0;
    QWidget* sheetsWindow = nullptr;
    int helpOpened = 0;

    // The functions capture this object and write to its counters, so it has to outlive the window
    // or view that receives them. The widgets they make belong to the parent passed in.
    WindowParts parts() {
        WindowParts made;
        made.makeSetupView = [this](AppState&, QWidget* parent) {
            ++setupViewsMade;
            auto* label = new QLabel(QStringLiteral("Einrichtung"), parent);
            label->setObjectName(QStringLiteral("setupView"));
            return label;
        };
        made.makeDetailColumn = [](AppState&, QWidget* parent) {
            auto* column = new QLabel(QStringLiteral("Details"), parent);
            column->setObjectName(QStringLiteral("detailColumn"));
            // This is the least detail width that the column test adds to the other two columns
            // and checks against the window's least width.
            column->setMinimumWidth(641);
            return column;
        };
        // No sheet is shown; the count and the address tell a test how often, and for which
        // window, the sheets were requested.
        made.presentSheets = [this](AppState&, QWidget& window) {
            ++sheetPresentations;
            sheetsWindow = &window;
        };
        made.openHelp = [this] { ++helpOpened; };
        return made;
    }
};

struct LibraryWindowTest : ModelFixture {
    // Runs before the first test of the suite, because the toolbar test expects an icon on each
    // button as soon as a window is built.
    static void SetUpTestSuite() { Symbols::installIconTheme(); }
    FakeParts fakes;
    std::unique_ptr<LibraryWindow> window;

    // Search waits of 120 ms: long enough to type a word within one, short enough for a test.
    LibraryWindowTest() {
        // The model is replaced here, before a test opens a library in it or a window keeps a
        // reference to it.
        ModelTimings timings = testTimings();
        timings.searchDebounce = std::chrono::milliseconds(120);
        model = makeModel(timings);
    }

    // The window is built on the model as it stands, so a test prepares its library first. The
    // starting size is the one that the expected column widths belong to, and waiting for exposure
    // makes sure that positions are settled before a test drops something on them.
    LibraryWindow& show() {
        window = std::make_unique<LibraryWindow>(*model, fakes.parts());
        window->resize(1340, 880);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    QStringList listedNames() const {
        QStringList names;
        for (const LibraryDocument& document : model->listedDocuments()) names << document.name;
        return names;
    }
    QStringList hitNames() const {
        QStringList names;
        for (const SearchHit& hit : model->searchHits()) names << hit.document.name;
        return names;
    }
    // A drop from outside the application at `at` of the window: whether the window took it.
    bool dropAt(QPoint at, const QMimeData& data) { return dropFromOutside(*window, at, data); }
    // Drops take window coordinates, so the centre has to be mapped from the widget up to the
    // window.
    QPoint centreOf(QWidget* widget) const { return widget->mapTo(window.get(), widget->rect().center()); }
};

TEST_F(LibraryWindowTest, ThreeColumnsAtTheirWidthsUnderTheToolbar) {
    openLibrary();
    show();
    QSplitter& columns = *window->columns();
    // The following checks index into the columns, so a wrong count has to end the test here.
    ASSERT_EQ(columns.count(), 3);
    EXPECT_EQ(columns.widget(0), window->sidebar());
    EXPECT_EQ(columns.widget(1), window->documentList());
    EXPECT_EQ(columns.widget(2)->objectName(), "detailColumn");
    const QList<int> sizes = columns.sizes();
    EXPECT_EQ(sizes[0], 238);
    EXPECT_EQ(sizes[1], 430);
    // Of the 1340 pixels, 238 and 430 go to the first two columns, which leaves 672 minus the two
    // handles.
    EXPECT_GT(sizes[2], 600);

    // The narrowest columns fit the main window's least width, also with the inspector's width.
    EXPECT_LE(200 + 300 + 641 + 2 * columns.handleWidth(), ContentView::leastWidth);
    window->resize(ContentView::leastWidth, ContentView::leastHeight);
    // The new size reaches the columns through queued layout events; without this the old widths
    // could be read.
    QCoreApplication::processEvents();
    EXPECT_GE(columns.sizes()[0], 200);
    EXPECT_GE(columns.sizes()[1], 300);
    EXPECT_GE(columns.sizes()[2], 641);
    // The handles are not part of the sizes, so the sum may stay below the window's width but not
    // exceed it.
    EXPECT_LE(columns.sizes()[0] + columns.sizes()[1] + columns.sizes()[2], ContentView::leastWidth);

    // The toolbar: four items, then the search field at the end.
    QStringList items;
    // A button is written as its text and tooltip, a field as its placeholder in brackets. A
    // widget of another kind adds no entry, so it does not disturb the comparison.
    for (QAction* action : window->toolBar()->actions()) {
        if (QWidget* widget = window->toolBar()->widgetForAction(action)) {
            if (auto* button = qobject_cast<QToolButton*>(widget)) {
                items << button->text() + " · " + button->toolTip();
                EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
            } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
                items << "[" + field->placeholderText() + "]";
            }
        }
    }
    EXPECT_EQ(items, QStringList({"Importieren · Dokumente oder Ordner importieren",
                                  "Neue Gruppe · Neue Gruppe anlegen",
                                  "Informationen · Informationen ein-/ausblenden",
                                  "Hilfe · Hilfe öffnen (F1)", "[Volltext durchsuchen]"}));
    EXPECT_EQ(menuTitles(*window->importMenu()),
              QStringList({"Dateien importieren …", "Ordner importieren …", "—", "Importordner jetzt prüfen",
                           "Bibliothek im Dateimanager zeigen", "—", "Datenübernahme aus bisheriger App …"}));
    for (QAction* action : window->importMenu()->actions()) EXPECT_TRUE(action->shortcut().isEmpty());
    EXPECT_EQ(fakes.sheetPresentations, 1);
    EXPECT_EQ(fakes.sheetsWindow, window.get());
}

TEST_F(LibraryWindowTest, ToolbarItemsCallTheModel) {
    openLibrary();
    show();
    // An unknown text is reported as a failure by name; otherwise a renamed item would simply not
    // be triggered and the cause would be hard to find.
    const auto trigger = [&](const QString& text) {
        for (QAction* action : window->toolBar()->actions())
            if (action->text() == text) return action->trigger();
        ADD_FAILURE() << text.toStdString();
    };
    trigger("Neue Gruppe");
    EXPECT_TRUE(model->showNewFolderSheet());
    // No parent means that the new group is to be created at the top level.
    EXPECT_EQ(model->newFolderParentID(), std::nullopt);

    // The item toggles, so the two checks after it make sense only if the inspector is shown at
    // the start.
    ASSERT_TRUE(model->showInspector());
    trigger("Informationen");
    EXPECT_FALSE(model->showInspector());
    trigger("Informationen");
    EXPECT_TRUE(model->showInspector());

    trigger("Hilfe");
    EXPECT_EQ(fakes.helpOpened, 1);

    for (QAction* action : window->importMenu()->actions())
        if (action->text() == "Bibliothek im Dateimanager zeigen") action->trigger();
    // If the menu entry were missing, the loop above would trigger nothing and this list would
    // stay empty.
    EXPECT_EQ(panels->revealed, QStringList{library->rootURL()});
}

TEST_F(LibraryWindowTest, TheSearchFieldWritesTheTextAndOneSearchRunsOnceTypingRests) {
    openLibrary();
    addDocument({.name = "Rechnung", .text = "Stromrechnung Rechnungsbetrag"});
    // The later date puts this document first in the scope's list, which the order in the checks
    // below relies on.
    addDocument({.name = "Rente", .text = "Rentenbescheid Rentenkasse", .addedAt = 2000});
    model->reloadAll();
    show();
    QLineEdit& field = *window->searchField();
    EXPECT_EQ(field.placeholderText(), "Volltext durchsuchen");

    // "R" and "Re" would find both documents: only the whole word is searched.
    QSignalSpy hitsChanged(model.get(), &AppState::searchHitsChanged);
    // The text reaches the model with the keys, while the search itself waits for 120 ms without a
    // change.
    QTest::keyClicks(&field, "Rech");
    EXPECT_EQ(model->searchText(), "Rech");
    EXPECT_TRUE(model->searchHits().empty()) << "nothing is searched before the text rests";
    ASSERT_TRUE(waitUntil([&] { return !model->searchHits().empty(); }));
    // This is more than two search waits, so a second search started by an earlier key would have
    // been counted by now.
    QTest::qWait(300);
    EXPECT_EQ(hitsChanged.count(), 1);
    EXPECT_EQ(hitNames(), QStringList{"Rechnung"});

    // A newer text replaces the one still waiting, which never searches.
    hitsChanged.clear();
    field.selectAll();
    QTest::keyClicks(&field, "Ren");
    // The text goes from "Ren" to "Re" and then to "Rente", so a deletion has to restart the wait
    // just as typing does.
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, "nte");
    ASSERT_TRUE(waitUntil([&] { return hitNames() == QStringList{"Rente"}; }));
    QTest::qWait(300);
    // One change means that the hits for "Rech" were replaced directly, with no signal for a
    // result of "Ren" or "Re" in between.
    EXPECT_EQ(hitsChanged.count(), 1);

    // Blanks and line breaks only: the hits go at once and the scope's list is back.
    model->setSearchText(" \n ");
    // The field keeps the blanks as they were set; only the search treats them as no text.
    EXPECT_EQ(field.text(), " \n ");
    EXPECT_TRUE(model->searchHits().empty());
    EXPECT_EQ(listedNames(), QStringList({"Rente", "Rechnung"}));

    // A text the model sets shows in the field; emptying it restores the list without a wait.
    model->setSearchText("Strom");
    EXPECT_EQ(field.text(), "Strom");
    ASSERT_TRUE(waitUntil([&] { return hitNames() == QStringList{"Rechnung"}; }));
    field.clear();
    // Neither this key nor setting the empty text again changes anything, so the full list must
    // stay as it is.
    QTest::keyClick(&field, Qt::Key_Backspace);  // an edit of the empty field
    model->setSearchText("");
    EXPECT_TRUE(model->searchHits().empty());
    EXPECT_EQ(listedNames().size(), 2);
}

TEST_F(LibraryWindowTest, ShowingTheWindowReloadsTheListOnce) {
    openLibrary();
    addDocument({.name = "Vorher"});
    model->reloadAll();
    // Written behind the model's back: only a reload shows it.
    addDocument({.name = "Nachher", .addedAt = 2000});
    // Confirms that the model has not noticed the second document yet; otherwise the check after
    // showing would prove nothing.
    ASSERT_EQ(listedNames(), QStringList{"Vorher"});
    window = std::make_unique<LibraryWindow>(*model, fakes.parts());
    EXPECT_EQ(listedNames(), QStringList{"Vorher"}) << "made, not shown";
    window->show();
    // The reload may finish after show() returns, hence the wait. The added document comes first
    // because of its later date.
    EXPECT_TRUE(waitUntil([&] { return listedNames() == QStringList({"Nachher", "Vorher"}); }));
}

TEST_F(LibraryWindowTest, EachFocusRequestPutsTheKeyboardIntoTheSearchField) {
    openLibrary();
    addDocument({.name = "Brief"});
    model->reloadAll();
    model->setSearchFocusRequest(5);  // a request made before the window exists is not followed
    show();
    QWidget* list = window->documentList()->listView();
    // This asks for the window's own focus widget, which is known even while the window is not
    // active, so the test needs no activation.
    EXPECT_EQ(window->focusWidget(), list);

    model->setSearchFocusRequest(6);
    EXPECT_EQ(window->focusWidget(), window->searchField());
    list->setFocus();
    // The focus was moved to the list first, so a request has to bring it back, and a second one
    // directly after it must leave it in the field.
    model->setSearchFocusRequest(7);
    model->setSearchFocusRequest(8);
    EXPECT_EQ(window->focusWidget(), window->searchField());
}

// Esc in the search field with text empties it, which restores the scope's list at once and which undo
// takes back; Esc in the empty field gives the keyboard to the document list.
TEST_F(LibraryWindowTest, EscEmptiesTheSearchFieldAndThenGivesTheKeyboardToTheList) {
    openLibrary();
    addDocument({.name = "Rechnung", .text = "Stromrechnung"});
    addDocument({.name = "Rente", .text = "Rentenbescheid", .addedAt = 2000});
    model->reloadAll();
    show();
    // The checks below use the application's focus widget, which is null unless one of its windows
    // is active.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit& field = *window->searchField();
    field.setFocus();
    QTest::keyClicks(&field, "Strom");
    ASSERT_TRUE(waitUntil([&] { return hitNames() == QStringList{"Rechnung"}; }));

    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(model->searchText(), "");
    EXPECT_TRUE(model->searchHits().empty());
    EXPECT_EQ(listedNames(), QStringList({"Rente", "Rechnung"}));
    EXPECT_EQ(QApplication::focusWidget(), &field) << "the first Esc only empties the field";

    // Undo works only if Esc removed the text as an edit of the field. The model has to follow at
    // once, as it does for typed text.
    QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field.text(), "Strom");
    EXPECT_EQ(model->searchText(), "Strom");
    // The first Esc empties the restored text and the second one finds the field empty and moves
    // the focus.
    QTest::keyClick(&field, Qt::Key_Escape);
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), window->documentList()->listView());
    EXPECT_EQ(model->searchText(), "");
}

TEST_F(LibraryWindowTest, DroppedFilesGoToTheInboxWhereNoGroupTakesThem) {
    openLibrary();
    const qint64 group = addGroup("Rechnungen");
    model->reloadAll();
    show();
    // Asks the library and not the model's list, so the result does not depend on which scope the
    // window shows.
    const auto inbox = [&] {
        QStringList names;
        for (const auto& d : library->documents(LibraryScope::inbox(), DocumentSort::nameAsc, 10))
            names << d.name;
        return names;
    };

    // Three files onto the document list: one import, in their order.
    QMimeData three;
    three.setUrls({QUrl::fromLocalFile(dir.write("in/A.txt", "Alpha")),
                   QUrl::fromLocalFile(dir.write("in/B.txt", "Beta")),
                   QUrl::fromLocalFile(dir.write("in/C.txt", "Gamma"))});
    EXPECT_TRUE(dropAt(centreOf(window->documentList()), three));
    // The number alone is not enough: the third document may be stored while the import still
    // counts as running, and the next drop should meet a finished one.
    ASSERT_TRUE(waitUntil([&] { return inbox().size() == 3 && !model->importState(); }));
    EXPECT_EQ(inbox(), QStringList({"A", "B", "C"}));

    // Onto the detail column and onto a sidebar row that is no group: the inbox as well.
    QMimeData detail;
    detail.setUrls({QUrl::fromLocalFile(dir.write("in/D.txt", "Delta"))});
    EXPECT_TRUE(dropAt(centreOf(window->detailColumn()), detail));
    ASSERT_TRUE(waitUntil([&] { return inbox().size() == 4 && !model->importState(); }));
    QTreeView& tree = *window->sidebar()->treeView();
    const QModelIndex trash = window->sidebar()->rows()->indexOf(SidebarItem::trash());
    // An invalid index has an empty rectangle, and the drop would then land on some other place
    // without a hint of why.
    ASSERT_TRUE(trash.isValid());
    QMimeData sidebar;
    sidebar.setUrls({QUrl::fromLocalFile(dir.write("in/E.txt", "Epsilon"))});
    // A row's rectangle is relative to the viewport, so it has to be mapped from there and not
    // from the tree.
    EXPECT_TRUE(dropAt(tree.viewport()->mapTo(window.get(), tree.visualRect(trash).center()), sidebar));
    ASSERT_TRUE(waitUntil([&] { return inbox().size() == 5 && !model->importState(); }));

    // Onto a group row: the sidebar files them there.
    QMimeData filed;
    filed.setUrls({QUrl::fromLocalFile(dir.write("in/F.txt", "Zeta"))});
    const QModelIndex row = window->sidebar()->rows()->indexOf(SidebarItem::folder(group));
    EXPECT_TRUE(dropAt(tree.viewport()->mapTo(window.get(), tree.visualRect(row).center()), filed));
    ASSERT_TRUE(waitUntil([&] {
        return library->documents(LibraryScope::folder(group), DocumentSort::nameAsc, 10).size() == 1 &&
               !model->importState();
    }));
    // Still five: the file for the group did not end up in the inbox as well.
    EXPECT_EQ(inbox().size(), 5);

    // Web addresses only: refused, nothing imported.
    QMimeData web;
    web.setUrls({QUrl("https://example.org/brief.pdf")});
    EXPECT_FALSE(dropAt(centreOf(window->documentList()), web));
}

TEST_F(LibraryWindowTest, ADraggedDocumentOffersTheWindowNoFiles) {
    // Stands for the widget a drag starts from; any widget of this process would do.
    QWidget sourceInside;
    const QString stored = dir.write("Files/ABC/Brief.pdf", "%PDF-1.4\n%%EOF\n");
    std::unique_ptr<QMimeData> document(DocumentDrag::mimeData(42, stored));
    // From this application its stored file is not a file to import.
    EXPECT_EQ(DocumentDrag::droppedFiles(document.get(), &sourceInside), QStringList());
    // The same data from another program is only a file.
    EXPECT_EQ(DocumentDrag::droppedFiles(document.get(), nullptr), QStringList{stored});

    QMimeData mixed;
    // The web address is left out, and the two local paths keep their order instead of being
    // sorted.
    mixed.setUrls({QUrl::fromLocalFile("/tmp/b.pdf"), QUrl("https://example.org/x.pdf"),
                   QUrl::fromLocalFile("/tmp/a")});
    EXPECT_EQ(DocumentDrag::droppedFiles(&mixed, nullptr), QStringList({"/tmp/b.pdf", "/tmp/a"}));
    // A file manager's list of a name that is not UTF-8 and of one that is: the bytes stay.
    QMimeData bytes;
    // The bytes FF FE are not valid UTF-8. Decoding them as text would replace them, and the
    // resulting path would no longer name the file. The second entry shows that an ordinary
    // encoded umlaut and blank are still decoded.
    bytes.setData("text/uri-list",
                  "file:///tmp/Rechnung-%FF%FE.pdf\r\nfile:///tmp/Rechnung%20M%C3%A4rz.pdf\r\n");
    EXPECT_EQ(DocumentDrag::droppedFiles(&bytes, nullptr),
              QStringList({paths::fromNative("/tmp/Rechnung-\xff\xfe.pdf"), "/tmp/Rechnung März.pdf"}));
    QMimeData text;
    // The text of a document drag names no file, so it must not start an import even when it comes
    // from outside.
    text.setText("tessora-doc:42");
    EXPECT_EQ(DocumentDrag::droppedFiles(&text, nullptr), QStringList());
}

TEST_F(LibraryWindowTest, TheOverlayLiesOverTheColumns) {
    openLibrary();
    show();
    model->showToast("Gesichert", false);
    QWidget* toast = window->overlay()->toastView();
    ASSERT_TRUE(waitUntil([&] { return toast->isVisible(); }));
    // Visible is not yet in place: the geometry is read only after the toast has stopped moving.
    QTest::qWait(250);  // it has arrived
    // With the same parent the toast can lie above the columns, and its geometry uses the same
    // coordinates as the area below.
    EXPECT_EQ(toast->parentWidget(), window->columns()->parentWidget());
    const QRect area = toast->parentWidget()->rect();
    EXPECT_LE(toast->geometry().bottom(), area.bottom());
    // The whole toast has to lie in the lower half of the area.
    EXPECT_GT(toast->geometry().top(), area.center().y());
}

// Uses the fixture's model with its usual timings, since nothing is searched here.
struct ContentViewTest : ModelFixture {
    FakeParts fakes;
};

TEST_F(ContentViewTest, TheSetupViewWhileNoLibraryIsReadyAndAFreshLibraryWindowEachTimeOneIs) {
    ContentView content(*model, fakes.parts());
    content.show();
    EXPECT_GE(content.minimumWidth(), 1150);
    EXPECT_GE(content.minimumHeight(), 640);
    ASSERT_TRUE(content.setupView());
    EXPECT_EQ(content.setupView()->objectName(), "setupView");
    EXPECT_FALSE(content.libraryWindow());

    openLibrary();
    // There is no wait before this check: the window has to be in place when the helper that opens
    // the library returns.
    ASSERT_TRUE(content.libraryWindow());
    EXPECT_FALSE(content.setupView());
    EXPECT_TRUE(content.libraryWindow()->isVisible());
    // This pointer turns null when the window is deleted, which lets the test tell hidden from
    // gone.
    QPointer<LibraryWindow> first = content.libraryWindow();

    model->closeLibrary();
    ASSERT_TRUE(content.setupView());
    EXPECT_TRUE(content.setupView()->isVisible());
    EXPECT_FALSE(content.libraryWindow());
    EXPECT_TRUE(first && first->isHidden()) << "hidden at once, deleted later";
    // Delivers the pending deletions explicitly, so that the test does not depend on when an event
    // loop would run them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);

    openLibrary("Zweite");
    ASSERT_TRUE(content.libraryWindow());
    // One setup view was made at the start and one after closing. The sheets were requested once
    // for each of the two library windows.
    EXPECT_EQ(fakes.setupViewsMade, 2);
    EXPECT_EQ(fakes.sheetPresentations, 2);
}

TEST_F(ContentViewTest, AnOpeningShowsItsNoticeAndNothingToActOnUntilTheLibraryWindowTakesOver) {
    const QString root = makeClosedLibrary(dir.file("Bibliothek"), 2);
    ContentView content(*model, fakes.parts());
    content.show();
    ASSERT_TRUE(content.setupView());
    QPointer<QWidget> setup = content.setupView();

    // The call returns while the library is still being opened, so the notice has to be there
    // without any event processing.
    model->openLibrary(root, true);
    ASSERT_TRUE(content.openingView());
    EXPECT_TRUE(content.openingView()->isVisible());
    EXPECT_FALSE(content.setupView());
    EXPECT_FALSE(content.libraryWindow());
    EXPECT_TRUE(setup && setup->isHidden());
    QStringList texts;
    // Collecting the text of each label proves that nothing but the notice can be read, for
    // example no remains of the setup view.
    for (const QLabel* label : content.openingView()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_EQ(texts, QStringList{"Bibliothek wird geöffnet …"});
    EXPECT_TRUE(content.openingView()->findChild<BusyIndicator*>());
    // While the opening runs there must be nothing to click or type into.
    EXPECT_TRUE(content.openingView()->findChildren<QAbstractButton*>().isEmpty());
    EXPECT_TRUE(content.openingView()->findChildren<QLineEdit*>().isEmpty());
    QPointer<QWidget> notice = content.openingView();

    ASSERT_TRUE(openingEnds());
    ASSERT_TRUE(content.libraryWindow());
    EXPECT_FALSE(content.openingView());
    EXPECT_FALSE(content.setupView());
    EXPECT_EQ(fakes.setupViewsMade, 1) << "no setup view between the notice and the library window";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(notice);

    // A failed opening ends in the setup view with its message.
    model->closeLibrary();
    // Keeps the same library open until the end of the test, so that the model's attempt to open
    // it fails as locked.
    const Library holder(root);
    // The callback gets no text on success, so the setup message is written only for a failure.
    model->openLibrary(root, true, [this](const AppState::OptionalText& failure) {
        if (failure) model->setSetupMessage(*failure);
    });
    // The notice comes first here too, since the failure is not known until the opening has ended.
    EXPECT_TRUE(content.openingView());
    ASSERT_TRUE(openingEnds());
    EXPECT_FALSE(content.openingView());
    ASSERT_TRUE(content.setupView());
    EXPECT_EQ(model->setupMessage(), LibraryError::locked().errorDescription());
}

}  // namespace
}  // namespace tessora::test
