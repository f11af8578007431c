/*
 * Paints a ring of fading spokes whose phase comes from the clock alone, so no animation state is
 * kept. Showing the widget starts a timer, its ticks request repaints, and paintEvent() passes the
 * widget's rectangle and text colour to the static paint(); hiding the widget stops the timer.
 */
#include "ui/window/BusyIndicator.h"

#include <QDateTime>
#include <QTimerEvent>
#include <cmath>

#include "ui/window/Color.h"

namespace tessora {

namespace {

constexpr int spokes = 8;
constexpr qint64 turnMilliseconds = 1000;

}  // namespace

BusyIndicator::BusyIndicator(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BusyIndicator::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void BusyIndicator::paint(QPainter& painter, const QRectF& frame, const QColor& color) {
    const qreal side = std::min(frame.width(), frame.height());
    if (side <= 0) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Multiplying before the integer division maps the turn to spokes 0 to 7: 300 ms gives 300 * 8
    // / 1000 = 2.
    const int lead = int((now % turnMilliseconds) * spokes / turnMilliseconds);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.center());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    QPen pen;
    pen.setWidthF(std::max(1.0, side / 9));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The leading spoke is opaque, the ones behind it fade out.
        const int behind = (lead - i + spokes) % spokes;
        // With spoke 2 leading, spoke 1 is one behind and spoke 3 seven behind, so opacity falls
        // evenly from 1 to 0.25.
        pen.setColor(Color::withOpacity(color, 1.0 - 0.75 * behind / (spokes - 1)));
        painter.setPen(pen);
        // The quarter turn taken off puts spoke 0 at the top; y grows downwards, so rising angles
        // run clockwise.
        const qreal angle = 2 * M_PI * i / spokes - M_PI / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // The round cap reaches half a pen width past the end of the line, so the line stops that
        // much short to stay within the radius.
        painter.drawLine(direction * inner, direction * (outer - pen.widthF() / 2));
    }
    painter.restore();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), palette().color(QPalette::WindowText));
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start(frameInterval, this);
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void BusyIndicator::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId())
        update();
    else
        QWidget::timerEvent(event);
}

}  // namespace tessora
