#include "ui/window/TextStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QtMath>

namespace tessora::TextStyle {

namespace {

constexpr qreal fallbackSmallScale = 0.8;

// Qt sizes fonts in points and turns them into device-independent pixels at the logical resolution,
// 96 dots per inch on a standard screen.
constexpr qreal pointsPerPixel = 72.0 / 96.0;

qreal pixelSize(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() / pointsPerPixel;
}

// Asking the platform for its fonts takes a tenth of a millisecond, and item delegates ask for every
// row they draw: the scale is kept until the application font changes, which a change of the
// platform's fonts brings along.
qreal smallScale() {
    static QFont measuredWith;
    static qreal scale = 0;
    const QFont application = QApplication::font();
    if (scale > 0 && application == measuredWith) return scale;
    const qreal general = pixelSize(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    const qreal small = pixelSize(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
    scale = small > 0 && general > 0 && small < general ? small / general : fallbackSmallScale;
    measuredWith = application;
    return scale;
}

QFont withPixels(QFont font, qreal pixels, QFont::Weight weight) {
    font.setPointSizeF(pixels * pointsPerPixel);
    font.setWeight(weight);
    return font;
}

// Sizes of the type ramp measured against body text of 13.
constexpr qreal rampBody = 13;

QFont scaled(qreal rampSize, QFont::Weight weight) {
    const QFont font = body();
    return withPixels(font, pixelSize(font) * rampSize / rampBody, weight);
}

}  // namespace

QFont body() { return QApplication::font(); }

QFont caption(QFont::Weight weight) {
    const QFont font = body();
    return withPixels(font, pixelSize(font) * smallScale(), weight);
}

QFont caption2(QFont::Weight weight) { return caption(weight); }

QFont subheadline(QFont::Weight weight) { return scaled(11, weight); }

QFont system(qreal pixels, QFont::Weight weight) { return withPixels(body(), pixels, weight); }

QFont callout(QFont::Weight weight) { return scaled(12, weight); }

QFont headline() { return scaled(13, QFont::DemiBold); }

QFont title(QFont::Weight weight) { return scaled(22, weight); }

QFont title2(QFont::Weight weight) { return scaled(17, weight); }

QFont largeTitle(QFont::Weight weight) { return scaled(26, weight); }

QFont monospaced(const QFont& style) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pixelSize(style) * pointsPerPixel);
    font.setWeight(style.weight());
    return font;
}

QFont title3(QFont::Weight weight) { return scaled(15, weight); }

int lineWidth(const QFont& font, const QString& text) {
    return qCeil(QFontMetricsF(font).horizontalAdvance(text));
}

}  // namespace tessora::TextStyle
