#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <set>
#include <vector>

#include "ocr/OCRPageText.h"

class QPDF;
class QPDFObjectHandle;

namespace tessora::InvisibleText {

// Width of a text in points at the given font size, from the Helvetica metrics (UTF-16 code
// units; one without a Helvetica glyph counts as a digit's width).
double measure(const QString& text, double fontSize);
// Helvetica's descent at the given font size, in points (positive).
double descent(double fontSize);

// Content-stream operators that lay the lines invisibly (text render mode 3) over a page of the
// given size in points, in the font of the resource `fontName`; empty when there is no line. A line
// with words has each word at its own box, horizontally scaled to the box's width, on the line's
// baseline, with one blank spanning each gap; one without is a single run over the line's box. The
// baseline is the recogniser's where the line has one (each word standing on it at its own middle, so
// that the words of a skewed line follow its slope, the size taken from the line's height across it),
// else a horizontal one near the box's bottom. Texts are hex strings of UTF-16 code units.
QByteArray content(const std::vector<OCRTextLine>& lines, QSizeF pageSize, const QByteArray& fontName);
// Adds the code units that content() draws for the lines.
void addCodes(const std::vector<OCRTextLine>& lines, std::set<char16_t>& codes);

// A new glyph-less Type0 font (Identity-H, code = UTF-16 code unit, Helvetica widths, declared and
// in the font program alike) in the document, as an indirect object. Its ToUnicode map covers no code
// until mapCodes() has written it.
QPDFObjectHandle makeFont(QPDF& pdf);
// Writes the font's ToUnicode map: each of the code units maps to itself.
void mapCodes(QPDFObjectHandle font, const std::set<char16_t>& codes);

}  // namespace tessora::InvisibleText
