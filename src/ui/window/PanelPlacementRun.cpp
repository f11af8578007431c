// Running a file panel where the user looks: over the window at work, inside its screen. The panel is
// placed before it is shown and twice after, since its decorations and final size are known only once
// the window system has shown it.
#include "ui/window/PanelPlacementRun.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <optional>

#include "model/PanelPlacement.h"

namespace tessora {

namespace {

// Gives the panel the frame of the rule when it has another one.
void place(QDialog& panel, const std::optional<QRectF>& anchor, const QScreen& screen) {
    const QRect frame = panel.frameGeometry();
    const QRect target = PanelPlacement::frame(frame.size(), anchor, screen.availableGeometry()).toRect();
    if (frame == target) return;
    // The frame includes the window's decorations, which resize() does not.
    const QSize decorations = frame.size() - panel.size();
    if (frame.size() != target.size()) panel.resize(target.size() - decorations);
    panel.move(target.topLeft());
}

std::optional<QRectF> anchorFrame(const QWidget* anchorWindow) {
    if (anchorWindow && anchorWindow->isVisible() && !anchorWindow->isMinimized())
        return QRectF(anchorWindow->frameGeometry());
    return std::nullopt;
}

QScreen* screenOf(const QWidget* anchorWindow) {
    QScreen* screen = anchorWindow ? anchorWindow->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().first();
    return screen;
}

// Lowers the least size of the window, and of a main window's central widget, by what it exceeds
// `room`: the layout then squeezes the content rather than pushing the window off the screen.
void shrinkLeastSize(QWidget& window, QSize room) {
    const QSize least = window.minimumSize().expandedTo(window.minimumSizeHint());
    const QSize excess = (least - room).expandedTo(QSize(0, 0));
    if (excess.isNull()) return;
    QList<QWidget*> holders{&window};
    if (auto* main = qobject_cast<QMainWindow*>(&window); main && main->centralWidget())
        holders.append(main->centralWidget());
    for (QWidget* holder : holders) {
        const QSize own = holder->minimumSize();
        if (own.width() <= 0 && own.height() <= 0) continue;
        holder->setMinimumSize((own - excess).expandedTo(QSize(0, 0)));
    }
}

// Gives a window the frame of the rule, its size capped at the area less its decorations.
void placeWindow(QWidget& window, const std::optional<QRectF>& anchor, const QScreen& screen,
                 QSize decorations) {
    const QRect area = screen.availableGeometry();
    const QSize room = (area.size() - decorations).expandedTo(QSize(0, 0));
    shrinkLeastSize(window, room);
    const QSize size = window.size().boundedTo(room);
    if (size != window.size()) window.resize(size);
    const QRect target = PanelPlacement::frame(QSizeF(window.size() + decorations), anchor, area).toRect();
    if (window.pos() != target.topLeft()) window.move(target.topLeft());
}

}  // namespace

QWidget* PanelPlacement::libraryWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget)) return widget;
    return nullptr;
}

void PanelPlacement::showWindow(QWidget& window, const QWidget* anchor, bool transient,
                                std::chrono::milliseconds replacementDelay) {
    const std::optional<QRectF> frame = anchorFrame(anchor);
    QPointer<QScreen> screen = screenOf(anchor);
    window.ensurePolished();
    if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
    if (screen) {
        // Until the window system has framed the window, the anchor's decorations are the best guess.
        const QSize decorations =
            anchor && anchor->isVisible() ? anchor->frameGeometry().size() - anchor->size() : QSize(0, 0);
        placeWindow(window, frame, *screen, decorations);
    }
    if (transient && anchor && anchor->windowHandle()) {
        window.winId();
        if (window.windowHandle()) window.windowHandle()->setTransientParent(anchor->windowHandle());
    }
    window.show();
    if (!screen) return;
    QPointer<QWidget> shown(&window);
    const auto replace = [shown, frame, screen] {
        if (shown && screen && shown->isVisible())
            placeWindow(*shown, frame, *screen, shown->frameGeometry().size() - shown->size());
    };
    QTimer::singleShot(0, &window, replace);
    QTimer::singleShot(replacementDelay, &window, replace);
}

QWidget* PanelPlacement::workingWindow() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    return libraryWindow();
}

int PanelPlacement::run(QDialog& panel, std::chrono::milliseconds replacementDelay) {
    const QWidget* anchorWindow = workingWindow();
    const std::optional<QRectF> anchor = anchorFrame(anchorWindow);
    QPointer<QScreen> screen = screenOf(anchorWindow);
    if (!screen) return panel.exec();

    // The size the panel is shown with: what show() would give it when nobody sized it yet.
    panel.ensurePolished();
    if (!panel.testAttribute(Qt::WA_Resized)) panel.adjustSize();
    place(panel, anchor, *screen);

    // Both run inside the panel's modal loop: the first as soon as it is shown. They belong to the
    // panel, so a panel gone by then takes them with it.
    const auto replace = [&panel, anchor, screen] {
        if (screen && panel.isVisible()) place(panel, anchor, *screen);
    };
    QTimer::singleShot(0, &panel, replace);
    QTimer::singleShot(replacementDelay, &panel, replace);
    return panel.exec();
}

}  // namespace tessora
