/*
 * Derives the help's fonts from the application font and takes colours from the palette of the
 * widget passed in, with icons coming from Symbols. Nothing is kept between calls, so a later call
 * follows a changed font or palette.
 */
#include "ui/help/HelpStyle.h"

#include <QApplication>
#include <QWidget>

#include "ui/window/Color.h"
#include "ui/window/Symbols.h"

namespace tessora::helpstyle {

namespace {

// Relative to the application font, which the desktop sets for body text.
qreal scale(TextStyle style) {
    switch (style) {
        case TextStyle::caption:
            return 0.85;
        case TextStyle::callout:
        case TextStyle::body:
            return 1.0;
        case TextStyle::title3:
            return 1.25;
        case TextStyle::largeTitle:
            return 2.0;
    }
    return 1.0;
}

}  // namespace

QFont font(TextStyle style, QFont::Weight weight) {
    QFont result = QApplication::font();
    // A font whose size was set in pixels reports a point size of -1, so its pixel size is scaled
    // instead. For title3, 10 pt become 12.5 pt, while 13 px become 16.25 and round to 16.
    if (result.pointSizeF() > 0)
        result.setPointSizeF(result.pointSizeF() * scale(style));
    else
        result.setPixelSize(qRound(result.pixelSize() * scale(style)));
    result.setWeight(weight);
    return result;
}

QColor secondary(const QWidget& widget) { return Color::secondary(widget.palette()); }

QColor tint(const QWidget& widget) { return Color::accent(widget.palette()); }

QColor warningColour(const QWidget& widget) { return Color::brakkaOrange(widget.palette()); }

QIcon icon(const QString& symbol) { return Symbols::icon(symbol); }

QPixmap tintedSymbol(const QString& symbol, int size, const QColor& colour, qreal devicePixelRatio) {
    return Symbols::tinted(symbol, size, colour, devicePixelRatio);
}

}  // namespace tessora::helpstyle
