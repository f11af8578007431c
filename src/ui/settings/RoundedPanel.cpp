/*
 * Fills the widget's whole rectangle as one antialiased rounded shape, leaving the corners outside
 * the curve unpainted.
 */
#include "ui/settings/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

namespace tessora {

// The fill must hold a callable, as an empty std::function throws when called.
RoundedPanel::RoundedPanel(Fill fill, qreal radius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius) {}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(shape, fillColour());
}

}  // namespace tessora
