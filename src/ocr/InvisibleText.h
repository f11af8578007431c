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

// How far a reader takes the glyphs of a font to reach above and below their baseline, in thousandths of
// the font size: the font's ascent and descent. A reader marks a word over that much; the standard are
// Helvetica's.
struct GlyphReach {
    int ascent = 718;
    int descent = 207;
    auto operator<=>(const GlyphReach&) const = default;
};

// The resource name of the font of the given reach: `fontName` for the standard one, else one made of it
// and the two numbers.
QByteArray fontNameFor(const QByteArray& fontName, GlyphReach reach);

// Content-stream operators that lay the lines invisibly (text render mode 3) over a page of the given
// size in points, in the fonts named after the resource `fontName` (fontNameFor()); empty when there is no
// line. `reaches`, when given, receives the reaches of the fonts used.
//
// A line with words has each word at its own box, horizontally scaled to the box's width, with one blank
// spanning each gap, in one run of text on one straight baseline: the recogniser's, where the line has
// one, else a horizontal one near the box's bottom. Its type is sized from the line's ascent and descent
// where it has them, else from its height across the baseline. On a skewed scan a line's words stand
// higher at one end than at the other, while readers take text for one line only where its words share a
// baseline; so the words stand on one horizontal baseline through the line's middle, each in a font whose
// reach takes its box from its place on the scanned line down or up to that baseline, so that marks cover
// the scanned words. A line that slopes too far for that (a font reaches at most three times its size)
// stays on one baseline all the same, as readers would take the parts of a line split onto baselines of
// their own into other lines: its words furthest from the baseline are marked between it and them. A line
// without words is a single run over the line's box. Texts are hex strings of UTF-16 code units.
QByteArray content(const std::vector<OCRTextLine>& lines, QSizeF pageSize, const QByteArray& fontName,
                   std::set<GlyphReach>* reaches = nullptr);
// Adds the code units that content() draws for the lines.
void addCodes(const std::vector<OCRTextLine>& lines, std::set<char16_t>& codes);

// A new glyph-less Type0 font (Identity-H, code = UTF-16 code unit, Helvetica widths, declared and
// in the font program alike) of the standard reach in the document, as an indirect object. Its
// ToUnicode map covers no code until mapCodes() has written it.
QPDFObjectHandle makeFont(QPDF& pdf);
// The same font with another reach, sharing the font's program, widths and maps.
QPDFObjectHandle makeFont(QPDF& pdf, QPDFObjectHandle font, GlyphReach reach);
// Writes the font's ToUnicode map, which its fonts of other reaches share: each of the code units maps
// to itself.
void mapCodes(QPDFObjectHandle font, const std::set<char16_t>& codes);

}  // namespace tessora::InvisibleText
