// Running a file panel where the user looks: over the window at work, inside its screen. The panel is
// placed before it is shown and twice after, since its decorations and final size are known only once
// the window system has shown it.
#include "app/PanelPlacementRun.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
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

}  // namespace

QWidget* PanelPlacement::workingWindow() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget)) return widget;
    return nullptr;
}

int PanelPlacement::run(QDialog& panel, std::chrono::milliseconds replacementDelay) {
    const QWidget* anchorWindow = workingWindow();
    std::optional<QRectF> anchor;
    if (anchorWindow && anchorWindow->isVisible() && !anchorWindow->isMinimized())
        anchor = QRectF(anchorWindow->frameGeometry());
    QPointer<QScreen> screen = anchorWindow ? anchorWindow->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().first();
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
