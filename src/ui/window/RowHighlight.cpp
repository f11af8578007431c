/*
 * Tints a list row with the accent at a strength taken from its style state, and restores the
 * painter's settings afterwards.
 */
#include "ui/window/RowHighlight.h"

#include "ui/window/Color.h"

namespace tessora::RowHighlight {

void paint(QPainter& painter, const QRectF& rect, QStyle::State state, const QPalette& palette) {
    const bool selected = state & QStyle::State_Selected;
    if (!selected && !(state & QStyle::State_MouseOver)) return;
    const bool active = state & QStyle::State_Active;
    const QColor accent = Color::accent(palette);
    // Hovering alone gives 0.08. A selected row gets 0.28 in an active window and 0.16 elsewhere,
    // hovered or not.
    const qreal opacity = !selected ? 0.08 : active ? 0.28 : 0.16;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(selected && active && (state & QStyle::State_HasFocus)
                       ? QPen(Color::withOpacity(accent, 0.7), 1)
                       : Qt::NoPen);
    painter.setBrush(Color::withOpacity(accent, opacity));
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

}  // namespace tessora::RowHighlight
