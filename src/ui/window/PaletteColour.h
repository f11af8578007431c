#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace tessora {

// Gives the widget's own palette the colour for the role, unless it has it already: called again from
// the widget's palette change, it ends there instead of changing the palette once more. GUI thread only.
void setPaletteColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour);

}  // namespace tessora
