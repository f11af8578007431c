/*
 * Checks the sheet in which the user picks a group, first its text filter alone and then the whole
 * sheet over a window. A test asks the model for the picker and hands it an action; the presenter
 * follows the model and makes a sheet, and choosing a row runs the action and ends the
 * presentation. The picked ids collect in one vector, so a test can tell a pick from a plain
 * close. Since the sheet is made anew for each presentation, the helpers look up its widgets at
 * every call.
 */
#include "ui/settings/FolderPickerSheet.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "model/support/ModelFixture.h"
#include "support/Printers.h"
#include "ui/detail/SuggestionBanner.h"
#include "ui/settings/FolderPickerModel.h"
#include "ui/settings/SheetPresenter.h"

namespace tessora::test {
namespace {

// The ids 1 to 6 follow the order of the paths, and the other fields stay empty or zero, so only
// the path can produce a match. The text must occur in one piece: "Steuer › 2025" finds nothing
// although "Steuer › 2024" is there.
TEST(FolderPickerModelTest, KeepsThePathsThatContainTheTrimmedTextInAnyCase) {
    std::vector<FolderMenuItem> items;
    for (const char* path : {"Finanzen", "Finanzen › Steuer", "Finanzen › Steuer › 2024", "Haus", "Übersicht",
                             "Haus › Neben›kosten"})
        items.push_back({qint64(items.size() + 1), {}, QString::fromUtf8(path), 0});
    struct Case {
        const char* query;
        std::vector<qint64> ids;
    };
    const Case cases[] = {
        {"", {1, 2, 3, 4, 5, 6}},
        {" \t ", {1, 2, 3, 4, 5, 6}},
        // A group's name finds its subgroups too, whose paths contain it.
        {"steuer", {2, 3}},
        {"  FINANZEN \n", {1, 2, 3}},
        // The separator finds every subgroup, and a top-level group whose own name holds it.
        {"›", {2, 3, 6}},
        {"ÜBER", {5}},
        // Diacritics count.
        {"uber", {}},
        {"Steuer › 2025", {}},
    };
    for (const Case& c : cases) {
        std::vector<qint64> ids;
        for (const FolderMenuItem& item : FolderPickerModel::filtered(items, QString::fromUtf8(c.query)))
            ids.push_back(item.id);
        EXPECT_EQ(ids, c.ids) << c.query;
    }
}

// The window is declared before the presenter because the members are initialised in this order
// and the presenter is given the window's address.
struct FolderPickerSheetTest : ModelFixture {
    QWidget window;
    SheetPresenter* presenter = FolderPickerSheet::presentWhileShown(*model, &window);
    std::vector<qint64> picked;
    // Zero until addGroups() has run; tests that compare against these ids call it first.
    qint64 finance = 0, taxes = 0, house = 0;

    FolderPickerSheetTest() {
        window.resize(800, 600);
        window.show();
        openLibrary();
    }

    // Makes a parent, a subgroup and a second top-level group, listed as rows 0, 1 and 2 in that
    // order. The three filed documents all lie in the subgroup. The reload at the end brings the
    // model up to date with them.
    void addGroups() {
        finance = addGroup(QStringLiteral("Finanzen"));
        taxes = addGroup(QStringLiteral("Steuer"), finance);
        house = addGroup(QStringLiteral("Haus"));
        for (int i = 0; i < 3; ++i)
            addDocument({.name = QStringLiteral("Bescheid %1").arg(i),
                         .state = DocumentState::filed,
                         .folder = taxes});
        model->reloadAll();
    }

    QDialog* present() {
        // The action records the id it is given. The returned sheet is null if none came up, and
        // it is gone once the presentation has ended.
        model->presentFolderPicker([this](qint64 id) { picked.push_back(id); });
        QApplication::processEvents();
        return presenter->sheet();
    }

