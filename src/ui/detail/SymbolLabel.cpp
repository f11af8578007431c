/*
 * Paints one symbol centred in a square of fixed size, calling the stored colour function with the
 * current palette at each paint, so that the tint follows the palette.
 */
#include "ui/detail/SymbolLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ui/window/Symbols.h"

namespace tessora {

SymbolLabel::SymbolLabel(const QString& symbol, qreal size, Colour colour, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size), colour_(std::move(colour)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolLabel::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    update();
}

QSize SymbolLabel::sizeHint() const {
    // Rounded up, so that a size of 16.4 gets 17 pixels.
    const int side = qCeil(size_);
    return {side, side};
}

qreal SymbolLabel::sizeFor(const QFont& font) { return QFontMetricsF(font).height(); }

void SymbolLabel::paintEvent(QPaintEvent*) {
    const QPixmap pixmap = Symbols::tinted(symbol_, size_, colour_(palette()), devicePixelRatioF());
    if (pixmap.isNull()) return;
    QPainter painter(this);
    // Measured in the units of width(): at a device pixel ratio of 2, a pixmap 32 pixels wide
    // counts as 16.
    const QSizeF drawn = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), pixmap);
}

}  // namespace tessora
