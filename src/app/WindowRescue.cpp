/*
 * Decides whether a window can still be reached on some screen and, if not, computes a centred
 * position for it on the main area.
 */
#include "app/WindowRescue.h"

#include <cmath>

namespace tessora {

std::optional<QRect> rescuedFrame(const QRect& frame, const QList<QRect>& availableAreas,
                                  const std::optional<QRect>& mainArea) {
    if (!mainArea) return std::nullopt;
    for (const QRect& area : availableAreas)
        if (area.intersects(frame)) return std::nullopt;
    // QRect::center() rounds towards the top left; the true middle is needed here.
    const double midX = mainArea->x() + mainArea->width() * 0.5;
    const double midY = mainArea->y() + mainArea->height() * 0.5;
    // For a 1920 × 1080 area at the origin and an 800 × 601 frame, x is 960 - 400 = 560 and y is
    // 540 - 300.5 = 239.5, rounded to 240.
    const QPoint origin(static_cast<int>(std::lround(midX - frame.width() * 0.5)),
                        static_cast<int>(std::lround(midY - frame.height() * 0.5)));
    return QRect(origin, frame.size());
}

}  // namespace tessora
