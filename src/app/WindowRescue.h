#pragma once

#include <QList>
#include <QRect>
#include <optional>

namespace tessora {

// Where a window whose frame lies outside every screen goes, for instance one restored onto a monitor that
// is no longer connected. `frame` is the window's frame (decorations included), `availableAreas` each
// screen's available area (without panels), `mainArea` that of the main screen. Absent when the window
// stays: its frame intersects some available area by at least one pixel, or there is no main screen.
// Otherwise the same-sized frame centred on the main area; the size never changes, so a window larger than
// that area overhangs its edges. A pure function, any thread.
std::optional<QRect> rescuedFrame(const QRect& frame, const QList<QRect>& availableAreas,
                                  const std::optional<QRect>& mainArea);

}  // namespace tessora
