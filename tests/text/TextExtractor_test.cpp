#include "text/TextExtractor.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <thread>

#include "Fixtures.h"
#include "support/PDFFixtures.h"
#include "support/TempDir.h"

using namespace tessora;
using tessora::test::TempDir;

namespace {

void expectEmpty(const ExtractedText& extracted) {
    EXPECT_TRUE(extracted.text.isEmpty());
    EXPECT_EQ(extracted.pageCount, 0);
    EXPECT_FALSE(extracted.title.has_value());
    EXPECT_FALSE(extracted.creationDate.has_value());
    EXPECT_FALSE(extracted.source.has_value());
}

}  // namespace

// The path is chosen by the lower-cased extension; markup is read as it stands; text files are
// UTF-8, else ISO Latin-1.
TEST(TextExtractor, ChoosesThePathByExtensionAndDecodesText) {
    TempDir dir;
    test::writePdf(dir.file("Bericht.PDF"), {{QByteArray("Quartalsbericht")}});
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QString> source;  // absent: the empty result
        QString text;
    };
    const std::vector<Case> cases = {
        {"Bericht.PDF", {}, "pdf", "Quartalsbericht"},
        {"Bericht", "Hallo", std::nullopt, {}},
        {"bild.jpg", "\xFF\xD8\xFF\xE0", std::nullopt, {}},
        {"Bericht.", "Hallo", std::nullopt, {}},
        {"seite.html", "<p>Hallo &amp; <b>Welt</b></p>", "text", "<p>Hallo &amp; <b>Welt</b></p>"},
        {"daten.JSON", "{\"a\": 1}", "text", "{\"a\": 1}"},
        {"notiz.txt",
         "Gr\xFC\xDF"
         "e",
         "text", QString::fromUtf8("Grüße")},
        {"utf8.md",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "text", QString::fromUtf8("Grüße")},
        {"kaputt.log", "ok \xC3\x28 \xE2\x82", "text", QString::fromLatin1("ok \xC3\x28 \xE2\x82")},
        {"leer.csv", "", "text", ""},
        {"brief.rtf", "Kein RTF, nur Text \\par", "text", "Kein RTF, nur Text \\par"},
        {"brief2.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0 Gr\\'fc\\'dfe\\par Ende}", "rtf",
         QString::fromUtf8("Grüße\nEnde")},
        {"kaputt.rtf", "{\\rtf1\\ansi Hallo \\b Welt", "text", "{\\rtf1\\ansi Hallo \\b Welt"},
        {"skript.py", "print('hi')\n", "text", "print('hi')\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.bytes.isNull() ? dir.file(c.name) : dir.write(c.name, c.bytes);
        TextExtractor::Outcome outcome = TextExtractor::Outcome::unreadable;
        const ExtractedText extracted = TextExtractor::extract(path, &outcome);
        EXPECT_EQ(outcome, TextExtractor::Outcome::read);
        if (!c.source) {
            expectEmpty(extracted);
            continue;
        }
        EXPECT_EQ(extracted.source, c.source);
        EXPECT_EQ(extracted.text.trimmed(), c.text.trimmed());
        if (*c.source != "pdf") {
            EXPECT_EQ(extracted.text, c.text);
            EXPECT_EQ(extracted.pageCount, 0);
            EXPECT_FALSE(extracted.title.has_value());
        }
    }
}

