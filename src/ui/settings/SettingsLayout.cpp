#include "ui/settings/SettingsLayout.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace tessora::SettingsLayout {

namespace {

constexpr int tallest = 800;
constexpr int lowest = 520;
constexpr int screenAllowance = 92;

// The position on one axis: just inside [low, high - length], or at low when the length does not fit.
int clampedInto(int position, int length, int low, int high) {
    const int upper = std::max(low, high - length);
    return std::min(upper, std::max(position, low));
}

}  // namespace

int height(const std::optional<QRect>& visibleArea) {
    if (!visibleArea) return tallest;
    return std::max(lowest, std::min(tallest, visibleArea->height() - screenAllowance));
}

int height() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().first();
    return height(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt);
}

QPoint keptOnScreen(const QRect& frame, const QRect& visibleArea) {
    if (visibleArea.contains(frame)) return frame.topLeft();
    // QRect's right() and bottom() are the last pixels inside; the edges lie one beyond them.
    return {clampedInto(frame.left(), frame.width(), visibleArea.left(),
                        visibleArea.left() + visibleArea.width()),
            clampedInto(frame.top(), frame.height(), visibleArea.top(),
                        visibleArea.top() + visibleArea.height())};
}

}  // namespace tessora::SettingsLayout
