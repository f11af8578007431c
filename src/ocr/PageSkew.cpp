#include "ocr/PageSkew.h"

#include <leptonica/allheaders.h>

#include <cmath>
#include <cstring>

namespace tessora::PageSkew {

namespace {

// The text's skew is looked for in this range either way, in steps of this size first, then more finely:
// a sheet fed in crooked or a page photographed by hand lies up to 10 degrees askew, and a skew at the
// edge of the range is not found.
constexpr float sweepRange = 12.0f;
constexpr float sweepStep = 1.0f;
constexpr float finestStep = 0.01f;
// The sweep works on the image reduced this many times, the fine search on it reduced this many times.
constexpr int sweepReduction = 4;
constexpr int searchReduction = 2;
// Leptonica's measure of how clearly the found angle stands out; below it the angle is not taken.
constexpr float leastConfidence = 3.0f;
// A smaller skew is left in the image: the recogniser reads it as well as a straight one.
constexpr double smallestSkew = 0.1;
// Pixels darker than this count as ink when the skew is looked for.
constexpr int inkThreshold = 130;

Pix* pixOf(const QImage& grey) {
    Pix* pix = pixCreate(grey.width(), grey.height(), 8);
    if (!pix) return nullptr;
    l_uint32* data = pixGetData(pix);
    const int words = pixGetWpl(pix);
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(data + qsizetype(y) * words, grey.constScanLine(y), size_t(grey.width()));
    // Leptonica keeps the bytes of each 32-bit word in the machine's order, most significant first.
    pixEndianByteSwap(pix);
    return pix;
}

}  // namespace

void Straightened::PixDeleter::operator()(Pix* pix) const { pixDestroy(&pix); }

QPointF Straightened::onPage(QPointF point) const {
    if (degrees_ == 0) return point;
    // The page image was set in the middle of the larger one and turned about the middle, clockwise.
    const double angle = -degrees_ * M_PI / 180;
    const double dx = point.x() - size_.width() / 2.0, dy = point.y() - size_.height() / 2.0;
    return QPointF(pageSize_.width() / 2.0 + dx * std::cos(angle) - dy * std::sin(angle),
                   pageSize_.height() / 2.0 + dx * std::sin(angle) + dy * std::cos(angle));
}

Straightened straightened(const QImage& grey) {
    Straightened result;
    result.pix_.reset(pixOf(grey));
    result.size_ = result.pageSize_ = grey.size();
    if (!result.pix_) return result;
    Pix* ink = pixConvertTo1(result.pix_.get(), inkThreshold);
    l_float32 angle = 0, confidence = 0;
    const bool found =
        ink && pixFindSkewSweepAndSearch(ink, &angle, &confidence, sweepReduction, searchReduction,
                                         sweepRange, sweepStep, finestStep) == 0;
    pixDestroy(&ink);
    if (!found || confidence < leastConfidence || std::abs(angle) < smallestSkew) return result;
    // Leptonica's angle is the clockwise turn that straightens the text; the image grows so that its
    // corners stay, with white brought in.
    Pix* turned = pixRotate(result.pix_.get(), float(angle * M_PI / 180), L_ROTATE_AREA_MAP, L_BRING_IN_WHITE,
                            grey.width(), grey.height());
    if (!turned) return result;
    result.pix_.reset(turned);
    result.size_ = QSize(int(pixGetWidth(turned)), int(pixGetHeight(turned)));
    result.degrees_ = angle;
    return result;
}

}  // namespace tessora::PageSkew
