#pragma once

#include <poppler-qt6.h>

#include <QByteArray>
#include <QImage>
#include <cstdlib>

#include "platform/PDFText.h"

namespace tessora::test {

// The page `index` of a PDF as poppler draws it at 36 dpi; null where it has no such page.
inline QImage rendered(const QByteArray& data, int index) {
    auto document = PDFText::openReadable(data);
    if (!document) return {};
    auto page = document->page(index);
    return page ? page->renderToImage(36, 36).convertToFormat(QImage::Format_RGB32) : QImage();
}

// The share of pixels of two images of one size whose colour differs noticeably; 1 for other sizes.
inline double differingShare(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) return 1;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >
                96)
                ++differing;
        }
    return double(differing) / (double(a.width()) * a.height());
}

}  // namespace tessora::test
