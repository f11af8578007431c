#pragma once

#include <QPainter>
#include <QPalette>
#include <QRectF>
#include <QStyle>

// The highlight of a list row that is selected or under the pointer: a rounded rectangle tinted with the
// accent colour at low opacity, so every colour drawn on the row stays readable, and framed in the
// accent while the selected row has the keyboard focus. GUI thread only.
namespace tessora::RowHighlight {

inline constexpr qreal radius = 6;

// Paints the highlight of a row in the state into the rectangle; nothing for a row that is neither
// selected nor under the pointer.
void paint(QPainter& painter, const QRectF& rect, QStyle::State state, const QPalette& palette);

}  // namespace tessora::RowHighlight
