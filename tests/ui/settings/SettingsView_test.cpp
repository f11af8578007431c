/*
 * Tests the settings window as a whole: its tabs, its size and place, and what it shows on the
 * model's behalf, namely error alerts, progress, toasts and the duplicate sheet. Most tests open
 * the window, change the model and wait for the window to follow; closing an alert or a sheet in
 * turn ends the request in the model. Much of this arrives through the event loop, so results are
 * polled with waitUntil. Where an object's deletion matters, the deferred-delete events are sent
 * by hand.
 */
#include "ui/settings/SettingsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "model/support/ModelFixture.h"
#include "support/Printers.h"
#include "ui/settings/BackupSettingsView.h"
#include "ui/settings/ClassificationSettingsView.h"
#include "ui/settings/DuplicateSheet.h"
#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/MigrationSettingsView.h"
#include "ui/settings/OCRSettingsView.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/window/ImportProgressBar.h"
#include "ui/window/ToastView.h"

using namespace tessora;

namespace {

struct SettingsViewTest : test::ModelFixture {
    std::unique_ptr<SettingsView> window;

    // Waits for activation because error alerts are tied to the window being in front. A timeout
    // is recorded as a failure but does not stop the test, and a second call replaces the earlier
    // window.
    SettingsView& show() {
        window = std::make_unique<SettingsView>(*model, AboutActions{});
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }
    // The error alert on screen, wherever the application's one presenter put it; null when none is.
    static QMessageBox* alert() {
        // Only a visible box counts, since a closed one can live on until it is deleted.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* shown = qobject_cast<QMessageBox*>(widget); shown && shown->isVisible()) return shown;
        return nullptr;
    }
};

}  // namespace

TEST_F(SettingsViewTest, SixTabsInTheirOrderWithTheirSymbols) {
    openLibrary();
    show();
    const QStringList labels = {"Allgemein", "Klassifizierung", "OCR", "Datenübernahme", "Sicherung", "Info"};
    const QStringList symbols = {"gearshape",      "wand.and.stars", "text.viewfinder",
                                 "arrow.down.doc", "externaldrive",  "info.circle"};
    // Both counts are asserted first because the loop indexes the tabs and the table up to 5.
    ASSERT_EQ(window->tabs()->count(), 6);
    ASSERT_EQ(settingsTabs().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(window->tabs()->tabText(i), labels[i]);
        EXPECT_EQ(settingsTabs()[i].label, labels[i]);
        EXPECT_EQ(settingsTabs()[i].symbol, symbols[i]);
    }
    // The cast gives null for a page of another class, so this ties each tab value to its view
    // whatever the order of the tabs.
    EXPECT_TRUE(qobject_cast<GeneralSettingsView*>(window->page(SettingsTab::general)));
    EXPECT_TRUE(qobject_cast<MigrationSettingsView*>(window->page(SettingsTab::migration)));
    EXPECT_TRUE(qobject_cast<ClassificationSettingsView*>(window->page(SettingsTab::classification)));
    EXPECT_TRUE(qobject_cast<OCRSettingsView*>(window->page(SettingsTab::ocr)));
    EXPECT_TRUE(qobject_cast<BackupSettingsView*>(window->page(SettingsTab::backup)));
    EXPECT_TRUE(qobject_cast<AboutSettingsView*>(window->page(SettingsTab::about)));
    EXPECT_EQ(window->tabs()->currentIndex(), 0);
}

TEST_F(SettingsViewTest, TheWindowIsFixedInWidthAndAsHighAsTheScreenAllows) {
    show();
    EXPECT_EQ(window->windowTitle(), "Einstellungen");
    EXPECT_EQ(window->width(), 780);
    EXPECT_EQ(window->height(), SettingsLayout::height());
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    struct Case {
        std::optional<QRect> visible;
        int height;
    };
    // The height is that of the visible area less 92, kept between 520 and 800: 700 gives 608,
    // 1000 gives 908 and is cut to 800, 580 gives 488 and is raised to 520. Without a known area
    // it is 800.
    const Case cases[] = {
        {QRect(0, 0, 1600, 1000), 800},  // 908, capped
        {QRect(0, 0, 1200, 700), 608},
        {QRect(0, 0, 1000, 580), 520},  // 488, raised
        {std::nullopt, 800},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsLayout::height(c.visible), c.height);
}

