/*
 * Feeds small RTF documents from memory to the reader and compares the plain text it returns. The
 * tables cover skipped groups, code pages, Unicode escapes and control symbols. Damaged input must
 * give no value instead of a partial text, unless the length limit is reached before the damage.
 */
#include "platform/RTFReader.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace tessora;

namespace {

// The default limit is well above the longest text in the table, so only tests that pass their own
// limit see a cut.
std::optional<QString> read(const QByteArray& rtf, qsizetype maxUnits = 1000) {
    QBuffer buffer;
    buffer.setData(rtf);
    buffer.open(QIODevice::ReadOnly);
    return RTFReader::plainText(buffer, maxUnits);
}

}  // namespace

TEST(RTFReader, ReadsThePlainCharacters) {
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    const std::vector<Case> cases = {
        {"tables and info are skipped",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}{\\colortbl;\\red255\\green0\\blue0;}"
         "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Titel}{\\author A}}\\f0\\fs24 Hallo}",
         "Hallo"},
        {"code page bytes", "{\\rtf1\\ansi Gr\\'fc\\'dfe \\'80}", QString::fromUtf8("Grüße €")},
        {"declared code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", QString::fromUtf8("При")},
        {"unicode with replacement", "{\\rtf1 \\u8364?\\uc2\\u228\\'61\\'61!}", QString::fromUtf8("€ä!")},
        {"negative unicode as a surrogate pair", "{\\rtf1 \\u-10179?\\u-8694?}", QString::fromUtf8("😊")},
        {"replacement count is per group", "{\\rtf1 {\\uc0\\u252}\\u252?}", QString::fromUtf8("üü")},
        {"star destinations, nested", "{\\rtf1 A{\\*\\custom x{\\b y{z}}}B}", "AB"},
        {"fields keep their result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt Link}}}",
         "Link"},
        {"pictures and binary runs", "{\\rtf1 a{\\pict\\pngblip 89504e47}b{\\pict\\bin4 }{\\\\}c}", "abc"},
        {"breaks, tabs and symbols",
         "{\\rtf1 Eins\\par Zwei\\line Drei\\tab Vier\\~F\\emdash\\{\\}\\\\\\ldblquote q\\rdblquote\r\n}",
         QString::fromUtf8("Eins\nZwei\nDrei\tVier\u00A0F\u2014{}\\\u201Cq\u201D")},
        {"escaped line end is a paragraph", "{\\rtf1 a\\\nb}", "a\nb"},
        {"text after the document is ignored", "{\\rtf1 a}trailing", "a"},
        {"control word delimiters", "{\\rtf1 \\b1fett\\b0  normal\\i-1x}", "fett normalx"},
        // The last letter of a run is not held back by code pages that compose letters and marks.
        {"Hebrew", "{\\rtf1\\ansi\\ansicpg1255 \\'f9\\'ec\\'e5\\'ed}", QString::fromUtf8("שלום")},
        {"Vietnamese", "{\\rtf1\\ansi\\ansicpg1258 H\\'e0 Nam\\par Vi\\'ea\\'f2t}",
         QString::fromUtf8("Hà Nam\nViệt")},
        {"code pages switched back and forth",
         "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\ansicpg1252 \\'e4\\ansicpg1251 \\'f0\\ansicpg1255 "
         "\\'f9\\ansicpg1251 "
         "\\'e8}",
         QString::fromUtf8("Пäр\u05E9и")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.rtf), c.text);
    }
}

TEST(RTFReader, RefusesDataThatIsNotRTFOrIsDamaged) {
    // The signature must stand at the very start; a valid document further on does not count.
    EXPECT_EQ(read("Hallo {\\rtf1 x}"), std::nullopt);
    EXPECT_EQ(read(""), std::nullopt);
    EXPECT_EQ(read("{\\rtf1 abgeschnitten"), std::nullopt);
    // The one closing brace ends the inner group, so the document itself is still open.
    EXPECT_EQ(read("{\\rtf1 {\\b offen}"), std::nullopt);
    // The run promises 999 bytes but the data ends long before that.
    EXPECT_EQ(read("{\\rtf1 \\bin999 kurz}"), std::nullopt);
    // A negative count must not move the reading position backwards.
    EXPECT_EQ(read("{\\rtf1 \\bin-5 x}"), std::nullopt);
    EXPECT_EQ(read("{\\rtf1 " + QByteArray(100000, '{')), std::nullopt);
}

TEST(RTFReader, StopsOnceTheTextIsLongEnough) {
    // The rest of the file, even an unfinished one, is not read.
    EXPECT_EQ(read("{\\rtf1 " + QByteArray(50, 'x') + "{\\b", 10), QString(10, 'x'));
    // Deep but sound nesting is followed without recursion.
    EXPECT_EQ(read("{\\rtf1 " + QByteArray(3000, '{') + "tief" + QByteArray(3000, '}') + "}"), "tief");
}