// Whatever cannot be read gives the empty result; the outcome tells a file that could not be read at
// all from one that was read and holds no text of its kind, so that no stored text is replaced by
// nothing.
TEST(TextExtractor, UnreadableFilesGiveTheEmptyResultAndSaySo) {
    TempDir dir;
    for (const char* folder : {"ordner.txt", "ordner.docx", "ordner.pdf"}) QDir().mkpath(dir.file(folder));
    const struct {
        QString path;
        TextExtractor::Outcome outcome;
    } cases[] = {
        {dir.file("fehlt.txt"), TextExtractor::Outcome::unreadable},
        {dir.file("fehlt.rtf"), TextExtractor::Outcome::unreadable},
        {dir.file("ordner.txt"), TextExtractor::Outcome::unreadable},
        {dir.file("ordner.docx"), TextExtractor::Outcome::unreadable},
        {dir.file("fehlt.odt"), TextExtractor::Outcome::unreadable},
        {dir.file("fehlt.pdf"), TextExtractor::Outcome::unreadable},
        {dir.file("ordner.pdf"), TextExtractor::Outcome::unreadable},
        {dir.write("kaputt.pdf", "%PDF-1.4\nnothing here\n"), TextExtractor::Outcome::read},
        {dir.write("kaputt.docx", "kein Paket"), TextExtractor::Outcome::read},
        {dir.write("bild.jpg", "\xFF\xD8\xFF\xE0"), TextExtractor::Outcome::read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TextExtractor::Outcome outcome = TextExtractor::Outcome::read;
        expectEmpty(TextExtractor::extract(c.path, &outcome));
        EXPECT_EQ(outcome, c.outcome);
    }
}

TEST(TextExtractor, APdfLockedByAPasswordGivesItsPageCountWithoutText) {
    TempDir dir;
    test::writePdf(dir.file("gesperrt.pdf"), {{QByteArray("Geheim"), QByteArray("Vertraulich")},
                                              QString("Titel"), QByteArray("D:20240102030405Z"), "geheim"});
    const ExtractedText locked = TextExtractor::extract(dir.file("gesperrt.pdf"));
    EXPECT_EQ(locked.text, "");
    EXPECT_EQ(locked.pageCount, 2);
    EXPECT_EQ(locked.source, "pdf");
    EXPECT_FALSE(locked.title.has_value());
    EXPECT_FALSE(locked.creationDate.has_value());
}

TEST(TextExtractor, PdfPagesWithoutTextKeepTheirCountAndSource) {
    TempDir dir;
    test::writePdf(dir.file("scan.pdf"), {{std::nullopt, std::nullopt, std::nullopt}});
    const ExtractedText scan = TextExtractor::extractPDF(dir.file("scan.pdf"));
    EXPECT_EQ(scan.text, "");
    EXPECT_EQ(scan.pageCount, 3);
    EXPECT_EQ(scan.source, "pdf");
    EXPECT_FALSE(scan.title.has_value());
    EXPECT_FALSE(scan.creationDate.has_value());

    test::writePdf(dir.file("luecke.pdf"), {{QByteArray("Erste"), std::nullopt, QByteArray("Dritte")},
                                            QString::fromUtf8("Jahresübersicht"),
                                            QByteArray("D:20240102030405Z")});
    const ExtractedText gap = TextExtractor::extractPDF(dir.file("luecke.pdf"));
    EXPECT_EQ(gap.text.split("\n\n").size(), 2) << gap.text.toStdString();
    EXPECT_TRUE(gap.text.startsWith("Erste"));
    EXPECT_TRUE(gap.text.trimmed().endsWith("Dritte"));
    EXPECT_EQ(gap.pageCount, 3);
    EXPECT_EQ(gap.title, QString::fromUtf8("Jahresübersicht"));
    ASSERT_TRUE(gap.creationDate.has_value());
    EXPECT_EQ(*gap.creationDate,
              double(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC).toSecsSinceEpoch()));
}

TEST(TextExtractor, PdfTextOfTurnedAndOffsetPagesIsRead) {
    TempDir dir;
    for (const auto& [rotate, origin] :
         {std::pair{90, 0}, std::pair{270, 0}, std::pair{0, 100}, std::pair{180, 50}}) {
        test::PdfSpec spec{{QByteArray("Kontoauszug Sparkasse")}};
        spec.rotate = rotate;
        spec.mediaBoxOrigin = origin;
        test::writePdf(dir.file("seite.pdf"), spec);
        EXPECT_EQ(TextExtractor::extractPDF(dir.file("seite.pdf")).text.trimmed(), "Kontoauszug Sparkasse")
            << "rotate " << rotate << ", origin " << origin;
    }
}

