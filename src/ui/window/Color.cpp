/*
 * Supplies the shared colours and adapts them to a palette. For a dark palette, readable() picks
 * the lighter of the window and base backgrounds and lets apartFrom() shift the colour's lightness
 * until contrast(), which compares luminances, reaches the ratio for text. fromHex() stands apart
 * from this: it trims and measures the text, then leaves the digits to unsignedHex(). The fixed
 * colours are function-local statics, built on first use, and the references to them stay valid
 * while the program runs.
 */
#include "ui/window/Color.h"

#include <QtMath>
#include <algorithm>

namespace tessora::Color {

namespace {

QColor rgb(int red, int green, int blue) { return QColor::fromRgb(red, green, blue); }

constexpr qreal textContrast = 4.5;
constexpr float lightnessStep = 0.02f;

// The relative luminance of an sRGB colour, its channels made linear.
qreal luminance(const QColor& color) {
    const auto linear = [](qreal channel) {
        return channel <= 0.04045 ? channel / 12.92 : qPow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    // The weights add up to 1, so black gives 0 and white 1, with green counting most.
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// Base-16 digits with an optional sign, as unsigned integer parsing reads them: a "-" is accepted only
// when the value is zero.
std::optional<quint32> unsignedHex(QStringView text) {
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    // A sign with nothing after it ends here.
    if (text.isEmpty()) return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        // isDigit() also accepts the decimal digits of other scripts, for which subtracting '0'
        // would give a wrong value; the limit of 128 keeps to ASCII.
        const int digit = c.isDigit() && c.unicode() < 128                   ? c.unicode() - '0'
                          : (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ? c.unicode() - 'a' + 10
                          : (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ? c.unicode() - 'A' + 10
                                                                             : -1;
        if (digit < 0) return std::nullopt;
        // "1A" gives 1, then 1 * 16 + 10 = 26. More than eight significant digits would wrap
        // around, so callers must bound the length; fromHex() passes six characters.
        value = value * 16 + quint32(digit);
    }
    // "-00000" therefore reads as zero, while "-00001" is refused.
    if (negative && value != 0) return std::nullopt;
    return value;
}

}  // namespace

const QColor& brakkaOrange() {
    static const QColor color = QColor::fromRgbF(0.58f, 0.28f, 0.0f);
    return color;
}

const QColor& brakkaRed() {
    static const QColor color = QColor::fromRgbF(0.62f, 0.10f, 0.10f);
    return color;
}

QColor brakkaOrange(const QPalette& palette) { return readable(brakkaOrange(), palette); }

QColor brakkaRed(const QPalette& palette) { return readable(brakkaRed(), palette); }

const QColor& green() {
    static const QColor color = rgb(0x2e, 0x9d, 0x4f);
    return color;
}

const QColor& purple() {
    static const QColor color = rgb(0x9b, 0x4d, 0xca);
    return color;
}

const QColor& blue() {
    static const QColor color = rgb(0x1d, 0x7a, 0xd8);
    return color;
}

const QColor& indigo() {
    static const QColor color = rgb(0x56, 0x55, 0xd0);
    return color;
}

const QColor& gray() {
    static const QColor color = rgb(0x86, 0x8a, 0x8e);
    return color;
}

const QColor& orange() {
    static const QColor color = rgb(0xff, 0x95, 0x00);
    return color;
}

const QColor& yellow() {
    static const QColor color = rgb(0xf7, 0xc0, 0x00);
    return color;
}

QColor secondary(const QPalette& palette) { return palette.color(QPalette::PlaceholderText); }

QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }

QColor withOpacity(QColor color, qreal opacity) {
    // The opacity scales the alpha already there instead of replacing it: 0.5 on a colour with
    // alpha 0.5 gives about 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// lightness() runs from 0 to 255, so 128 is the middle.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

qreal contrast(const QColor& first, const QColor& second) {
    const qreal one = luminance(first);
    const qreal other = luminance(second);
    // With the larger luminance on top, the order of the arguments does not matter. The 0.05 keeps
    // the divisor above zero: black and white give 1.05 / 0.05 = 21.
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

QColor apartFrom(const QColor& color, const QColor& other, qreal ratio) {
    const QColor hsl = color.toHsl();
    const float hue = hsl.hslHueF();
    const float saturation = hsl.hslSaturationF();
    float lightness = hsl.lightnessF();
    // The direction is settled once, before the loop, so the colour keeps moving away from the
    // other one and does not turn back. Equal luminances count as lighter and move up.
    const float step = luminance(color) >= luminance(other) ? lightnessStep : -lightnessStep;
    QColor result = color.toRgb();
    // The lightness bounds end the loop when the ratio is out of reach. The clamp below lands
    // exactly on 0 or 1, so steps of 0.02 make about fifty rounds at most.
    while (contrast(result, other) < ratio && lightness > 0 && lightness < 1) {
        lightness = std::clamp(lightness + step, 0.0f, 1.0f);
        result = QColor::fromHslF(hue, saturation, lightness, color.alphaF()).toRgb();
    }
    return result;
}

QColor readable(const QColor& color, const QPalette& palette) {
    if (!isDark(palette)) return color;
    // Lighter than the lighter of the two backgrounds is lighter than both.
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    return apartFrom(color, luminance(window) >= luminance(base) ? window : base, textContrast);
}

std::optional<QColor> fromHex(const QString& text) {
    QStringView rest = QStringView(text).trimmed();
    if (rest.startsWith(QLatin1Char('#'))) rest = rest.mid(1);
    // The length is checked after one "#" is dropped, so "##12345" passes here with a "#" left
    // over and fails in unsignedHex().
    if (rest.size() != 6) return std::nullopt;
    const auto value = unsignedHex(rest);
    if (!value) return std::nullopt;
    // "1A2B3C" splits into 0x1A, 0x2B and 0x3C, that is red 26, green 43 and blue 60.
    return rgb(int((*value >> 16) & 0xff), int((*value >> 8) & 0xff), int(*value & 0xff));
}

}  // namespace tessora::Color
