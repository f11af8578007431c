/*
 * Drives the help view with simulated keys and clicks and checks that search, sidebar, page and
 * selection agree. The fixture shows a new view for a test, finds its widgets by type and object
 * name, and turns the sidebar into strings so that one comparison covers the whole tree. The
 * chosen topic (selection()) and the page on screen (shownTopicID()) are checked separately,
 * because a search can make them differ. Replaced pages are deleted late, so the input helpers
 * settle the event queue before they return. The last two tests use the window shared through
 * showHelpWindow() and leave it closed and destroyed.
 */
#include "ui/help/HelpView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include "storage/AppInfo.h"
#include "support/Printers.h"
#include "ui/help/HelpTopicList.h"
#include "ui/help/HelpTopicView.h"

using namespace tessora;

namespace {

class HelpViewTest : public ::testing::Test {
protected:
    HelpViewTest() {
        view.show();
        QApplication::processEvents();
    }

    QLineEdit* search() { return view.findChild<QLineEdit*>("helpSearch"); }
    QTreeView* list() { return view.findChild<QTreeView*>("helpTopics"); }

    // Replaces the former query: the field is cleared first, then the keys arrive one by one, so
    // the filter can run on every prefix. With an empty text no key is sent and just the clearing
    // acts.
    void type(const QString& text) {
        search()->clear();
        QTest::keyClicks(search(), text);
        settle();
    }