namespace {

// A one-page PDF written by hand, with the given page tree node and boxes, showing "Hallo Welt".
QByteArray helloPDF(const QByteArray& pages, const QByteArray& boxes) {
    const QByteArray content = "BT /F1 12 Tf 20 100 Td (Hallo Welt) Tj ET";
    return test::handWrittenPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        pages,
        "<< /Type /Page /Parent 2 0 R " + boxes +
            " /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        test::streamObject(content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

}  // namespace

// Pages poppler alone would not read: a page tree that counts no page while qpdf reads one from its
// kids, and a crop box beside the media box, which poppler cuts down to nothing (the media box is read).
TEST(TextExtractor, PdfPagesPopplerAloneWouldMissAreRead) {
    TempDir dir;
    const QByteArray media = "/MediaBox [0 0 200 200]";
    const std::vector<std::tuple<const char*, QByteArray, QByteArray>> cases = {
        {"count 0", "<< /Type /Pages /Kids [3 0 R] /Count 0 >>", media},
        {"no count", "<< /Type /Pages /Kids [3 0 R] >>", media},
        {"crop box outside", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media + " /CropBox [300 300 500 500]"},
    };
    for (const auto& [name, pages, boxes] : cases) {
        SCOPED_TRACE(name);
        const ExtractedText extracted =
            TextExtractor::extractPDF(dir.write(QString::fromLatin1(name) + ".pdf", helloPDF(pages, boxes)));
        EXPECT_EQ(extracted.pageCount, 1);
        EXPECT_EQ(extracted.text.trimmed(), "Hallo Welt");
    }
}

namespace {

// A page of 200 × 200 points with Japanese in vertical writing (a Type0 font, Identity-V, its
// characters numbered by their code points and mapped back by the ToUnicode map), one column per
// text from the right, 18 points apart and of 12-point characters, the first centred 6 points from the
// page's right edge (its glyphs reach the edge) and every one starting 30 points below its top.
QByteArray verticalJapanesePDF(const QStringList& columns) {
    QByteArray content;
    QSet<char32_t> used;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QByteArray codes;
        for (const char32_t c : columns[i].toUcs4()) {
            codes += QByteArray::number(uint(c), 16).rightJustified(4, '0');
            used.insert(c);
        }
        content += "BT /J 12 Tf " + QByteArray::number(194 - 18 * i) + " 170 Td <" + codes + "> Tj ET\n";
    }
    QByteArray toUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Tessora-UCS def "
        "/CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
        QByteArray::number(used.size()) + " beginbfchar\n";
    for (const char32_t c : used) {
        const QByteArray code = QByteArray::number(uint(c), 16).rightJustified(4, '0');
        toUnicode += "<" + code + "> <" + code + ">\n";
    }
    toUnicode += "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    return test::handWrittenPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /Font << /J 5 0 R >> >> >>",
        test::streamObject(content),
        "<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /Identity-V /DescendantFonts [6 0 R] "
        "/ToUnicode 7 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Mincho /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /DW 1000 >>",
        test::streamObject(toUnicode),
        "<< /Type /FontDescriptor /FontName /Mincho /Flags 4 /FontBBox [0 -141 1000 859] /ItalicAngle 0 "
        "/Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>",
    });
}

}  // namespace

// Poppler gives characters in vertical writing boxes shifted to the right of their glyphs; the page's
// text is read whole all the same, also the column that reaches the right edge.
TEST(TextExtractor, PdfTextInVerticalWritingIsReadWhole) {
    TempDir dir;
    const QStringList columns = {QString::fromUtf8("日本語の縦書き"), QString::fromUtf8("段落です。")};
    const QString text =
        TextExtractor::extractPDF(dir.write("tate.pdf", verticalJapanesePDF(columns))).text.remove(QRegularExpression("\\s"));
    for (const QString& column : columns) EXPECT_TRUE(text.contains(column)) << text.toStdString();
}

