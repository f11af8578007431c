#pragma once

#include <QRectF>
#include <QSizeF>
#include <optional>

namespace tessora {

// Where a file panel goes: centred on the window the user works in and kept inside the visible area of
// that window's screen. The application's panels (ui/window/PanelPlacementRun.h) run every open and save
// dialog through this rule; alerts are left to the window manager.
namespace PanelPlacement {

// The pure rule, on screen rectangles in device-independent pixels (the panel's frame, window
// decorations included): the size is capped at the visible area's; the frame is centred on the anchor
// (the visible area when there is none) and then pushed inside the visible area, so a panel larger
// than the area sits at its left and top edges. The position is rounded to whole pixels, halves away
// from zero (100.5 → 101, −0.5 → −1); the size is not rounded. Any thread.
QRectF frame(QSizeF size, std::optional<QRectF> anchor, QRectF visible);

}  // namespace PanelPlacement

}  // namespace tessora