    // Pages replaced by another go once the event that replaced them is done.
    static void settle() {
        // processEvents() called outside an event loop does not deliver DeferredDelete events, so
        // these are sent explicitly afterwards. Without the second step findChild() could still
        // find the replaced page.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The sidebar as "Group: topic topic …", the highlighted topic marked with "*".
    QStringList sidebar() {
        QStringList result;
        const QAbstractItemModel* model = list()->model();
        for (int g = 0; g < model->rowCount(); ++g) {
            const QModelIndex group = model->index(g, 0);
            QStringList topics;
            for (int t = 0; t < model->rowCount(group); ++t) {
                const QModelIndex topic = model->index(t, 0, group);
                // Asks the selection model, not the current index, since a row can be current
                // without being highlighted.
                const bool highlighted = list()->selectionModel()->isSelected(topic);
                topics.append((highlighted ? "*" : "") + topic.data(HelpTopicList::topicIDRole).toString());
            }
            result.append(group.data().toString() + ": " + topics.join(' '));
        }
        return result;
    }

    HelpTopicView* page() { return view.findChild<HelpTopicView*>(); }
    // Looks the button up on the page of the moment and gives null when there is no page or no
    // such button. A click can replace the page, so callers fetch the button again instead of
    // keeping the pointer.
    QPushButton* button(const char* name) { return page() ? page()->findChild<QPushButton*>(name) : nullptr; }

    void click(QPushButton* button) {
        // A failed ASSERT leaves just this helper; the calling test carries on.
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    HelpView view;
};

// What sidebar() returns for an unfiltered list while "first-steps" is selected; with another
// selection the asterisk would sit elsewhere.
const QStringList everything = {
    "Einstieg: *first-steps library window",
    "Arbeiten: import filing organizing search pdf",
    "Daten: trash backup migration",
    "Nachschlagen: settings shortcuts problems about",
};

}  // namespace

TEST_F(HelpViewTest, OpensOnTheFirstTopicWithEveryGroupListed) {
    EXPECT_EQ(view.windowTitle(), "Hilfe");
    EXPECT_EQ(view.minimumSize(), QSize(900, 620));
    EXPECT_EQ(search()->placeholderText(), "Hilfe durchsuchen");
    EXPECT_EQ(sidebar(), everything);
    EXPECT_EQ(view.selection(), "first-steps");
    EXPECT_EQ(view.shownTopicID(), "first-steps");
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->findChild<QLabel*>("versionLine")->text(), AppInfo::line());
}

TEST_F(HelpViewTest, SearchFiltersTheSidebarWithoutChangingTheSelection) {
    // Blanks alone count as no query, so nothing is filtered.
    type("   ");
    EXPECT_EQ(sidebar(), everything);

    // Hides the selected topic: the first remaining one is shown, no row is highlighted.
    type("Zotero");
    // A group without a matching topic disappears together with its heading.
    EXPECT_EQ(sidebar(), QStringList({"Daten: migration"}));
    EXPECT_EQ(view.selection(), "first-steps");
    EXPECT_EQ(view.shownTopicID(), "migration");

    // Shows it again: its page returns, highlighted.
    type("Bibliothek anlegen");
    // Compares just the beginning, because other topics may match this query too.
    EXPECT_TRUE(sidebar().first().startsWith("Einstieg: *first-steps")) << sidebar().first().toStdString();
    EXPECT_EQ(view.shownTopicID(), "first-steps");

    type("");
    EXPECT_EQ(sidebar(), everything);
    EXPECT_EQ(view.shownTopicID(), "first-steps");
}

TEST_F(HelpViewTest, AQueryWithoutMatchNamesTheQuery) {
    // The blanks around the word belong to the query as typed: the message below must repeat the
    // one in front and the two behind.
    type(" Quittungsblock  ");
    EXPECT_EQ(sidebar(), QStringList());
    EXPECT_FALSE(page());
    QWidget* noResults = view.findChild<QWidget*>("noResults");
    ASSERT_TRUE(noResults);
    EXPECT_TRUE(noResults->isVisible());
    QStringList texts;
    for (const QLabel* label : noResults->findChildren<QLabel*>()) texts.append(label->text());
    EXPECT_TRUE(texts.contains("Keine Ergebnisse für „ Quittungsblock  “"));

    type("Ordner");
    // The pointer from the first search is used again, so the notice has to be hidden rather than
    // destroyed when results return.
    EXPECT_FALSE(noResults->isVisible());
    EXPECT_TRUE(page());
}

TEST_F(HelpViewTest, ClickingARowShowsItsPage) {
    // Row 4 of group row 1 is the fifth topic of "Arbeiten". The assertion on its id stops the
    // test if that order changes, before a wrong row is clicked.
    const QModelIndex pdf = list()->model()->index(4, 0, list()->model()->index(1, 0));
    ASSERT_EQ(pdf.data(HelpTopicList::topicIDRole), "pdf");
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // tree view itself.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(pdf).center());
    settle();
    EXPECT_EQ(view.selection(), "pdf");
    EXPECT_EQ(view.shownTopicID(), "pdf");
    EXPECT_EQ(sidebar()[1], "Arbeiten: import filing organizing search *pdf");
}

TEST_F(HelpViewTest, PreviousAndNextCrossGroupsAndEndAtBothEnds) {
    // At either end of the topics the button is absent, not disabled, which button() reports as
    // null.
    EXPECT_FALSE(button("previousTopic"));
    ASSERT_TRUE(button("nextTopic"));
    EXPECT_EQ(button("nextTopic")->text(), "Die Bibliothek");

    click(button("nextTopic"));
    click(button("nextTopic"));
    EXPECT_EQ(view.shownTopicID(), "window");
    // "window" closes the first group, so its successor is the first topic of the next one.
    EXPECT_EQ(button("nextTopic")->text(), "Import");
    click(button("nextTopic"));
    EXPECT_EQ(view.shownTopicID(), "import");
    EXPECT_EQ(view.selection(), "import");
    EXPECT_EQ(button("previousTopic")->text(), "Das Fenster");

    view.select("about");
    // select() is called directly here, without a helper that settles, so the old page must be
    // cleared away before the buttons are looked up.
    settle();
    EXPECT_FALSE(button("nextTopic"));
    ASSERT_TRUE(button("previousTopic"));
    EXPECT_EQ(button("previousTopic")->text(), "Häufige Probleme");
}

TEST_F(HelpViewTest, ANeighbourHiddenBySearchCanStillBeSelected) {
    view.select("library");
    type("Datenbank");  // "library" stays visible, its neighbour "window" does not
    ASSERT_EQ(view.shownTopicID(), "library");
    ASSERT_FALSE(sidebar().join(' ').contains("window"));
    ASSERT_TRUE(button("nextTopic"));
    // The neighbour comes from the complete topic order, not from the filtered sidebar.
    EXPECT_EQ(button("nextTopic")->text(), "Das Fenster");

    click(button("nextTopic"));
    EXPECT_EQ(view.selection(), "window");
    // Works out the expected page with the view's own static functions: without a preferred topic,
    // topicToShow() yields the page a hidden selection falls back to.
    const QString firstVisible =
        HelpView::topicToShow(HelpView::visibleGroups(HelpLibrary::groups(), "Datenbank"), std::nullopt)->id;
    EXPECT_EQ(view.shownTopicID(), firstVisible);
    EXPECT_FALSE(sidebar().join(' ').contains("*"));
}

TEST_F(HelpViewTest, StepsCountFromOneAndTablesDivideOnlyBetweenRows) {
    view.select("library");
    settle();
    QStringList numbers;
    QLabel* firstKey = nullptr;
    for (QLabel* label : page()->findChildren<QLabel*>()) {
        // Matches a label consisting solely of digits and a dot, such as "3.", so numbers inside
        // running text are not collected.
        if (QRegularExpression("^\\d+\\.$").match(label->text()).hasMatch()) numbers.append(label->text());
        if (label->text() == "tessora.sqlite") firstKey = label;
    }
    EXPECT_EQ(numbers, QStringList({"1.", "2.", "3.", "4."}));

    ASSERT_TRUE(firstKey);
    // Two levels up: the key label sits in a row widget, and the row sits in the table.
    QWidget* table = firstKey->parentWidget()->parentWidget();
    int dividers = 0;
    // Limited to direct children so that frames inside the rows do not count as dividers.
    for (const QFrame* frame : table->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
        if (frame->frameShape() == QFrame::HLine) ++dividers;
    EXPECT_EQ(dividers, 2);  // three rows
    // The first item in the layout is the row itself, so no divider stands above it.
    EXPECT_EQ(table->layout()->itemAt(0)->widget(), firstKey->parentWidget());
}

TEST(HelpWindow, IsOneWindowUntilClosed) {
    HelpView* first = showHelpWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // Selecting another topic than the initial one marks this window: the second call must return
    // it with "backup" intact, while a new window starts at "first-steps".
    first->select("backup");
    EXPECT_EQ(showHelpWindow(), first);
    EXPECT_EQ(first->selection(), "backup");

    // QPointer turns null once the object is destroyed, which shows that closing deletes the
    // window and does not merely hide it.
    QPointer<HelpView> closed = first;
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closed);
    HelpView* second = showHelpWindow();
    EXPECT_EQ(second->selection(), "first-steps");
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Esc first empties a search, then closes the window, as it closes a dialog; Strg+W closes it wherever the
// keyboard is in it.
TEST(HelpWindow, EscEmptiesTheSearchThenClosesTheWindowAndStrgWClosesIt) {
    QPointer<HelpView> help = showHelpWindow();
    // Keyboard focus and shortcuts depend on the window being active, so this wait comes before
    // setFocus().
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    auto* search = help->findChild<QLineEdit*>("helpSearch");
    search->setFocus();
    QTest::keyClicks(search, "Zotero");
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(search->text(), "");
    // "Zotero" had hidden this topic; its return shows that Esc lifted the filter as well as
    // emptying the field.
    EXPECT_EQ(help->shownTopicID(), "first-steps");
    EXPECT_TRUE(help->isVisible());
    QTest::keyClick(search, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(help);

    help = showHelpWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    auto* topics = help->findChild<QTreeView*>("helpTopics");
    topics->setFocus();
    // The key goes to the topic list, so the shortcut is shown to work outside the search field
    // too.
    QTest::keyClick(topics, Qt::Key_W, Qt::ControlModifier);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(help);
}
