/*
 * Works on the application's top-level windows in two separate passes, each reading the window
 * list afresh from QGuiApplication. A one-shot timer started after launch leads to the first,
 * which takes new positions from rescuedFrame; a repeated start of the application leads to the
 * second, which brings windows forward. The only state kept is the delay and the flag that stops a
 * second timer.
 */
#include "app/AppDelegate.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "app/WindowRescue.h"

namespace tessora {

namespace {

bool canBecomeMain(const QWindow* window) {
    return window->type() == Qt::Window && !window->transientParent();
}

// The kinds of window a user thinks of as the application's windows; menus, tooltips, splash screens and
// foreign windows are not among them.
bool isApplicationWindow(const QWindow* window) {
    switch (window->type()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Tool:
            return true;
        default:
            return false;
    }
}

// A minimised window still counts as visible in Qt, so its state is tested too.
bool isShown(const QWindow* window) {
    return window->isVisible() && !(window->windowStates() & Qt::WindowMinimized);
}

}  // namespace

AppDelegate::AppDelegate(std::chrono::milliseconds rescueDelay, QObject* parent)
    : QObject(parent), rescueDelay_(rescueDelay) {}

void AppDelegate::applicationDidFinishLaunching() {
    if (rescueScheduled_) return;
    // Never cleared, so calls after the timer has fired schedule nothing either.
    rescueScheduled_ = true;
    QTimer::singleShot(rescueDelay_, this, &AppDelegate::moveWindowsOnScreen);
}

void AppDelegate::moveWindowsOnScreen() {
    const QScreen* main = QGuiApplication::primaryScreen();
    if (!main) return;
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!canBecomeMain(window) || !window->isVisible()) continue;
        const std::optional<QRect> frame =
            rescuedFrame(window->frameGeometry(), areas, main->availableGeometry());
        if (!frame) continue;
        // The position includes the decorations, as frameGeometry() does; setPosition() would be
        // off by their size.
        window->setFramePosition(frame->topLeft());
        window->requestUpdate();
    }
}

void AppDelegate::applicationShouldHandleReopen() {
    QList<QWindow*> windows;
    QList<QWindow*> shown;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!isApplicationWindow(window)) continue;
        windows.append(window);
        if (isShown(window)) shown.append(window);
    }
    // With one window shown and one minimised, the minimised one stays so; with both minimised,
    // both come back.
    for (QWindow* window : shown.isEmpty() ? windows : shown) {
        // Clears this one state only, so a maximised window returns maximised.
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->setVisible(true);
        window->raise();
        window->requestActivate();
    }
}

}  // namespace tessora
