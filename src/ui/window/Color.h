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
// The two as drawn on the palette (readable): dark brand colours all but vanish on a dark window.
QColor brakkaOrange(const QPalette& palette);
QColor brakkaRed(const QPalette& palette);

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

// Whether the palette is a dark one: its window darker than middle grey.
bool isDark(const QPalette& palette);
// The contrast ratio of two opaque colours by their relative luminance: 1 for equal ones, 21 for black
// and white; text wants 4.5 against its background.
qreal contrast(const QColor& first, const QColor& second);
// The colour with its lightness moved away from the other colour's, hue and saturation kept, in small
// steps until their contrast reaches the ratio or the lightness its end; unchanged when it does already.
QColor apartFrom(const QColor& color, const QColor& other, qreal ratio);
// The colour as text or a mark on the palette: unchanged on a light palette, where the fixed colours
// are made to be read; on a dark one lightened until it stands out from the window and the base as
// text should (contrast 4.5).
QColor readable(const QColor& color, const QPalette& palette);

// The opaque sRGB colour of a six-digit hexadecimal text such as "#1A2B3C" or "1a2b3c": white space at
// both ends and one leading "#" are dropped, the rest must be six characters read as an unsigned number
// in base 16 (an optional "+" or "-" sign counts as one of them, "-" only before zeros). Absent for any
// other text.
std::optional<QColor> fromHex(const QString& text);

}  // namespace tessora::Color
