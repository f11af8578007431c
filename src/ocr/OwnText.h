#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

#include "ocr/OCRPageText.h"

namespace Poppler {
class Page;
}

// The text a recognised page holds of its own. A page with a little text of its own is recognised all the
// same, and what the recogniser reads there may be that text: such a word is on the page already and is not
// laid over it a second time. But a page's own text may also be garbage over readable type (a font whose
// codes stand for other letters, a scanner's failed text layer), or lack words the page shows: a recognised
// word is left out only where the page's own text at its place reads the same word, so that every word the
// page shows is in its text once.
namespace tessora::OwnText {

// One word of the page's own text, its box normalised to the new page like a recognised word's (origin at
// the lower left, y upwards).
struct Word {
    QString text;
    QRectF box;
};

// The page's own words as poppler reads them, in its reading order. Poppler's boxes are in points from
// the top left of the page as shown, which lies at `shownTopLeft` (in points, y upwards) on a new page of
// `pageSize` points.
std::vector<Word> wordsOf(const Poppler::Page& page, QPointF shownTopLeft, QSizeF pageSize);

// The lines less each recognised word that the page's own words at its place read alike: the recognised
// word against the own words it lies on, and each own word against the recognised words that lie on it.
// The own text reads the recognised text alike where it has the same letters and numbers, case-folded and
// in compatibility form (NFKC), and splits them into words (at blanks, hyphens, punctuation) nowhere the
// recognised text does not, so that a search finds there what it finds in the recognised words: "Kurz"
// over an own text "KURZ." goes, "Purposes" over "Purpos e s" stays. A word lies on another where both cover
// at least half of the smaller of the two boxes. A line without words is taken as one word; a line left
// without any goes, one that lost some is its remaining words' text and box.
std::vector<OCRTextLine> withoutOwnText(std::vector<OCRTextLine> lines, const std::vector<Word>& own);

}  // namespace tessora::OwnText
