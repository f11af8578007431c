#include "ocr/InvisibleText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <string>
#include <vector>

namespace tessora::InvisibleText {

namespace {

struct GlyphWidth {
    char16_t code;
    uint16_t width;
};

constexpr GlyphWidth helveticaWidths[] = {
#include "ocr/HelveticaWidths.inc"
};

// Helvetica's vertical metrics and the width given to code units it has no glyph for (1/1000 em).
constexpr int ascender = 718;
constexpr int descender = 207;
constexpr int fallbackWidth = 556;

int widthOf(char16_t code) {
    const auto* end = std::end(helveticaWidths);
    const auto* found = std::lower_bound(std::begin(helveticaWidths), end, code,
                                         [](const GlyphWidth& g, char16_t c) { return g.code < c; });
    return found != end && found->code == code ? found->width : fallbackWidth;
}

// A blank between words whose boxes touch or overlap still gets this width, in font sizes: readers
// take a narrower one for no blank.
constexpr double minimumBlank = 0.1;

QByteArray hexCodes(const QString& text) {
    QByteArray out;
    for (const QChar c : text) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

QByteArray number(double value) {
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    if (text == "-0") text = "0";
    return text;
}

// --- the font program: a TrueType font whose two glyphs are empty ---

void put16(std::string& out, uint32_t value) {
    out += char((value >> 8) & 0xFF);
    out += char(value & 0xFF);
}
void put32(std::string& out, uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

uint32_t checksum(const std::string& table) {
    std::string padded = table;
    padded.resize((padded.size() + 3) / 4 * 4, '\0');
    uint32_t sum = 0;
    for (size_t i = 0; i < padded.size(); i += 4)
        sum += (uint32_t(uint8_t(padded[i])) << 24) | (uint32_t(uint8_t(padded[i + 1])) << 16) |
               (uint32_t(uint8_t(padded[i + 2])) << 8) | uint32_t(uint8_t(padded[i + 3]));
    return sum;
}

// The advance widths of the font's glyphs: glyph 0 (.notdef) and the fallback, then every other width
// of the Helvetica metrics once, ascending.
const std::vector<uint16_t>& glyphWidths() {
    static const std::vector<uint16_t> widths = [] {
        std::set<uint16_t> distinct;
        for (const GlyphWidth& g : helveticaWidths) distinct.insert(g.width);
        distinct.erase(fallbackWidth);
        std::vector<uint16_t> list{fallbackWidth, fallbackWidth};
        list.insert(list.end(), distinct.begin(), distinct.end());
        return list;
    }();
    return widths;
}

// The empty glyph drawn for a code unit: the one whose advance is the code unit's declared width, so
// that readers which measure glyphs by the font program find the same widths as those reading the PDF's.
uint16_t glyphOf(char16_t code) {
    const std::vector<uint16_t>& widths = glyphWidths();
    const int width = widthOf(code);
    if (width == fallbackWidth) return 1;
    return uint16_t(std::lower_bound(widths.begin() + 2, widths.end(), width) - widths.begin());
}

// A TrueType font whose glyphs are all empty, one for each advance width.
std::string glyphlessFontProgram() {
    const std::vector<uint16_t>& widths = glyphWidths();
    const auto glyphs = uint16_t(widths.size());
    const uint16_t widest = *std::max_element(widths.begin(), widths.end());
    std::string head;
    put32(head, 0x00010000);                     // version
    put32(head, 0x00010000);                     // font revision
    put32(head, 0);                              // checksum adjustment, set below
    put32(head, 0x5F0F3CF5);                     // magic
    put16(head, 0x000B);                         // flags: baseline at 0, integer scaling
    put16(head, 1000);                           // units per em
    for (int i = 0; i < 4; ++i) put32(head, 0);  // created, modified
    put16(head, 0);
    put16(head, uint16_t(-descender));
    put16(head, 1000);
    put16(head, ascender);
    put16(head, 0);  // mac style
    put16(head, 3);  // lowest readable size
    put16(head, 2);  // direction hint
    put16(head, 0);  // short loca offsets
    put16(head, 0);  // glyph data format

    std::string hhea;
    put32(hhea, 0x00010000);
    put16(hhea, ascender);
    put16(hhea, uint16_t(-descender));
    put16(hhea, 0);       // line gap
    put16(hhea, widest);  // maximum advance
    for (int i = 0; i < 3; ++i) put16(hhea, 0);
    put16(hhea, 1);  // caret slope rise
    for (int i = 0; i < 7; ++i) put16(hhea, 0);
    put16(hhea, glyphs);

    std::string maxp;
    put32(maxp, 0x00010000);
    put16(maxp, glyphs);
    for (int i = 0; i < 4; ++i) put16(maxp, 0);
    put16(maxp, 2);  // zones
    for (int i = 0; i < 8; ++i) put16(maxp, 0);

    std::string hmtx;
    for (const uint16_t width : widths) {
        put16(hmtx, width);
        put16(hmtx, 0);
    }
    std::string loca;
    for (int i = 0; i <= glyphs; ++i) put16(loca, 0);  // every glyph is empty
    const std::string glyf(4, '\0');

    const std::array<std::pair<const char*, const std::string*>, 6> tables{{{"glyf", &glyf},
                                                                            {"head", &head},
                                                                            {"hhea", &hhea},
                                                                            {"hmtx", &hmtx},
                                                                            {"loca", &loca},
                                                                            {"maxp", &maxp}}};
    std::string font;
    put32(font, 0x00010000);
    put16(font, uint16_t(tables.size()));
    put16(font, 64);  // search range: 4 tables · 16
    put16(font, 2);   // entry selector
    put16(font, uint16_t(tables.size() * 16 - 64));
    uint32_t offset = uint32_t(12 + 16 * tables.size());
    std::string body;
    size_t headOffset = 0;
    for (const auto& [tag, table] : tables) {
        font += tag;
        put32(font, checksum(*table));
        put32(font, offset + uint32_t(body.size()));
        put32(font, uint32_t(table->size()));
        if (table == &head) headOffset = offset + body.size();
        body += *table;
        body.resize((body.size() + 3) / 4 * 4, '\0');
    }
    font += body;
    const uint32_t adjustment = 0xB1B0AFBAu - checksum(font);
    for (int i = 0; i < 4; ++i) font[headOffset + 8 + size_t(i)] = char((adjustment >> (24 - 8 * i)) & 0xFF);
    return font;
}

// Every CID (UTF-16 code unit) draws the empty glyph of its width.
std::string cidToGlyphMap() {
    std::string map;
    map.reserve(0x20000);
    for (int cid = 0; cid <= 0xFFFF; ++cid) put16(map, glyphOf(char16_t(cid)));
    return map;
}

// Each code unit that the text uses stands for itself. One entry per code: ranges are read
// differently by different readers once they leave the first 256 codes.
std::string toUnicodeMap(const std::set<char16_t>& codes) {
    std::string out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<char16_t> list(codes.begin(), codes.end());
    char line[32];
    for (size_t start = 0; start < list.size(); start += 100) {
        const size_t end = std::min(list.size(), start + 100);
        out += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            std::snprintf(line, sizeof line, "<%04X> <%04X>\n", unsigned(list[i]), unsigned(list[i]));
            out += line;
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

std::string widthArray() {
    std::string out = "[";
    size_t i = 0;
    const size_t n = std::size(helveticaWidths);
    while (i < n) {
        size_t j = i + 1;
        while (j < n && helveticaWidths[j].code == helveticaWidths[j - 1].code + 1) ++j;
        out += std::to_string(int(helveticaWidths[i].code)) + " [";
        for (size_t k = i; k < j; ++k) {
            if (k > i) out += ' ';
            out += std::to_string(helveticaWidths[k].width);
        }
        out += "] ";
        i = j;
    }
    out += "]";
    return out;
}

// A baseline steeper than this is not taken for a line's skew: the line is placed by its box.
constexpr double steepestSlope = 0.5;
// The share of the font size that the standard reach spans.
constexpr double standardSpan = (ascender + descender) / 1000.0;
// A word whose box needs a reach within this many thousandths of the standard one keeps the standard font.
constexpr int reachTolerance = 60;
// Reaches are rounded to this many thousandths, so that a page needs few fonts; readers take one of
// three font sizes or more for none.
constexpr int reachStep = 10;
constexpr int longestReach = 2990;

// Where a line's type sits on the page, in points: its size, how far it reaches above and below its
// baseline, and the baseline's height at each x. A line with the recogniser's baseline follows it, so
// that on a skewed scan each word is known at its own part of the sloping line. The type's reach is the
// recogniser's measure across the line where it has one, else the box's height less the rise of the
// baseline from one end of the box to the other. A line without a baseline stands on its box's bottom.
class LinePlacement {
public:
    LinePlacement(const OCRTextLine& line, QSizeF page)
        : y_(line.box.y() * page.height()), height_(line.box.height() * page.height()) {
        double typeHeight = height_;
        if (!line.baseline.isNull()) {
            const double dx = line.baseline.dx() * page.width(), dy = line.baseline.dy() * page.height();
            if (dx > 0 && std::abs(dy) <= dx * steepestSlope) {
                slope_ = dy / dx;
                startX_ = line.baseline.x1() * page.width();
                startY_ = line.baseline.y1() * page.height();
                // The box of a line of type `h` high, `w` long, turned by a: w sin a + h cos a high and
                // w cos a + h sin a wide.
                const double angle = std::atan(std::abs(*slope_));
                const double width = line.box.width() * page.width();
                typeHeight =
                    std::clamp((height_ - width * std::tan(angle)) * std::cos(angle) / std::cos(2 * angle),
                               0.0, height_);
            }
        }
        if (line.ascent > 0 && line.descent >= 0) {
            above_ = line.ascent * page.height();
            below_ = line.descent * page.height();
            size_ = std::max((above_ + below_) / standardSpan, 4.0);
        } else {
            size_ = std::max(typeHeight * 0.78, 4.0);
            above_ = size_ * ascender / 1000;
            below_ = size_ * descender / 1000;
        }
    }

    double size() const { return size_; }
    double above() const { return above_; }
    double below() const { return below_; }
    // The baseline's height at `x` for type of the given size.
    double baselineAt(double x, double size) const {
        if (slope_) return startY_ + *slope_ * (x - startX_);
        return y_ + std::min(descent(size) + 1, height_ * 0.25);
    }

private:
    double y_, height_;
    double size_ = 4, above_ = 0, below_ = 0;
    std::optional<double> slope_;
    double startX_ = 0, startY_ = 0;
};

// One word of a line laid out: from `left` to `right`, its own baseline (on the scanned line) at `base`.
struct PlacedWord {
    double left, right, base;
};

// The horizontal baseline a line's words share. A word's box reaches from its place on the scanned line to
// the shared baseline; its middle stays on the word while the word stands no further than `up` above the
// baseline and `down` below it. Where the line slopes further than that allows, the baseline goes through
// the middle of its words' own baselines all the same: on one baseline each reader takes the line for one
// line, while a line split into runs on baselines of their own is read as several, each taken into
// another line of the page that its height meets.
double sharedBaseline(const std::vector<PlacedWord>& words, double up, double down) {
    double lowest = words.front().base, highest = lowest;
    for (const PlacedWord& word : words) {
        lowest = std::min(lowest, word.base);
        highest = std::max(highest, word.base);
    }
    const double middle = (lowest + highest) / 2;
    if (highest - lowest > up + down) return middle;
    return std::clamp(middle, highest - up, lowest + down);
}

// The reach that takes a word's box from its own type, `above` its baseline `own` and `below` it, to the
// shared baseline `base` as well, at the given size; the standard one when that is close.
GlyphReach reachOf(double own, double base, double above, double below, double size) {
    const auto thousandths = [&](double points) {
        const int units = int(std::lround(points / size * 1000 / reachStep)) * reachStep;
        return std::clamp(units, reachStep, longestReach);
    };
    const GlyphReach reach{thousandths(std::max(own + above, base) - base),
                           thousandths(base - std::min(own - below, base))};
    const GlyphReach standard;
    if (std::abs(reach.ascent - standard.ascent) <= reachTolerance &&
        std::abs(reach.descent - standard.descent) <= reachTolerance)
        return standard;
    return reach;
}

}  // namespace

double measure(const QString& text, double fontSize) {
    int units = 0;
    for (const QChar c : text) units += widthOf(c.unicode());
    return units * fontSize / 1000.0;
}

double descent(double fontSize) { return descender * fontSize / 1000.0; }

QByteArray fontNameFor(const QByteArray& fontName, GlyphReach reach) {
    if (reach == GlyphReach()) return fontName;
    return fontName + '_' + QByteArray::number(reach.ascent) + '_' + QByteArray::number(reach.descent);
}

QByteArray content(const std::vector<OCRTextLine>& lines, QSizeF pageSize, const QByteArray& fontName,
                   std::set<GlyphReach>* reaches) {
    constexpr double maximumSpread = 3.0;
    if (lines.empty()) return {};
    const double pageWidth = pageSize.width(), pageHeight = pageSize.height();
    QByteArray out = "q\nBT\n3 Tr\n";
    const auto font = [&](GlyphReach reach, double size) {
        if (reaches) reaches->insert(reach);
        return '/' + fontNameFor(fontName, reach) + ' ' + number(size) + " Tf\n";
    };
    for (const OCRTextLine& line : lines) {
        const double x = line.box.x() * pageWidth;
        const double width = line.box.width() * pageWidth, height = line.box.height() * pageHeight;
        if (width < 2 || height < 2) continue;
        const LinePlacement placement(line, pageSize);
        double size = placement.size();
        // A size taken from the line's height alone, or for one run of the whole line, is shrunk to the
        // box where the line's text would be wider than it; each word is spread to its own box.
        const bool measuredType = line.ascent > 0 && line.descent >= 0;
        const double measured = measure(line.text, size);
        if ((!measuredType || line.words.empty()) && measured > 0 && measured > width * 1.02)
            size = std::max(size * width / measured, 3.0);
        if (line.words.empty()) {
            // The line as one run. A narrower one than its box keeps its size and is spread
            // horizontally to the box, so that search marks and selections cover the scanned words;
            // spread further than three times, the blanks grow so wide that readers take them for
            // several.
            const double spread =
                measured > 0 && measured < width ? 100 * std::min(width / measured, maximumSpread) : 100;
            out += number(spread) + " Tz\n" + font(GlyphReach(), size);
            out += "1 0 0 1 " + number(x) + ' ' + number(placement.baselineAt(x + width / 2, size)) +
                   " Tm\n<" + hexCodes(line.text) + "> Tj\n";
            continue;
        }
        // Each word over its own box, scaled horizontally to the box's width; after each but the last
        // one blank that spans the gap to the next word, so that readers find exactly one blank there and
        // the words of a line stay one run of text. Where boxes touch or overlap, the blank keeps a small
        // width and the next word starts after it: a word drawn over the blank would be joined to the one
        // before it.
        std::vector<PlacedWord> placed;
        double pen = x;
        for (size_t i = 0; i < line.words.size(); ++i) {
            const OCRTextWord& word = line.words[i];
            const double left = std::max(word.box.x() * pageWidth, pen);
            const double right = std::max((word.box.x() + word.box.width()) * pageWidth, left);
            placed.push_back({left, right, placement.baselineAt((left + right) / 2, size)});
            if (i + 1 < line.words.size())
                pen = right + std::max(line.words[i + 1].box.x() * pageWidth - right, minimumBlank * size);
        }
        const double above = placement.above(), below = placement.below();
        const double margin = 0.1 * (above + below);
        const double blank = measure(QStringLiteral(" "), size);
        const double base =
            sharedBaseline(placed, above + 2 * below - 2 * margin, 2 * above + below - 2 * margin);
        std::optional<GlyphReach> current;
        for (size_t i = 0; i < line.words.size(); ++i) {
            const OCRTextWord& word = line.words[i];
            const PlacedWord& at = placed[i];
            const GlyphReach reach = reachOf(at.base, base, above, below, size);
            const double natural = measure(word.text, size);
            const QByteArray spread =
                number(natural > 0 ? 100 * (at.right - at.left) / natural : 100) + " Tz\n";
            if (!current) {
                out +=
                    spread + font(reach, size) + "1 0 0 1 " + number(at.left) + ' ' + number(base) + " Tm\n";
            } else {
                if (reach != *current) out += font(reach, size);
                out += spread;
            }
            current = reach;
            out += '<' + hexCodes(word.text) + "> Tj\n";
            if (i + 1 < line.words.size())
                out += number(100 * (placed[i + 1].left - at.right) / blank) + " Tz\n<0020> Tj\n";
        }
    }
    out += "ET\nQ\n";
    return out;
}

void addCodes(const std::vector<OCRTextLine>& lines, std::set<char16_t>& codes) {
    for (const OCRTextLine& line : lines) {
        for (const QChar c : line.text) codes.insert(c.unicode());
        for (const OCRTextWord& word : line.words)
            for (const QChar c : word.text) codes.insert(c.unicode());
        if (line.words.size() > 1) codes.insert(u' ');
    }
}

QPDFObjectHandle makeFont(QPDF& pdf) {
    const std::string name = "/TessoraInvisible";
    QPDFObjectHandle program = pdf.newStream(glyphlessFontProgram());
    program.getDict().replaceKey("/Length1",
                                 QPDFObjectHandle::newInteger(int(glyphlessFontProgram().size())));

    QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /Flags 4 /FontBBox [0 -207 1000 718] /ItalicAngle 0 /Ascent 718 "
        "/Descent -207 /CapHeight 718 /StemV 80 >>"));
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
    descriptor.replaceKey("/FontFile2", program);

    QPDFObjectHandle cidFont = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
        "/Supplement 0 >> >>"));
    cidFont.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    cidFont.replaceKey("/FontDescriptor", descriptor);
    cidFont.replaceKey("/DW", QPDFObjectHandle::newInteger(fallbackWidth));
    cidFont.replaceKey("/W", pdf.makeIndirectObject(QPDFObjectHandle::parse(widthArray())));
    cidFont.replaceKey("/CIDToGIDMap", pdf.newStream(cidToGlyphMap()));

    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /Encoding /Identity-H >>"));
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cidFont}));
    font.replaceKey("/ToUnicode", pdf.newStream(toUnicodeMap({})));
    return font;
}

QPDFObjectHandle makeFont(QPDF& pdf, QPDFObjectHandle font, GlyphReach reach) {
    QPDFObjectHandle cidFont = font.getKey("/DescendantFonts").getArrayItem(0);
    QPDFObjectHandle descriptor = cidFont.getKey("/FontDescriptor").shallowCopy();
    descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(reach.ascent));
    descriptor.replaceKey("/Descent", QPDFObjectHandle::newInteger(-reach.descent));
    descriptor.replaceKey(
        "/FontBBox", QPDFObjectHandle::newArray(
                         {QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(-reach.descent),
                          QPDFObjectHandle::newInteger(1000), QPDFObjectHandle::newInteger(reach.ascent)}));
    QPDFObjectHandle reaching = cidFont.shallowCopy();
    reaching.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
    QPDFObjectHandle shaped = font.shallowCopy();
    shaped.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({pdf.makeIndirectObject(reaching)}));
    return pdf.makeIndirectObject(shaped);
}

void mapCodes(QPDFObjectHandle font, const std::set<char16_t>& codes) {
    font.getKey("/ToUnicode")
        .replaceStreamData(toUnicodeMap(codes), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

}  // namespace tessora::InvisibleText
