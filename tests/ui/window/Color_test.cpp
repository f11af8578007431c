#include "ui/window/Color.h"

#include <gtest/gtest.h>

using namespace tessora;

TEST(ColorTest, SixHexDigitsWithOptionalHashAndSurroundingBlanks) {
    struct Case {
        const char* text;
        std::optional<QRgb> rgb;
    };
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
        ASSERT_EQ(color.has_value(), c.rgb.has_value()) << c.text;
        if (color) {
            EXPECT_EQ(color->rgba(), *c.rgb) << c.text;
        }
    }
    // Digits of other scripts are no hexadecimal digits.
    EXPECT_FALSE(Color::fromHex(QStringLiteral("１２３４５６")));
}

TEST(ColorTest, BrandColoursAreTheirSRGBValues) {
    const auto expect = [](const QColor& color, float red, float green, float blue) {
        EXPECT_NEAR(color.redF(), red, 1e-4);
        EXPECT_NEAR(color.greenF(), green, 1e-4);
        EXPECT_NEAR(color.blueF(), blue, 1e-4);
        EXPECT_EQ(color.alphaF(), 1.0f);
        EXPECT_EQ(color.spec(), QColor::Rgb);
    };
    expect(Color::brakkaOrange(), 0.58f, 0.28f, 0.0f);
    expect(Color::brakkaRed(), 0.62f, 0.10f, 0.10f);
    EXPECT_EQ(&Color::brakkaRed(), &Color::brakkaRed());

    QPalette palette;
    palette.setColor(QPalette::PlaceholderText, Qt::darkGray);
    palette.setColor(QPalette::Highlight, Qt::darkCyan);
    EXPECT_EQ(Color::secondary(palette), QColor(Qt::darkGray));
    EXPECT_EQ(Color::accent(palette), QColor(Qt::darkCyan));
    EXPECT_NEAR(Color::withOpacity(Color::withOpacity(Qt::red, 0.5), 0.5).alphaF(), 0.25, 0.01);
}
