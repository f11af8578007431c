/*
 * Checks how windows that lie off the screens are brought back, first as plain rectangle
 * arithmetic and then on real windows. The table test feeds frames and screen areas to
 * rescuedFrame and compares the optional result. The fixture tests create QWindows, drive an
 * AppDelegate through its launch and reopen calls, and read back positions and visibility. They
 * need a running QGuiApplication with a primary screen, and the event loop must turn before a
 * delayed rescue can be seen.
 */
#include "app/WindowRescue.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <chrono>

#include "app/AppDelegate.h"
#include "support/Printers.h"

// googletest finds this by argument-dependent lookup, so it has to sit in the global namespace
// beside QRect.
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << '(' << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ')';
}

using namespace tessora;
using namespace std::chrono_literals;

TEST(WindowRescueTest, OnlyAFrameOutsideEveryScreenIsCentredOnTheMainOne) {
    struct Case {
        const char* name;
        QRect frame;
        QList<QRect> areas;
        std::optional<QRect> main;
        std::optional<QRect> expected;
    };
    // Two screens side by side; the panel takes the top 30 pixels of the left one.
    const QRect left(0, 30, 1920, 1050);
    const QRect right(1920, 0, 1280, 1024);
    const QList<QRect> both{left, right};
    // An empty expected value means the frame stays where it is. A frame at x -799 and 800 wide
    // still covers column 0, while at -800 it ends at column -1 and is moved. Centring 800 x 600
    // on the left screen gives x = (1920 - 800) / 2 = 560 and y = 30 + (1050 - 600) / 2 = 255. In
    // the odd case (100 - 801) / 2 = -350.5 becomes -351.
    const Case cases[] = {
        {"inside the main screen", {100, 100, 800, 600}, both, left, std::nullopt},
        {"on the other screen", {2000, 100, 800, 600}, both, left, std::nullopt},
        {"one pixel on a screen", {-799, 100, 800, 600}, both, left, std::nullopt},
        {"across both screens", {1500, 100, 800, 600}, both, left, std::nullopt},
        {"left of every screen", {-800, 100, 800, 600}, both, left, QRect(560, 255, 800, 600)},
        {"on a screen that is gone", {3300, 200, 800, 600}, both, left, QRect(560, 255, 800, 600)},
        {"only under the panel", {100, -570, 800, 600}, {left}, left, QRect(560, 255, 800, 600)},
        {"centred on the main screen, not the nearest",
         {3300, 0, 800, 600},
         both,
         right,
         QRect(2160, 212, 800, 600)},
        {"larger than the main screen overhangs",
         {5000, 0, 2400, 1200},
         both,
         left,
         QRect(-240, -45, 2400, 1200)},
        {"odd sizes round half away from zero",
         {-900, 0, 801, 601},
         {QRect(0, 0, 100, 100)},
         QRect(0, 0, 100, 100),
         QRect(-351, -251, 801, 601)},
        {"no main screen", {-800, 100, 800, 600}, both, std::nullopt, std::nullopt},
        {"no screens at all", {-800, 100, 800, 600}, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(rescuedFrame(c.frame, c.areas, c.main), c.expected) << c.name;
}

namespace {

struct AppDelegateTest : ::testing::Test {
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Owns the windows through pointers, so the raw pointers handed to a test stay valid while the
    // vector grows, until the fixture is destroyed.
    std::vector<std::unique_ptr<QWindow>> windows;

    QWindow* window(const QRect& geometry, Qt::WindowType type = Qt::Window, bool visible = true) {
        auto& w = windows.emplace_back(std::make_unique<QWindow>());
        w->setFlags(type);
        w->setGeometry(geometry);
        if (visible) {
            w->show();
            // Waiting for exposure lets the platform map the window before a test records its
            // position.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        }
        return w.get();
    }
    QRect farAway() const { return {area.right() + 2000, area.bottom() + 2000, 320, 200}; }
    // With no screen areas every frame counts as lost, so this gives the centred position even for
    // a window that has already been moved. The result depends on the frame's size, not its place,
    // and is never empty because a main area is passed.
    QPoint centredFramePosition(const QWindow* w) const {
        const QRect frame = w->frameGeometry();
        return rescuedFrame(frame, {}, area)->topLeft();
    }
};

}  // namespace

TEST_F(AppDelegateTest, RescueMovesOnlyVisibleMainWindowsThatAreOffEveryScreen) {
    QWindow* lost = window(farAway());
    QWindow* onScreen = window({area.x() + 10, area.y() + 10, 320, 200});
    QWindow* hidden = window(farAway(), Qt::Window, false);
    QWindow* tool = window(farAway(), Qt::Tool);
    QWindow* dialog = window(farAway(), Qt::Dialog);
    // Positions are read back rather than taken from the requested geometry, since the platform
    // may place a window elsewhere.
    const QPoint hiddenAt = hidden->position(), toolAt = tool->framePosition(),
                 dialogAt = dialog->framePosition(), onScreenAt = onScreen->framePosition();
    const QSize lostSize = lost->size();

    AppDelegate delegate(0ms);
    delegate.moveWindowsOnScreen();

    EXPECT_EQ(lost->framePosition(), centredFramePosition(lost));
    EXPECT_EQ(lost->size(), lostSize);
    EXPECT_EQ(onScreen->framePosition(), onScreenAt);
    EXPECT_EQ(hidden->position(), hiddenAt);
    EXPECT_EQ(tool->framePosition(), toolAt);
    EXPECT_EQ(dialog->framePosition(), dialogAt);
}

TEST_F(AppDelegateTest, RescueRunsOnceAfterTheDelayAndNotAfterTheDelegateIsGone) {
    QWindow* lost = window(farAway());
    const QPoint lostAt = lost->framePosition();
    {
        AppDelegate gone(1ms);
        gone.applicationDidFinishLaunching();
    }
    // The delegate died before the event loop ran, so a timer that outlived it would fire during
    // this wait.
    QTest::qWait(20);
    EXPECT_EQ(lost->framePosition(), lostAt);

    AppDelegate delegate(1ms);
    delegate.applicationDidFinishLaunching();
    // No events are processed between the launch call and this check, so a move here could only
    // have been made synchronously.
    EXPECT_EQ(lost->framePosition(), lostAt) << "not at once";
    QTRY_COMPARE_WITH_TIMEOUT(lost->framePosition(), centredFramePosition(lost), 2000);

    // Later moves are the user's own: a second launch notice schedules nothing.
    lost->setFramePosition(farAway().topLeft());
    // Read back after the move, so the last check compares with where the window really landed.
    const QPoint movedAt = lost->framePosition();
    delegate.applicationDidFinishLaunching();
    QTest::qWait(20);
    EXPECT_EQ(lost->framePosition(), movedAt);
}

TEST_F(AppDelegateTest, ReopenShowsEveryWindowOnlyWhenNoneIsVisible) {
    QWindow* main = window({area.x() + 10, area.y() + 10, 320, 200});
    QWindow* help = window({area.x() + 40, area.y() + 40, 320, 200}, Qt::Window, false);
    QWindow* panel = window({area.x() + 80, area.y() + 80, 200, 100}, Qt::Tool, false);
    QWindow* menu = window({area.x() + 90, area.y() + 90, 100, 100}, Qt::Popup, false);
    AppDelegate delegate;

    delegate.applicationShouldHandleReopen();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(help->isVisible()) << "a visible window leaves the hidden ones hidden";
    EXPECT_FALSE(panel->isVisible());

    main->hide();
    delegate.applicationShouldHandleReopen();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(menu->isVisible()) << "menus are no windows of their own";
    // The panel was created last of the three windows shown, and it ends up with the focus.
    // Activation arrives through the event loop, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), panel, 2000);
}

TEST_F(AppDelegateTest, ReopenCountsMinimisedWindowsAsNotVisible) {
    QWindow* main = window({area.x() + 10, area.y() + 10, 320, 200});
    QWindow* help = window({area.x() + 40, area.y() + 40, 320, 200}, Qt::Window, false);
    // Qt still reports a minimised window as visible, so isVisible() alone cannot tell this case
    // apart.
    main->showMinimized();
    AppDelegate delegate;

    delegate.applicationShouldHandleReopen();
    EXPECT_FALSE(main->windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(help->isVisible());
}
