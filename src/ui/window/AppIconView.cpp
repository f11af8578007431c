/*
 * Draws the application's icon from the Qt resources into a fixed square widget, whose side is the
 * requested size rounded up to whole pixels.
 */
#include "ui/window/AppIconView.h"

#include <QPainter>
#include <cmath>

namespace tessora {

QIcon applicationIcon() { return QIcon(QStringLiteral(":/tessora/tessora.svg")); }

AppIconView::AppIconView(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
}

QSize AppIconView::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // With a size of 20.5 the widget is 21 wide, so the square starts at 0.25 and the margin left
    // by rounding is split evenly.
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    const QPixmap pixmap =
        applicationIcon().pixmap(QSize(int(std::ceil(size_)), int(std::ceil(size_))), devicePixelRatioF());
    // The source rectangle is in the pixmap's device pixels, so it takes in the whole picture at a
    // higher pixel ratio too.
    painter.drawPixmap(square, pixmap, QRectF(QPointF(0, 0), pixmap.size()));
}

}  // namespace tessora