TEST_F(SettingsViewTest, AWindowOutsideTheVisibleAreaIsMovedJustInside) {
    const QRect visible(0, 30, 1920, 1050);  // a panel on top
    struct Case {
        const char* name;
        QRect frame;
        QPoint place;
    };
    // The largest x that fits is 1920 - 780 = 1140 and the largest y is 30 + 1050 - 800 = 280; the
    // smallest are 0 and 30. A window larger than the area cannot meet both limits, so its left or
    // top edge wins and the rest hangs over at the right or bottom.
    const Case cases[] = {
        {"inside", QRect(100, 100, 780, 800), QPoint(100, 100)},
        {"right of it", QRect(1500, 100, 780, 800), QPoint(1140, 100)},
        {"left and above", QRect(-300, 0, 780, 800), QPoint(0, 30)},
        {"below", QRect(100, 900, 780, 800), QPoint(100, 280)},
        {"on a removed screen", QRect(2500, 1300, 780, 800), QPoint(1140, 280)},
        {"taller than the area", QRect(100, 200, 780, 1200), QPoint(100, 30)},
        {"wider than the area", QRect(300, 100, 2000, 800), QPoint(0, 100)},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsLayout::keptOnScreen(c.frame, visible), c.place) << c.name;

    show();
    const QRect area = window->screen()->availableGeometry();
    // Leaves only about 100 of the 780 pixels of width on the screen. The window is then hidden
    // and shown again, because its place is put right when it is shown.
    window->move(area.right() - 100, area.top() + 10);
    window->hide();
    window->show();
    // The frame geometry includes title bar and borders, so these have to fit as well.
    ASSERT_TRUE(test::waitUntil([&] { return area.contains(window->frameGeometry()); }));
}

TEST_F(SettingsViewTest, AnotherTitleIsReplacedAtOnce) {
    show();
    window->setWindowTitle("Etwas anderes");
    ASSERT_TRUE(test::waitUntil([&] { return window->windowTitle() == "Einstellungen"; }));
}

TEST_F(SettingsViewTest, ErrorMessagesAreShownOneAtATimeWhileTheWindowIsInFront) {
    show();
    model->setErrorMessage(QStringLiteral("Erster Fehler"));
    ASSERT_TRUE(test::waitUntil([&] { return alert(); }));
    EXPECT_EQ(alert()->windowTitle(), "Fehler");
    EXPECT_EQ(alert()->informativeText(), "Erster Fehler");
    // Asserted, since first() must not be called on an empty list.
    ASSERT_EQ(alert()->buttons().size(), 1);
    EXPECT_EQ(alert()->buttons().first()->text(), "OK");

    // A newer message waits for the open alert and follows it.
    model->setErrorMessage(QStringLiteral("Zweiter Fehler"));
    // Gives the newer message the chance to replace the open alert; without this turn of the event
    // loop the next check would prove nothing.
    QApplication::processEvents();
    EXPECT_EQ(alert()->informativeText(), "Erster Fehler");
    QTest::mouseClick(alert()->buttons().first(), Qt::LeftButton);
    // The alert is looked up anew each time, as there may be none for a moment between the two.
    ASSERT_TRUE(test::waitUntil([&] { return alert() && alert()->informativeText() == "Zweiter Fehler"; }));
    // Closing the first alert must not clear the message that arrived while it was open.
    EXPECT_EQ(model->errorMessage(), "Zweiter Fehler");
    QTest::mouseClick(alert()->buttons().first(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !alert(); }));
    // With no newer message waiting, closing the alert clears the model's message too.
    EXPECT_FALSE(model->errorMessage());
}

// A command of the settings window reports where it was started: the window shows the progress and
// the toast of the run (here the text index rebuild of the classification tab), not only the library
// window behind it.
TEST_F(SettingsViewTest, TheProgressAndTheToastsOfARunAreShownInTheWindow) {
    openLibrary();
    addDocument({.name = "Brief", .ext = "txt", .file = "Brief vom Amt"});
    model->reloadAll();
    show();
    // Returns the first toast view that is visible, or null; the window may hold others that are
    // hidden.
    const auto shownCapsule = [&]() -> QWidget* {
        for (auto* capsule : window->findChildren<ToastView*>())
            if (capsule->isVisible()) return capsule;
        return nullptr;
    };
    EXPECT_FALSE(shownCapsule());
    auto* button = window->page(SettingsTab::classification)->findChild<QPushButton*>("rebuildTextIndex");
    ASSERT_TRUE(button);
    // The progress can be over before a poll would see it, so it is recorded on each state change.
    // Events are processed first to let the bar appear, and the |= keeps a sighting once made.
    bool progressShown = false;
    QObject::connect(model.get(), &AppState::importStateChanged, window.get(), [&] {
        QCoreApplication::processEvents();
        for (auto* bar : window->findChildren<ImportProgressBar*>()) progressShown |= bar->isVisible();
    });
    // The classification tab is not the current one; click() works on a button that is not
    // visible, which a simulated mouse click does not.
    button->click();
    ASSERT_TRUE(test::waitUntil(
        [&] { return model->toast() && model->toast()->message == "Textindex wurde neu aufgebaut."; }));
    ASSERT_TRUE(test::waitUntil([&] { return shownCapsule(); }));
    // It slides in over the window's bottom edge and comes to lie inside it.
    EXPECT_TRUE(test::waitUntil(
        [&] { return shownCapsule() && window->rect().contains(shownCapsule()->geometry()); }));
    EXPECT_TRUE(progressShown);
}

