/*
 * Writes one role for all colour groups of a widget's palette, after comparing only the current
 * group.
 */
#include "ui/window/PaletteColour.h"

#include <QWidget>

namespace tessora {

void setPaletteColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour) {
    if (widget.palette().color(role) == colour) return;
    QPalette adjusted = widget.palette();
    adjusted.setColor(role, colour);
    widget.setPalette(adjusted);
}

}  // namespace tessora
