#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <memory>

struct Pix;

// A page image straightened for the recogniser. A page scanned askew reads worse than a straight one: the
// recogniser splits words and mixes up lines where the lines slope. So the skew of the text is found and
// turned out of the image (Leptonica), the recogniser reads the straightened image, and what it finds is
// put back onto the page image as it is, which nothing changes.
namespace tessora::PageSkew {

// An image in Leptonica's form, straightened where its text lies askew, and the turn that takes its points
// back onto the page image.
class Straightened {
public:
    // The image to recognise (owned by this object).
    Pix* pix() const { return pix_.get(); }
    // Its size in pixels: the page image's, or larger where it was turned (nothing of the page is cut off).
    QSize size() const { return size_; }
    // The skew taken out, in degrees clockwise; 0 when the image is the page image as it is.
    double degrees() const { return degrees_; }
    // A point of the straightened image (pixels from its top left) on the page image.
    QPointF onPage(QPointF point) const;

private:
    friend Straightened straightened(const QImage& grey);
    struct PixDeleter {
        void operator()(Pix* pix) const;
    };
    std::unique_ptr<Pix, PixDeleter> pix_;
    QSize size_, pageSize_;
    double degrees_ = 0;
};

// The greyscale (QImage::Format_Grayscale8) page image straightened: turned by the skew of its text where
// Leptonica finds one with confidence and of at least a tenth of a degree (up to 12 degrees either way),
// else as it is.
Straightened straightened(const QImage& grey);

}  // namespace tessora::PageSkew
