/*
 * A fixed-size widget fetches its tinted symbol at each paint, so palette and screen scale are
 * current, and centres it.
 */
#include "ui/window/SymbolView.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ui/window/Symbols.h"

namespace tessora {

SymbolView::SymbolView(const QString& symbol, qreal size, Colour colour, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size), colour_(std::move(colour)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    // A repaint is enough, since the size hint depends on size_ alone.
    update();
}

QSize SymbolView::sizeHint() const {
    const int side = qCeil(size_);
    return {side, side};
}

qreal SymbolView::sizeFor(const QFont& font) { return QFontMetricsF(font).height(); }

void SymbolView::paintEvent(QPaintEvent*) {
    const QPixmap pixmap = Symbols::tinted(symbol_, size_, colour_(palette()), devicePixelRatioF());
    if (pixmap.isNull()) return;
    QPainter painter(this);
    // Centring needs the logical size: at a pixel ratio of 2, a pixmap 32 pixels wide covers only
    // 16 of the widget's units.
    const QSizeF drawn = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), pixmap);
}

}  // namespace tessora
