#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

// The settings window's size and placement rules. GUI thread only for what reads the screens.
namespace tessora::SettingsLayout {

// The window is always this wide.
constexpr int width = 780;

// The window's height for the visible area of its screen: that area's height less 92, at most 800 and
// at least 520; 800 without any screen.
int height(const std::optional<QRect>& visibleArea);
// The same for the primary screen, else the first screen, else none.
int height();

// Where a window whose frame is `frame` goes so that it lies inside the visible area: moved just far
// enough on each axis, and to the area's left or top edge on an axis where it is larger than the area.
// A frame that lies inside already keeps its place.
QPoint keptOnScreen(const QRect& frame, const QRect& visibleArea);

}  // namespace tessora::SettingsLayout