TEST_F(SettingsViewTest, AnErrorPresentWhenTheWindowOpensIsShown) {
    // Set before the window exists, so the window cannot learn of it from a later change and has
    // to look at the model when it opens.
    model->setErrorMessage(QStringLiteral("Schon da"));
    // The alert comes up with the window and takes the focus, so the window itself never becomes active.
    window = std::make_unique<SettingsView>(*model, AboutActions{});
    window->show();
    ASSERT_TRUE(test::waitUntil([&] { return alert(); }));
    EXPECT_EQ(alert()->informativeText(), "Schon da");
    alert()->buttons().first()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !alert(); }));
}

TEST_F(SettingsViewTest, TheInfoTabShowsTheLibraryFolderThroughTheModelsPanels) {
    openLibrary();
    show();
    // Index 5 is the info tab; it is brought to the front so that the mouse click meets a visible
    // button.
    window->tabs()->setCurrentIndex(5);
    auto* reveal = window->page(SettingsTab::about)->findChild<QPushButton*>("revealLibraryFolder");
    ASSERT_TRUE(reveal);
    QTest::mouseClick(reveal, Qt::LeftButton);
    // Comparing the whole list also shows that the click revealed the folder just once.
    EXPECT_EQ(panels->revealed, QStringList{library->rootURL()});
}

TEST_F(SettingsViewTest, TheEntryShowsOneWindowAndMakesANewOneAfterItWasClosed) {
    SettingsView* first = showSettingsWindow(*model, {});
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(showSettingsWindow(*model, {}), first);
    // A QPointer turns null when its object is destroyed, which is how the wait below sees that
    // the closed window is gone.
    QPointer<SettingsView> closed(first);
    first->close();
    ASSERT_TRUE(test::waitUntil([&] {
        // Processing events in a nested wait does not carry out deleteLater(), so the deletions
        // are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !closed;
    }));
    SettingsView* second = showSettingsWindow(*model, {});
    // The address is not compared with the first window's, because a new object may be given the
    // same memory.
    EXPECT_TRUE(second->isVisible());
    second->close();
    // Lets the window go before the fixture takes down the model it was made for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SettingsViewTest, TheDuplicateSheetIsShownWhileTheModelAsksForIt) {
    openLibrary();
    // Asked for before the window opens: shown when it does.
    model->showDuplicateGroups();
    show();
    ASSERT_TRUE(
        test::waitUntil([&] { return window->duplicateSheet() && window->duplicateSheet()->isVisible(); }));
    // Held as a QPointer so that the test can later see the sheet being deleted.
    QPointer<DuplicateSheet> first = window->duplicateSheet();
    EXPECT_EQ(first->parentWidget(), window.get());
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    int defaults = 0;
    for (const QPushButton* button : first->findChildren<QPushButton*>()) defaults += button->isDefault();
    // No button answers Return: the sheet's buttons act only when clicked or focused and pressed.
    EXPECT_EQ(defaults, 0);
    EXPECT_FALSE(first->closeButton()->isDefault());

    // Closing it ends the request; a request right after it gets a new sheet, and the closed one goes.
    QTest::mouseClick(first->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(model->showDuplicates());
    // Asked for without returning to the event loop, so the request meets the closed sheet before
    // its deferred deletion has been sent.
    model->showDuplicateGroups();
    QPointer<DuplicateSheet> second = window->duplicateSheet();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isVisible());
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !first;
    }));

    // The model's end of the request closes the sheet.
    model->setShowDuplicates(false);
    // The sheet may be hidden or already deleted at this point, and both count as closed.
    EXPECT_FALSE(second && second->isVisible());
    EXPECT_FALSE(window->duplicateSheet());
}
