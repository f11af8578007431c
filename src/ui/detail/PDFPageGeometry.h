#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <vector>

#include "text/PDFPageParts.h"

namespace tessora {

// Where a page as poppler shows it lies in the page's own coordinate space. Poppler measures a page
// as shown: turned by its /Rotate, cut to its crop box, in points with the origin at the top left and
// y growing downwards; annotations are written in the page's own space (PDF user space, y upwards).
struct PDFPageGeometry {
    // The shown part of the page's own space: x, y are its lower left corner (the crop box, within the
    // media box).
    QRectF cropBox;
    // The clockwise turn of the page when shown: 0, 90, 180 or 270.
    int rotation = 0;

    // The page's size as shown.
    QSizeF shownSize() const;
    QPointF toPageSpace(QPointF shown) const;
    // The rectangle with its corners ordered (x, y: lower left corner in the page's own space).
    QRectF toPageSpace(const QRectF& shown) const;
};

// The pages of a document, in page order.
using PDFPages = std::vector<PDFPageGeometry>;

// The geometry of one page as poppler shows it, its crop box taken to lie at the origin.
PDFPageGeometry shownGeometry(const PDFPageShape& shape);

// Every page of a document, from its pages as poppler shows them (the PDF reader's shapes, in page
// order): its size and turn, and where its crop box lies as the reader read it from the file
// (PDFText::cropBoxes; at the origin where that could not be read or disagrees with poppler's size).
// Any thread.
PDFPages pagesOf(const std::vector<PDFPageShape>& shapes, const std::vector<QRectF>& cropBoxes);

}  // namespace tessora
