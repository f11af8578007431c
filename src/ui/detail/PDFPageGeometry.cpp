#include "ui/detail/PDFPageGeometry.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace tessora {

namespace {

QRectF ordered(QPDFObjectHandle box) {
    if (!box.isRectangle()) return {};
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                  QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}

}  // namespace

QSizeF PDFPageGeometry::shownSize() const {
    return rotation % 180 == 0 ? cropBox.size() : cropBox.size().transposed();
}

QPointF PDFPageGeometry::toPageSpace(QPointF shown) const {
    const double x0 = cropBox.x(), y0 = cropBox.y(), w = cropBox.width(), h = cropBox.height();
    const double x = shown.x(), y = shown.y();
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
    return QRectF(toPageSpace(shown.topLeft()), toPageSpace(shown.bottomRight())).normalized();
}

std::vector<QRectF> readCropBoxes(const QString& path) {
    std::vector<QRectF> boxes;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            const QRectF media = ordered(page.getMediaBox());
            QRectF crop = ordered(page.getCropBox(false, false));
            if (!crop.isValid() || !media.isValid()) {
                boxes.push_back(media);
                continue;
            }
            // As poppler takes it: along an axis where the crop box is longer than the media box, the
            // media box's extent; then cut to the media box.
            if (crop.width() > media.width()) crop.setLeft(media.left()), crop.setRight(media.right());
            if (crop.height() > media.height()) crop.setTop(media.top()), crop.setBottom(media.bottom());
            boxes.push_back(crop.intersected(media));
        }
    } catch (const std::exception&) {
        boxes.clear();
    }
    return boxes;
}

PDFPageGeometry shownGeometry(const PDFPageShape& shape) {
    PDFPageGeometry geometry;
    geometry.rotation = shape.rotation;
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
