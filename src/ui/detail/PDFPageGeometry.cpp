/*
 * Converts between a page as shown and its own coordinate space. pagesOf builds one geometry per
 * shape and moves it to its real crop box where one fits; toPageSpace then undoes turn and offset.
 */
#include "ui/detail/PDFPageGeometry.h"

#include <cmath>

namespace tessora {

QSizeF PDFPageGeometry::shownSize() const {
    return rotation % 180 == 0 ? cropBox.size() : cropBox.size().transposed();
}

QPointF PDFPageGeometry::toPageSpace(QPointF shown) const {
    const double x0 = cropBox.x(), y0 = cropBox.y(), w = cropBox.width(), h = cropBox.height();
    const double x = shown.x(), y = shown.y();
    // With a crop box at (10, 20) of 600 × 800, the shown point (5, 7) becomes (15, 813) unturned
    // and (17, 25) at 90.
    switch (rotation) {
        case 90:
            return {x0 + y, y0 + x};
        case 180:
            return {x0 + w - x, y0 + y};
        case 270:
            return {x0 + w - y, y0 + h - x};
        default:
            return {x0 + x, y0 + h - y};
    }
}

QRectF PDFPageGeometry::toPageSpace(const QRectF& shown) const {
    // Quarter turns keep edges parallel to the axes, so two opposite corners suffice; normalized()
    // reorders them after an axis flips.
    return QRectF(toPageSpace(shown.topLeft()), toPageSpace(shown.bottomRight())).normalized();
}

PDFPageGeometry shownGeometry(const PDFPageShape& shape) {
    PDFPageGeometry geometry;
    geometry.rotation = shape.rotation;
    // The shape's size is already turned, so a quarter turn is undone here: 800 × 600 shown at 90
    // gives a box of 600 × 800.
    geometry.cropBox =
        QRectF(QPointF(0, 0), shape.rotation % 180 == 0 ? shape.size : shape.size.transposed());
    return geometry;
}

PDFPages pagesOf(const std::vector<PDFPageShape>& shapes, const std::vector<QRectF>& boxes) {
    PDFPages pages;
    pages.reserve(shapes.size());
    for (const PDFPageShape& shape : shapes) pages.push_back(shownGeometry(shape));
    for (size_t index = 0; index < pages.size() && index < boxes.size(); ++index) {
        const QSizeF have = pages[index].cropBox.size(), found = boxes[index].size();
        if (std::abs(have.width() - found.width()) < 0.5 && std::abs(have.height() - found.height()) < 0.5)
            pages[index].cropBox = boxes[index];
    }
    return pages;
}

}  // namespace tessora