    // Needs a sheet on screen. A pointer kept from an earlier presentation would point to a
    // destroyed list.
    QListView* list() const { return presenter->sheet()->findChild<QListView*>("groups"); }
    QStringList rows() const {
        QStringList paths;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            paths << list()->model()->index(row, 0).data().toString();
        return paths;
    }
    void clickRow(int row) {
        // The row counts within the filtered list. The click goes to the viewport because
        // visualRect() gives viewport coordinates.
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    bool showsNoMatch() const {
        // Page 1 of the stack is the one without matches. The button's visibility is checked too,
        // so the page has to be really on screen.
        return presenter->sheet()->findChild<QStackedWidget*>()->currentIndex() == 1 &&
               presenter->sheet()->findChild<QPushButton*>("createGroup")->isVisible();
    }
    // The presentation ends, the sheet is gone, and the model has heard of it.
    bool closed() {
        // The guarded pointer is taken before the deletion and turns null when the sheet is
        // destroyed. Deferred deletions are sent by hand, because outside a running event loop
        // processing events doesn't carry them out.
        QPointer<QDialog> sheet = presenter->sheet();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !model->showFolderPicker() && !presenter->sheet() && !sheet;
    }
};

TEST_F(FolderPickerSheetTest, ShownWhileTheModelSaysSoAndMadeAnewEachTime) {
    addGroups();
    QDialog* sheet = present();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(sheet->size(), QSize(500, 460));
    auto* search = sheet->findChild<QLineEdit*>("search");
    EXPECT_EQ(search->placeholderText(), "Gruppe suchen");
    // The filter left behind here is what the next presentation must not inherit.
    QTest::keyClicks(search, "haus");
    EXPECT_EQ(rows(), QStringList{"Haus"});

    // The model ends the presentation; the next one starts with an empty search and every group.
    model->setShowFolderPicker(false);
    EXPECT_TRUE(closed());
    present();
    EXPECT_NE(presenter->sheet(), nullptr);
    EXPECT_TRUE(presenter->sheet()->findChild<QLineEdit*>("search")->text().isEmpty());
    EXPECT_EQ(rows(), (QStringList{"Finanzen", "Finanzen › Steuer", "Haus"}));
    // Nothing here answers Return in the search field: the sheet has no default button.
    for (QPushButton* button : presenter->sheet()->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->text().toStdString();
}

TEST_F(FolderPickerSheetTest, ARowRunsTheKeptActionWithItsGroupThenCloses) {
    addGroups();
    present();
    // Only a group's own filed documents are counted; a parent of full subgroups shows none.
    const QAbstractItemModel* rowsModel = list()->model();
    EXPECT_EQ(rowsModel->index(0, 0).data(FolderPickerModel::countRole).toLongLong(), 0);
    EXPECT_EQ(rowsModel->index(1, 0).data(FolderPickerModel::countRole).toLongLong(), 3);
    EXPECT_EQ(rowsModel->index(2, 0).data(FolderPickerModel::countRole).toLongLong(), 0);

    // The search leaves one row, so row 0 is now the tax group and no longer its parent. The
    // action must receive the id of the row shown.
    QTest::keyClicks(presenter->sheet()->findChild<QLineEdit*>("search"), "steuer");
    clickRow(0);
    EXPECT_EQ(picked, std::vector<qint64>{taxes});
    EXPECT_TRUE(closed());

    // Return on the current row picks it as well.
    present();
    list()->setFocus();
    // The new sheet has no filter, so row 2 is the last of the three groups.
    list()->setCurrentIndex(list()->model()->index(2, 0));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(picked, (std::vector<qint64>{taxes, house}));
    EXPECT_TRUE(closed());

    // Without a kept action a row only closes the sheet.
    model->presentFolderPicker({});
    QApplication::processEvents();
    clickRow(0);
    EXPECT_TRUE(closed());
    // Still the two picks from before: the empty action was skipped without harm and the row still
    // closed the sheet.
    EXPECT_EQ(picked.size(), 2u);
}

TEST_F(FolderPickerSheetTest, TheCloseButtonAndEscapeCloseWithoutPicking) {
    addGroups();
    // Two ways out, the close button and Escape pressed in the search field. Neither may run the
    // action.
    present();
    QTest::mouseClick(presenter->sheet()->findChild<QToolButton*>("close"), Qt::LeftButton);
    EXPECT_TRUE(closed());
    present();
    QTest::keyClick(presenter->sheet()->findChild<QLineEdit*>("search"), Qt::Key_Escape);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(picked.empty());
}

TEST_F(FolderPickerSheetTest, TheRowsWorkFromTheKeyboardAlone) {
    addGroups();
    // Both markers are negative, so they can't collide with a row and one test for "below zero"
    // covers every case without a pick.
    constexpr int stillOpen = -2, closedWithoutPick = -1;
    struct Case {
        const char* name;
        const char* typed;          // typed into the search field first
        std::vector<Qt::Key> keys;  // then pressed in whatever has the keyboard
        // An index into the unfiltered list, not the visible row: "hau" leaves one row at position
        // 0, but the group is number 2.
        int pickedRow;
    };
    // With "fin" rows 0 and 1 match and 0 is highlighted. Down goes to 1, a second Down stays
    // there, and Up returns to 0. From a blank field, where nothing is highlighted, the first Down
    // reaches row 0 and the second row 1.
    const Case cases[] = {
        {"Tab, Space", "", {Qt::Key_Tab, Qt::Key_Space}, 0},
        {"Tab, Down, Return", "", {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Return}, 1},
        {"Tab, End, Up, Enter", "", {Qt::Key_Tab, Qt::Key_End, Qt::Key_Up, Qt::Key_Enter}, 1},
        {"Tab, Escape", "", {Qt::Key_Tab, Qt::Key_Escape}, closedWithoutPick},
        // Typing highlights the first match, which Return picks.
        {"the one match, Return", "hau", {Qt::Key_Return}, 2},
        {"the first of two matches, Enter", "fin", {Qt::Key_Enter}, 0},
        // The arrow keys move the highlight from the field, which keeps the keyboard.
        {"Down to the second match, Return", "fin", {Qt::Key_Down, Qt::Key_Return}, 1},
        {"Down past the last match, Up, Return",
         "fin",
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return},
         0},
        {"Down, Down from the blank field, Return", "", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 1},
        // A blank field highlights nothing, so Return picks nothing.
        {"Return in the blank field", "", {Qt::Key_Return}, stillOpen},
        {"Return after the text was erased", "h", {Qt::Key_Backspace, Qt::Key_Return}, stillOpen},
    };
    // Must be in the order of the unfiltered rows, as pickedRow is an index into it.
    const std::vector<qint64> ids{finance, taxes, house};
    for (const Case& c : cases) {
        // The cases share one fixture, so the picks of the case before have to go.
        picked.clear();
        QDialog* sheet = present();
        ASSERT_TRUE(sheet) << c.name;
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet)) << c.name;
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        for (const Qt::Key key : c.keys) {
            // Asked anew for each key, because Tab moves the focus from the field to the list.
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus) << c.name;
            QTest::keyClick(focus, key);
        }
        if (c.pickedRow == stillOpen) {
            EXPECT_TRUE(model->showFolderPicker() && presenter->sheet()) << c.name;
            EXPECT_EQ(QApplication::focusWidget(), sheet->findChild<QLineEdit*>("search")) << c.name;
            // The sheet is still up in these cases, so the model ends the presentation and the
            // check for closing below holds for every case.
            model->setShowFolderPicker(false);
        }
        EXPECT_TRUE(closed()) << c.name;
        EXPECT_EQ(picked, c.pickedRow < 0 ? std::vector<qint64>{} : std::vector<qint64>{ids[c.pickedRow]})
            << c.name;
    }
}

