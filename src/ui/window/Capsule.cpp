/*
 * Measures and paints a row of texts and symbols on a rounded background. size() adds up the
 * extents from itemSize() with gaps and padding, and paint() steps through the same extents, so a
 * change to one must be matched in the other. CapsuleView asks its subclass for a new capsule for
 * both the size hint and the painting, and keeps none between calls.
 */
#include "ui/window/Capsule.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/window/Symbols.h"

namespace tessora {

namespace {

QSizeF itemSize(const Capsule::Item& item) {
    // A symbol wins over a text when an item has both, and its extent then does not depend on the
    // font.
    if (!item.symbol.isEmpty()) return {item.symbolSize, item.symbolSize};
    const QFontMetricsF metrics(item.font);
    return {metrics.horizontalAdvance(item.text), metrics.height()};
}

}  // namespace

QSizeF Capsule::size() const {
    qreal width = 0;
    qreal height = 0;
    for (const Item& item : items) {
        const QSizeF size = itemSize(item);
        width += size.width();
        height = std::max(height, size.height());
    }
    // Three items have two gaps. The test also keeps an empty list from wrapping the unsigned size
    // below zero; such a capsule is as large as its padding.
    if (items.size() > 1) width += spacing * qreal(items.size() - 1);
    return {width + padding.left() + padding.right(), height + padding.top() + padding.bottom()};
}

QSize Capsule::widgetSize() const {
    const QSizeF exact = size();
    return {int(std::ceil(exact.width())), int(std::ceil(exact.height()))};
}

void Capsule::paintCentred(QPainter& painter, const QRectF& frame) const {
    const QSizeF exact = size();
    // A capsule larger than the frame is not shrunk or clipped here; it sticks out equally on
    // opposite sides.
    paint(painter, frame.center() - QPointF(exact.width() / 2, exact.height() / 2));
}

void Capsule::paint(QPainter& painter, QPointF origin) const {
    const QSizeF outer = size();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Half the height as the radius turns the ends of a wide capsule into semicircles.
    const qreal radius = outer.height() / 2;
    painter.drawRoundedRect(QRectF(origin, outer), radius, radius);

    const qreal rowTop = origin.y() + padding.top();
    const qreal rowHeight = outer.height() - padding.top() - padding.bottom();
    qreal x = origin.x() + padding.left();
    // Symbols are requested at the device's pixel ratio so that they stay sharp on scaled screens.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const Item& item : items) {
        const QSizeF size = itemSize(item);
        // An item 14 high in a row of 20 starts 3 below the top of the row.
        const qreal top = rowTop + (rowHeight - size.height()) / 2;
        if (!item.symbol.isEmpty()) {
            painter.drawPixmap(QPointF(x, top),
                               Symbols::tinted(item.symbol, item.symbolSize, item.color, ratio));
        } else {
            painter.setFont(item.font);
            painter.setPen(item.color);
            // drawText() with a point takes the baseline, not the top, hence the added ascent.
            painter.drawText(QPointF(x, top + QFontMetricsF(item.font).ascent()), item.text);
        }
        x += size.width() + spacing;
    }
    painter.restore();
}

CapsuleView::CapsuleView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CapsuleView::sizeHint() const { return capsule().widgetSize(); }

void CapsuleView::inputsChanged() {
    // The layout has to read the size hint again for a new width, while update() covers changes
    // that leave the size alone, such as a colour.
    updateGeometry();
    update();
}

void CapsuleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    capsule().paintCentred(painter, rect());
}

}  // namespace tessora
