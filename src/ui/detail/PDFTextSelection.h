#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <compare>
#include <functional>
#include <vector>

#include "ui/detail/PDFRenderWorker.h"

namespace tessora {

// A caret in a document's text: before the glyph `offset` of a page's word `word` (offset = the word's
// length: after its last glyph). Ordered as the text reads.
struct PDFTextPosition {
    int page = 0;
    int word = 0;
    int offset = 0;
    auto operator<=>(const PDFTextPosition&) const = default;
};

// The caret nearest to a point (in points on the page as shown): on the line nearest to it, in the word
// nearest along that line, before the first glyph whose middle lies past the point in the direction the
// text runs (rightwards, or as a turned page shows it). A page without words gives its position 0, 0.
PDFTextPosition caretAt(int page, const std::vector<PDFWord>& words, QPointF point);

// What a selection covers on one page, in points on the page as shown.
struct PDFSelectedPage {
    int page = 0;
    // The selected glyphs, one rectangle per line (the blanks between its words included).
    QList<QRectF> boxes;
    // All of them together.
    QRectF bounds;
    // The selected characters; words are joined by their blank, lines by a line break.
    QString text;
};

// A page's words, or null while they are not known.
using PDFWordsOf = std::function<const std::vector<PDFWord>*(int page)>;

// The pages between two carets (given in either order), each with what lies between them; the pages in
// between are taken whole. Pages whose words are not known and pages where no glyph lies between the
// carets are left out, so equal carets give nothing.
std::vector<PDFSelectedPage> selectedPages(PDFTextPosition a, PDFTextPosition b, const PDFWordsOf& wordsOf);

// The pages' texts joined by line breaks.
QString selectedText(const std::vector<PDFSelectedPage>& pages);

}  // namespace tessora
