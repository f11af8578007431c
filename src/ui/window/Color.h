#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QString>
#include <optional>

// The colours the views share: the application's two own colours, the named colours as fixed sRGB
// values, and the palette's roles for secondary text and the accent. The fixed colours may be read on any
// thread, the palette roles on the GUI thread only.
namespace tessora::Color {

// sRGB 0.58, 0.28, 0.0: hints and warnings, medium confidence, web documents.
const QColor& brakkaOrange();
// sRGB 0.62, 0.10, 0.10: PDF documents.
const QColor& brakkaRed();

// The named colours, readable as text on light and dark backgrounds alike.
const QColor& green();
const QColor& purple();
const QColor& blue();
const QColor& indigo();
const QColor& gray();
// A bright orange for faint washes behind a notice (the scan banner); too light for text.
const QColor& orange();
// The stars of a rating.
const QColor& yellow();

// Secondary text: the palette's placeholder text.
QColor secondary(const QPalette& palette = QGuiApplication::palette());
// The accent: the palette's highlight.
QColor accent(const QPalette& palette = QGuiApplication::palette());

// The colour at the opacity (0 to 1) times its own.
QColor withOpacity(QColor color, qreal opacity);

// The opaque sRGB colour of a six-digit hexadecimal text such as "#1A2B3C" or "1a2b3c": white space at
// both ends and one leading "#" are dropped, the rest must be six characters read as an unsigned number
// in base 16 (an optional "+" or "-" sign counts as one of them, "-" only before zeros). Absent for any
// other text.
std::optional<QColor> fromHex(const QString& text);

}  // namespace tessora::Color
