#pragma once

// The help viewer's type sizes, colours and icons, derived from the application font, the palette and
// the icon theme. GUI thread only.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QWidget;

namespace tessora::helpstyle {

enum class TextStyle { caption, callout, body, title3, largeTitle };

// The application font at the size of the style, with the weight given.
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);

// The secondary text colour, the tint of symbols and step numbers, and the colour of warnings.
QColor secondary(const QWidget& widget);
QColor tint(const QWidget& widget);
QColor warningColour(const QWidget& widget);

// The theme icon for a symbol name of the help ("folder", "exclamationmark.triangle", …); a null icon
// when the theme has none of its names.
QIcon icon(const QString& symbol);

// The symbol at the size, painted in one colour; a null pixmap when the theme has no icon for it.
QPixmap tintedSymbol(const QString& symbol, int size, const QColor& colour, qreal devicePixelRatio);

}  // namespace tessora::helpstyle
