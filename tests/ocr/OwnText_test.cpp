// A page with a little text of its own is recognised, but what it holds as text already is never laid
// over it a second time: the recognised words that the page's own words at their place read alike are
// left out, and only those.
#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <algorithm>
#include <map>

#include "GermanData.h"
#include "ocr/SearchablePDF.h"
#include "ocr/VisionOCR.h"
#include "platform/PDFText.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

// The page's own words as poppler reads them, boxes in points from the top left.
std::vector<std::pair<QString, QRectF>> ownWords(const QByteArray& pdf) {
    std::vector<std::pair<QString, QRectF>> words;
    const std::unique_ptr<Poppler::Document> document = PDFText::openData(pdf);
    for (const std::unique_ptr<Poppler::TextBox>& word : document->page(0)->textList())
        words.emplace_back(word->text(), word->boundingBox());
    return words;
}

QStringList sorted(QStringList words) {
    words.sort();
    return words;
}

}  // namespace

// The real recogniser reads the page's own "Kurz." back: upright, turned and on a page whose media box
// is set off and cropped, nothing is added, and the file stays as it is.
TEST(OwnText, APageWhoseOwnTextIsAllThatIsRecognisedKeepsItOnce) {
    REQUIRE_GERMAN_DATA();
    struct Case {
        const char* name;
        test::TextPage page;
    };
    test::TextPage upright;
    upright.lines = {"Kurz."};
    upright.fontPoints = 24;
    upright.start = QPointF(40, 100);
    test::TextPage turned = upright;
    turned.rotate = 90;
    test::TextPage setOff = upright;
    setOff.mediaBox = QRectF(-100, 50, 400, 300);
    setOff.cropBox = QRectF(0, 60, 200, 100);
    const std::vector<Case> cases{{"upright", upright}, {"turned", turned}, {"set off and cropped", setOff}};
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("kurz.pdf", test::textPagesPDF({c.page}));
        QString read;
        const SearchablePDFResult result = SearchablePDF::detail::makeSearchable(
            path, {"de-DE"}, {}, {}, [&](const QImage& image, const QStringList& languages) {
                OCRPageText page = VisionOCR::recognize(image, languages);
                read = page.text;
                return page;
            });
        EXPECT_EQ(read.simplified(), "Kurz.");  // it was recognised
        EXPECT_TRUE(result.data.isEmpty());
        EXPECT_EQ(result.recognizedPages, 0);
        EXPECT_EQ(result.pagesWithoutText, 0);
        EXPECT_EQ(result.text, "Kurz.");
    }
}

// Of the words recognised on such a page, those that the page's own text does not read are laid over
// the page: beside its own text, and also mostly over it where it reads another word there.
TEST(OwnText, TheRecognisedWordsThePagesOwnTextDoesNotReadAreAdded) {
    test::TempDir dir;
    // "Kurz." in Helvetica 10 from (20, 150) on a page of 200 × 200 points: 20 to 43.3 across, about 148
    // to 157 up.
    const QString path = dir.write("kurz.pdf", test::textPDF({"Kurz."}));
    const auto word = [](const char* text, double x, double y, double w, double h) {
        return OCRTextWord{text, QRectF(x / 200, y / 200, w / 200, h / 200)};
    };
    OCRTextLine line{"Kurz. halb Rand Neu",
                     QRectF(0.1, 0.7, 0.8, 0.1),
                     0.9f,
                     {word("Kurz.", 20, 147, 25, 11), word("halb", 30, 147, 20, 10),
                      word("Rand", 50, 147, 20, 10), word("Neu", 100, 147, 20, 10)}};
    OCRTextLine below{"Zweite Zeile", QRectF(0.1, 0.3, 0.4, 0.05), 0.7f};
    const SearchablePDFResult result = SearchablePDF::detail::makeSearchable(
        path, {"de-DE"}, {}, {}, [&](const QImage&, const QStringList&) {
            return VisionOCR::pageText({line, below});
        });
    EXPECT_EQ(result.recognizedPages, 1);
    EXPECT_EQ(result.pagesWithoutText, 1);
    EXPECT_EQ(sorted(result.text.simplified().split(' ')),
              sorted({"Kurz.", "halb", "Rand", "Neu", "Zweite", "Zeile"}));
}

