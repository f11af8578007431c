/*
 * Checks that the text styles are derived from the application's font, whether its size is given
 * in points or in pixels. Each round installs one such font for its duration, asks TextStyle for
 * the styles and compares sizes in pixels.
 */
#include "ui/window/TextStyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>

using namespace tessora;

namespace {

// Sizes in device-independent pixels at the logical 96 dots per inch.
qreal pixels(const QFont& font) {
    // QFont reports a pixel size of -1 when it was set in points; 10 points become 10 * 96 / 72 =
    // 13.33 pixels.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
}

// The old font is saved before the new one is set and put back at the end of the scope, also when
// a check fails.
struct AppFont {
    explicit AppFont(const QFont& font) : saved(QApplication::font()) { QApplication::setFont(font); }
    ~AppFont() { QApplication::setFont(saved); }
    QFont saved;
};

}  // namespace

TEST(TextStyleTest, TheLargerStylesScaleWithTheApplicationFontInPointsOrPixels) {
    QFont points("DejaVu Sans");
    points.setPointSizeF(10);
    QFont inPixels("DejaVu Sans");
    inPixels.setPixelSize(26);
    // The scales are relative to a body of 13, so with 26 pixels the title comes to 26 * 22 / 13 =
    // 44.
    for (const QFont& font : {points, inPixels}) {
        const AppFont scope(font);
        const qreal body = pixels(font);
        struct Case {
            const char* name;
            QFont style;
            qreal scale;
            QFont::Weight weight;
        };
        for (const Case& c : {Case{"callout", TextStyle::callout(), 12.0 / 13, QFont::Normal},
                              Case{"subheadline", TextStyle::subheadline(QFont::Medium), 11.0 / 13, QFont::Medium},
                              Case{"headline", TextStyle::headline(), 1, QFont::DemiBold},
                              Case{"title", TextStyle::title(QFont::Bold), 22.0 / 13, QFont::Bold},
                              Case{"title 2", TextStyle::title2(QFont::DemiBold), 17.0 / 13, QFont::DemiBold},
                              Case{"large title", TextStyle::largeTitle(), 2, QFont::Normal}}) {
            EXPECT_NEAR(pixels(c.style), body * c.scale, 0.01) << c.name;
            EXPECT_EQ(c.style.weight(), c.weight) << c.name;
            EXPECT_EQ(c.style.family(), font.family()) << c.name;
        }
        const QFont caption = TextStyle::caption(QFont::Medium);
        // Switching to a fixed-pitch family must keep the size and weight of the font passed in.
        const QFont fixed = TextStyle::monospaced(caption);
        EXPECT_TRUE(QFontInfo(fixed).fixedPitch());
        EXPECT_NEAR(pixels(fixed), pixels(caption), 0.01);
        EXPECT_EQ(fixed.weight(), QFont::Medium);
    }
}
