/*
 * Checks colour parsing, the fixed colours and the contrast arithmetic as pure functions, without
 * a window. Palettes are filled by hand where a test depends on them, so that the desktop's theme
 * does not decide the result. The later tests build on each other's ideas: contrast() measures a
 * pair, while readable() and apartFrom() move a colour until that measure is reached and otherwise
 * hand it back unchanged.
 */
#include "ui/window/Color.h"

#include <gtest/gtest.h>

#include "ui/window/WindowTestValues.h"

using namespace tessora;

TEST(ColorTest, SixHexDigitsWithOptionalHashAndSurroundingBlanks) {
    struct Case {
        const char* text;
        std::optional<QRgb> rgb;
    };
    // Six characters must remain after trimming and dropping one hash. A sign may take the place
    // of a digit: "+12345" gives 0x012345 and "-00000" gives zero, but "-00001" is negative and
    // refused. Blanks after the hash are not trimmed, so "# 1A2B3C" fails.
    const Case cases[] = {
        {"#1A2B3C", 0xff1a2b3c},   {"1a2b3c", 0xff1a2b3c},     {" #1A2B3C\n", 0xff1a2b3c},
        {"\t1A2b3C ", 0xff1a2b3c}, {"+12345", 0xff012345},     {"-00000", 0xff000000},
        {"#FFFFFF", 0xffffffff},   {"##1A2B3C", std::nullopt}, {"1A2B3", std::nullopt},
        {"1A2B3C4", std::nullopt}, {"GGGGGG", std::nullopt},   {"", std::nullopt},
        {"#", std::nullopt},       {"-00001", std::nullopt},   {"0x1A2B", std::nullopt},
        {"1A 2B3", std::nullopt},  {"+-1234", std::nullopt},   {"# 1A2B3C", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto color = Color::fromHex(QString::fromUtf8(c.text));
        // Stops the test on a mismatch, so the expected value is present whenever it is read
        // below.
        ASSERT_EQ(color.has_value(), c.rgb.has_value()) << c.text;
        if (color) {
            EXPECT_EQ(color->rgba(), *c.rgb) << c.text;
        }
    }
    // Digits of other scripts are no hexadecimal digits.
    EXPECT_FALSE(Color::fromHex(QStringLiteral("１２３４５６")));
}

TEST(ColorTest, BrandColoursAreTheirSRGBValues) {
    // QColor keeps each channel in 16 bits, so 0.58 comes back slightly rounded and is compared
    // with a tolerance; full opacity is exact.
    const auto expect = [](const QColor& color, float red, float green, float blue) {
        EXPECT_NEAR(color.redF(), red, 1e-4);
        EXPECT_NEAR(color.greenF(), green, 1e-4);
        EXPECT_NEAR(color.blueF(), blue, 1e-4);
        EXPECT_EQ(color.alphaF(), 1.0f);
        EXPECT_EQ(color.spec(), QColor::Rgb);
    };
    expect(Color::brakkaOrange(), 0.58f, 0.28f, 0.0f);
    expect(Color::brakkaRed(), 0.62f, 0.10f, 0.10f);
    // Equal addresses: the colour is one shared object, not a new one for each call.
    EXPECT_EQ(&Color::brakkaRed(), &Color::brakkaRed());

    QPalette palette;
    palette.setColor(QPalette::PlaceholderText, Qt::darkGray);
    palette.setColor(QPalette::Highlight, Qt::darkCyan);
    EXPECT_EQ(Color::secondary(palette), QColor(Qt::darkGray));
    EXPECT_EQ(Color::accent(palette), QColor(Qt::darkCyan));
    // Opacity multiplies what the colour already has: 0.5 times 0.5 is 0.25, where replacing it
    // would give 0.5.
    EXPECT_NEAR(Color::withOpacity(Color::withOpacity(Qt::red, 0.5), 0.5).alphaF(), 0.25, 0.01);
}

// The fixed colours are made for light backgrounds: there they stay as they are; on a dark palette they
// are lightened, hue kept, until they read as text on the window and on the base.
TEST(ColorTest, FixedColoursStayOnALightPaletteAndReadOnADarkOne) {
    QPalette light;
    light.setColor(QPalette::Window, QColor(239, 240, 241));
    light.setColor(QPalette::Base, Qt::white);
    const QPalette dark = test::darkPalette();
    ASSERT_FALSE(Color::isDark(light));
    ASSERT_TRUE(Color::isDark(dark));
    EXPECT_EQ(Color::brakkaOrange(light), Color::brakkaOrange());
    EXPECT_EQ(Color::brakkaRed(light), Color::brakkaRed());
    const std::pair<const char*, QColor> colours[] = {
        {"orange", Color::brakkaOrange()}, {"red", Color::brakkaRed()}, {"green", Color::green()},
        {"purple", Color::purple()},       {"blue", Color::blue()},     {"indigo", Color::indigo()},
        {"gray", Color::gray()},
    };
    for (const auto& [name, colour] : colours) {
        EXPECT_EQ(Color::readable(colour, light), colour) << name;
        const QColor shown = Color::readable(colour, dark);
        EXPECT_GE(Color::contrast(shown, dark.color(QPalette::Window)), 4.5) << name;
        EXPECT_GE(Color::contrast(shown, dark.color(QPalette::Base)), 4.5) << name;
        // The hue of a gray means nothing, so it is compared only for colours with some
        // saturation.
        if (colour.hslSaturationF() > 0.1f) {
            EXPECT_NEAR(shown.hslHueF(), colour.hslHueF(), 0.02) << name;
        }
    }
    EXPECT_EQ(Color::brakkaRed(dark), Color::readable(Color::brakkaRed(), dark));
    // The dark red of PDF badges falls far short on a dark window as it is.
    EXPECT_LT(Color::contrast(Color::brakkaRed(), dark.color(QPalette::Window)), 3);
}

TEST(ColorTest, ContrastRatiosAndMovingApart) {
    // White has luminance 1 and black 0, so the ratio is 1.05 / 0.05 = 21, whichever colour comes
    // first.
    EXPECT_NEAR(Color::contrast(Qt::black, Qt::white), 21, 1e-6);
    EXPECT_NEAR(Color::contrast(Qt::white, Qt::black), 21, 1e-6);
    EXPECT_NEAR(Color::contrast(QColor(119, 119, 119), Qt::white), 4.48, 0.01);
    // Light on light moves darker, dark on dark lighter; a pair that reads already stays.
    const QColor lightBlue(61, 174, 233);
    // The blue starts at a ratio of about 2.5 on white, so it has to move.
    const QColor onWhite = Color::apartFrom(lightBlue, Qt::white, 4.5);
    EXPECT_GE(Color::contrast(onWhite, Qt::white), 4.5);
    EXPECT_LT(onWhite.lightness(), lightBlue.lightness());
    // Starts at about 1.5 on black; there is no room to go darker, so it can only become lighter.
    const QColor onBlack = Color::apartFrom(QColor(20, 40, 90), Qt::black, 4.5);
    EXPECT_GE(Color::contrast(onBlack, Qt::black), 4.5);
    EXPECT_EQ(Color::apartFrom(Qt::black, Qt::white, 4.5), QColor(Qt::black));
}