// A recognised word is left out only where the page's own text at its place reads it as a search does
// (letters and numbers, in any letter case, in any Unicode form), never where it reads something else, as
// a font whose codes stand for other letters makes of readable type, or splits what the recogniser reads
// as one word: every word the page shows is in its text once, and such a page is one that was recognised.
TEST(OwnText, ARecognisedWordIsLeftOutOnlyWhereThePagesOwnTextReadsIt) {
    // A recognised word over the own words of the given indices, from `from` to `to` of their width.
    struct Recognised {
        const char* text;
        std::vector<size_t> on;
        double from = 0, to = 1;
    };
    struct Case {
        const char* name;
        QByteArray content;
        std::map<char, QString> readAs;
        std::vector<Recognised> recognised;
        QStringList added;
    };
    // The type shows "What's an interval?", the text reads ";LEX W ER MRXIVZEP#".
    std::map<char, QString> garbage;
    const QByteArray shown = "What's an interval?", read = ";LEX W ER MRXIVZEP#";
    for (qsizetype i = 0; i < shown.size(); ++i) garbage[shown[i]] = QString(QChar(read[i]));
    const std::vector<Case> cases{
        {"the same word", "(Kurz.) Tj", {}, {{"Kurz.", {0}}}, {}},
        {"in other letters' case, without its point", "(KURZ.) Tj", {}, {{"Kurz", {0}}}, {}},
        {"with a ligature and a decomposed umlaut",
         "(Pro# K%ln) Tj",
         {{'#', QString(QChar(0xFB01))}, {'%', QStringLiteral("o\u0308")}},
         {{"Profi", {0}}, {"Köln", {1}}},
         {}},
        {"hyphenated alike", "(E-Mail) Tj", {}, {{"E-Mail", {0}}}, {}},
        {"whole where the recogniser splits it",
         "(Purposes) Tj",
         {},
         {{"Purpos", {0}, 0, 0.75}, {"es", {0}, 0.75, 1}},
         {}},
        {"split where the recogniser reads one word",
         "[(Purpos) -600 (e) -600 (s)] TJ",
         {},
         {{"Purposes", {0, 1, 2}}},
         {"Purposes"}},
        {"split by a hyphen where the recogniser reads one word",
         "(Rech-nung) Tj",
         {},
         {{"Rechnung", {0}}},
         {"Rechnung"}},
        {"garbage over readable words",
         "(" + shown + ") Tj",
         garbage,
         {{"What's", {0, 1}}, {"an", {2}}, {"interval?", {3}}},
         {"What's", "an", "interval?"}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray pdf = test::mappedTextPDF("/F1 10 Tf 20 150 Td " + c.content, c.readAs);
        const std::vector<std::pair<QString, QRectF>> own = ownWords(pdf);
        QStringList expected;
        for (const auto& [text, box] : own) expected << text;
        OCRTextLine line{{}, {}, 0.9f};
        for (const Recognised& r : c.recognised) {
            QRectF over;
            for (const size_t i : r.on) {
                ASSERT_LT(i, own.size());
                over = over.united(own[i].second);
            }
            const QRectF box(over.x() + r.from * over.width(), over.y(), (r.to - r.from) * over.width(),
                             over.height());
            line.words.push_back({r.text, QRectF(box.x() / 200, (200 - box.bottom()) / 200, box.width() / 200,
                                                 box.height() / 200)});
            line.box = line.box.united(line.words.back().box);
            line.text += (line.text.isEmpty() ? "" : " ") + QString::fromUtf8(r.text);
        }
        const SearchablePDFResult result = SearchablePDF::detail::makeSearchable(
            dir.write("eigen.pdf", pdf), {"de-DE"}, {}, {},
            [&](const QImage&, const QStringList&) { return VisionOCR::pageText({line}); });
        EXPECT_EQ(sorted(result.text.simplified().split(' ')), sorted(expected + c.added));
        EXPECT_EQ(result.pagesWithoutText, c.added.isEmpty() ? 0 : 1);
        EXPECT_EQ(result.data.isEmpty(), c.added.isEmpty());
    }
}