// The page walk stops after the page that reaches the limit; the joined text is then cut.
TEST(TextExtractor, PdfPageWalkStopsAtTheLimit) {
    TempDir dir;
    const QByteArray first(19, 'a');
    test::writePdf(dir.file("lang.pdf"), {{first, QByteArray("bbbbb"), QByteArray("ccccc")}});
    const QString pageOne = TextExtractor::extractPDF(dir.file("lang.pdf")).text.split("\n\n").first();
    ASSERT_TRUE(pageOne.startsWith(QString(first)));
    const qsizetype limit = pageOne.size() + 1;  // not reached by the first page alone

    const ExtractedText cut = TextExtractor::detail::extractPDF(dir.file("lang.pdf"), limit);
    EXPECT_EQ(cut.text, pageOne + "\n");
    EXPECT_EQ(cut.pageCount, 3);

    const ExtractedText two = TextExtractor::detail::extractPDF(dir.file("lang.pdf"), limit + 8);
    EXPECT_TRUE(two.text.startsWith(pageOne + "\n\nbbbbb"));
    EXPECT_FALSE(two.text.contains('c')) << "the page after the limit was read";
}

// Texts are cut in user-perceived characters; a long file is read as a bounded prefix cut at a
// UTF-8 sequence boundary, so it stays UTF-8.
TEST(TextExtractor, PlainTextLimitCountsCharactersAndReadsAPrefix) {
    TempDir dir;
    const QString combining = QString::fromUtf8("e\xCC\x81");  // e + combining acute: one character
    dir.write("akzente.txt", combining.repeated(30).toUtf8());
    const ExtractedText accents = TextExtractor::detail::extractPlain(dir.file("akzente.txt"), "txt", 20);
    EXPECT_EQ(accents.text, combining.repeated(20));

    dir.write("lang.txt", QByteArray(25, 'x'));
    EXPECT_EQ(TextExtractor::detail::extractPlain(dir.file("lang.txt"), "txt", 20).text, QString(20, 'x'));

    // The prefix for 4 characters is byteBound(4) bytes; "a" then two-byte letters puts the end of
    // the prefix inside a letter.
    const qint64 bound = TextExtractor::detail::byteBound(4);
    ASSERT_EQ(bound % 2, 0);
    dir.write("umlaute.txt", "a" + QString::fromUtf8("ä").repeated(int(bound)).toUtf8());
    const ExtractedText umlauts = TextExtractor::detail::extractPlain(dir.file("umlaute.txt"), "txt", 4);
    EXPECT_EQ(umlauts.text, QString::fromUtf8("aäää"));
    EXPECT_EQ(umlauts.source, "text");

    dir.write("lang.rtf", "{\\rtf1 " + QByteArray(100, 'r') + "}");
    const ExtractedText rtf = TextExtractor::detail::extractPlain(dir.file("lang.rtf"), "rtf", 10);
    EXPECT_EQ(rtf.text, QString(10, 'r'));
    EXPECT_EQ(rtf.source, "rtf");
}

// The extractor keeps no state: many threads at once get what one thread gets.
TEST(TextExtractor, RunsOnManyThreadsAtOnce) {
    TempDir dir;
    test::writePdf(dir.file("a.pdf"),
                   {{QByteArray("Seite eins"), QByteArray("Seite zwei")}, QString("Titel")});
    test::writeZip(dir.file("b.docx"),
                   {{"word/document.xml", "<document><body><p><r><t>Wort</t></r></p></body></document>"}});
    const QStringList files = {
        dir.file("a.pdf"),
        dir.file("b.docx"),
        dir.write("c.rtf", "{\\rtf1\\ansi\\ansicpg1250 \\'8a\\'e8 \\u8364?}"),
        dir.write("d.txt",
                  "Gr\xFC\xDF"
                  "e"),
        dir.write("e.webarchive", test::webArchive("<p>Seite &auml;</p>", "text/html", "ISO-8859-1")),
    };
    std::vector<ExtractedText> expected;
    for (const QString& file : files) expected.push_back(TextExtractor::extract(file));
    for (const ExtractedText& e : expected) EXPECT_FALSE(e.text.isEmpty());

    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                for (qsizetype i = 0; i < files.size(); ++i) {
                    const ExtractedText got = TextExtractor::extract(files[i]);
                    if (got.text != expected[size_t(i)].text || got.source != expected[size_t(i)].source ||
                        got.pageCount != expected[size_t(i)].pageCount ||
                        got.title != expected[size_t(i)].title)
                        ++mismatches;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(expected[2].text, QString::fromUtf8("Šč €"));
}
