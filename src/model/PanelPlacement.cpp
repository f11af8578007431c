// The placement rule of file panels, kept free of windows so that it can be tested on its own.
#include "model/PanelPlacement.h"

#include <algorithm>
#include <cmath>

namespace tessora {

QRectF PanelPlacement::frame(QSizeF size, std::optional<QRectF> anchor, QRectF visible) {
    const double width = std::min(size.width(), visible.width());
    const double height = std::min(size.height(), visible.height());
    const QPointF centre = (anchor ? *anchor : visible).center();
    // The size never exceeds the visible area's, so both edges can be kept; a panel of the area's full
    // size starts at its left or top edge.
    const double x = std::min(std::max(visible.left(), centre.x() - width / 2), visible.right() - width);
    const double y = std::min(std::max(visible.top(), centre.y() - height / 2), visible.bottom() - height);
    // std::round rounds halves away from zero.
    return {std::round(x), std::round(y), width, height};
}

}  // namespace tessora