// What the highlight shows: the first match of a search text, kept on its group while the groups change.
TEST_F(FolderPickerSheetTest, TheFirstMatchIsHighlightedWhileTyping) {
    addGroups();
    present();
    auto* search = presenter->sheet()->findChild<QLineEdit*>("search");
    // Gives a path only if exactly one row is selected and it is also the current one. If
    // selection and current row drift apart, the result is empty, as with no highlight.
    const auto highlighted = [&] {
        const QModelIndexList rows = list()->selectionModel()->selectedRows();
        return rows.size() == 1 && rows.front() == list()->currentIndex() ? rows.front().data().toString()
                                                                          : QString();
    };
    EXPECT_EQ(highlighted(), "");
    // "s" is in "Finanzen › Steuer" and in "Haus"; the first of them is highlighted.
    QTest::keyClicks(search, "s");
    EXPECT_EQ(highlighted(), "Finanzen › Steuer");
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_EQ(highlighted(), "");
    QTest::keyClicks(search, "n");
    EXPECT_EQ(highlighted(), "Finanzen");
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(highlighted(), "Finanzen › Steuer");
    // New groups leave the highlight on the group the user moved to.
    addGroup(QStringLiteral("Anwalt"));
    // The new group contains the searched "n" and joins the matches as a third row. The rows are
    // read only after the background work has settled.
    model->reloadAll();
    settleBackgroundWork();
    EXPECT_EQ(rows(), (QStringList{"Finanzen", "Finanzen › Steuer", "Anwalt"}));
    EXPECT_EQ(highlighted(), "Finanzen › Steuer");
}

TEST_F(FolderPickerSheetTest, WithoutAMatchItOffersANewGroupInstead) {
    // No groups exist yet, so even a blank search has nothing to list and the offer appears. With
    // groups present it takes a text without a match.
    present();
    EXPECT_TRUE(showsNoMatch());
    model->setShowFolderPicker(false);
    addGroups();
    present();
    EXPECT_FALSE(showsNoMatch());
    QTest::keyClicks(presenter->sheet()->findChild<QLineEdit*>("search"), "Versicherung");
    EXPECT_TRUE(showsNoMatch());

    QTest::mouseClick(presenter->sheet()->findChild<QPushButton*>("createGroup"), Qt::LeftButton);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(picked.empty());
    EXPECT_TRUE(model->showNewFolderSheet());
    // No parent is set, so the new group is proposed at the top level.
    EXPECT_EQ(model->newFolderParentID(), std::nullopt);
}

TEST_F(FolderPickerSheetTest, TheSuggestionBannerFilesIntoThePickedGroup) {
    addGroups();
    const qint64 id = addDocument({.name = QStringLiteral("Brief")});
    model->reloadAll();
    // The banner is a separate widget outside the presenter's window. It reaches the picker
    // through the model they share, with an action of its own, so nothing lands in the picked ids
    // here.
    SuggestionBanner banner(*model, *library->document(id));
    banner.show();
    QTest::mouseClick(banner.findChild<QPushButton*>("pickGroup"), Qt::LeftButton);
    ASSERT_TRUE(presenter->sheet());
    clickRow(2);
    EXPECT_TRUE(closed());
    // Read again from the library, since the banner was given the document as it was before
    // filing.
    const LibraryDocument filed = *library->document(id);
    EXPECT_EQ(filed.state, DocumentState::filed);
    EXPECT_EQ(filed.folderID, house);
}

}  // namespace
}  // namespace tessora::test
