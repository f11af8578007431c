#pragma once

#include <QObject>
#include <chrono>

namespace tessora {

// What the application does around its windows as a whole: shortly after launch it moves windows that
// opened outside every screen back onto the main screen, and when the application is started again while
// it runs (SingleInstance::activationRequested) it brings its windows to the front. It works on the
// application's top-level QWindows, so widget windows are covered through their window handles. GUI thread
// only.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(std::chrono::milliseconds rescueDelay = std::chrono::milliseconds(300),
                         QObject* parent = nullptr);

    // Schedules the window rescue once, rescueDelay from now; later calls schedule nothing. When this
    // object is gone before then, nothing runs.
    void applicationDidFinishLaunching();

    // The application was started again. When some window is visible (shown and not minimised), those
    // windows are raised in the application's window order and the last one is activated. Otherwise every
    // window the application still holds, of whatever kind (main and tool windows, dialogs; not menus or
    // tooltips), is shown, raised and activated in turn, so the last one ends up active.
    void applicationShouldHandleReopen();

    // The window rescue itself (see rescuedFrame): every visible window that can be a main window (a
    // normal top-level window, not a dialog, tool window or one with a transient parent) whose frame
    // meets no screen's available area is centred on the primary screen's available area, size
    // unchanged, and repainted at once. Without a primary screen no window moves.
    void moveWindowsOnScreen();

private:
    std::chrono::milliseconds rescueDelay_;
    bool rescueScheduled_ = false;
};

}  // namespace tessora
