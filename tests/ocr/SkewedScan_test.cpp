// A letter scanned askew, as a sheet fed in at a slant comes out of a scanner: the lines drawn at 300 dpi
// and turned by up to 3 degrees, through the real recogniser and writer. Whatever the skew, the text read
// is the straight scan's, every reader takes each scanned line for one line, and the marks of the
// invisible layer lie on the words where the scan shows them.
#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <map>

#include "GermanData.h"
#include "OtherReaders.h"
#include "ocr/SearchablePDF.h"
#include "platform/PDFText.h"
#include "support/PDFFixtures.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

constexpr double scale = 300.0 / 72, fontPoints = 11, lineSpacing = 17;
const QSizeF pageSize(440, 200);

const QStringList letterLines{
    "Liebe Gartenfreunde, der Beitrag für das laufende Jahr",
    "ist von jedem Mitglied bis Ende März zu überweisen.",
    "Wer schon bezahlt hat, braucht nichts weiter zu tun.",
    "Bitte denkt auch an den Arbeitseinsatz im Frühling,",
    "wir treffen uns am Samstag um neun Uhr am Vereinsheim.",
    "Mit herzlichen Grüßen, euer Vorstand vom Gartenverein",
};

// A word as drawn, in points from the page's top left: the outline of its ink, turned with the page.
struct DrawnWord {
    QString text;
    QPolygonF ink;
    double inkHeight;  // the ink's height across the line
};

struct Scan {
    QImage image;
    std::vector<DrawnWord> words;
};

// The letter turned by `degrees` about the page's middle (positive: clockwise).
Scan drawLetter(double degrees) {
    Scan scan;
    scan.image =
        QImage(int(pageSize.width() * scale), int(pageSize.height() * scale), QImage::Format_Grayscale8);
    scan.image.fill(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(fontPoints * scale));
    const QFontMetricsF metrics(font);
    QTransform turn;
    turn.translate(scan.image.width() / 2.0, scan.image.height() / 2.0);
    turn.rotate(degrees);
    turn.translate(-scan.image.width() / 2.0, -scan.image.height() / 2.0);
    QPainter painter(&scan.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setTransform(turn);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QTransform toPoints = turn * QTransform::fromScale(1 / scale, 1 / scale);
    for (qsizetype i = 0; i < letterLines.size(); ++i) {
        const QString& line = letterLines[i];
        const QPointF start(25 * scale, (30 + lineSpacing * double(i)) * scale);
        painter.drawText(start, line);
        qsizetype at = 0;
        for (const QString& word : line.split(' ')) {
            const QRectF ink = metrics.tightBoundingRect(word).translated(
                start + QPointF(metrics.horizontalAdvance(line.left(at)), 0));
            at += word.size() + 1;
            scan.words.push_back({word, toPoints.map(QPolygonF(ink)), ink.height() / scale});
        }
    }
    return scan;
}

// A word of the invisible layer as poppler reads it, in points from the page's top left.
struct LayerWord {
    QString text;
    QRectF box;
};

struct Recognised {
    Scan scan;
    SearchablePDFResult result;
    std::vector<LayerWord> layer;
    QString written;  // the new file
};

// The letter at `degrees`, recognised once for all the tests here.
const Recognised& recognised(double degrees) {
    static test::TempDir dir;
    static std::map<double, Recognised> done;
    const auto found = done.find(degrees);
    if (found != done.end()) return found->second;
    Recognised& r = done[degrees];
    r.scan = drawLetter(degrees);
    const QString name = QStringLiteral("brief-%1.pdf").arg(degrees);
    const QString path = dir.write(name, test::scannedPDF(r.scan.image, pageSize));
    r.result = SearchablePDF::makeSearchable(path, {"de-DE"}, {}, {});
    r.written = dir.write("neu-" + name, r.result.data);
    if (const std::unique_ptr<Poppler::Document> document = PDFText::openData(r.result.data))
        for (const std::unique_ptr<Poppler::TextBox>& box : document->page(0)->textList())
            r.layer.push_back({box->text(), box->boundingBox()});
    return r;
}

const double skews[] = {0, 0.6, 1.5, 3};

QStringList wordsOf(const QString& text) { return text.simplified().split(' ', Qt::SkipEmptyParts); }

}  // namespace

// The skew is taken out before the text is read: every word the straight scan yields, the letter's
// "Mitglied", "bezahlt" and "Bitte" among them, is found on the scan turned by up to 3 degrees.
TEST(SkewedScan, YieldsEveryWordOfTheStraightScan) {
    REQUIRE_GERMAN_DATA();
    const QStringList straight = wordsOf(recognised(0).result.text);
    for (const char* word : {"Mitglied", "bezahlt", "Bitte"}) EXPECT_TRUE(straight.contains(word)) << word;
    for (const double degrees : {0.6, 1.5, 3.0, -3.0}) {
        SCOPED_TRACE(degrees);
        const QStringList skewed = wordsOf(recognised(degrees).result.text);
        QStringList missing;
        for (const QString& word : straight)
            if (!skewed.contains(word)) missing << word;
        EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
    }
}

// Each word of the layer lies on the same word of the scan, and each word of the scan under its word of
// the layer, reaching over its ink from top to bottom: a search mark covers the word, a click on its
// middle selects it.
TEST(SkewedScan, LayerWordsLieOnTheScannedWordsFromTopToBottom) {
    REQUIRE_GERMAN_DATA();
    for (const double degrees : skews) {
        SCOPED_TRACE(degrees);
        const Recognised& r = recognised(degrees);
        ASSERT_FALSE(r.layer.empty());
        QStringList offTheirWord, uncovered, tooShort;
        for (const LayerWord& word : r.layer) {
            const auto own =
                std::find_if(r.scan.words.begin(), r.scan.words.end(), [&](const DrawnWord& drawn) {
                    return drawn.text == word.text &&
                           drawn.ink.containsPoint(word.box.center(), Qt::OddEvenFill);
                });
            if (own == r.scan.words.end()) offTheirWord << word.text;
        }
        for (const DrawnWord& drawn : r.scan.words) {
            const QPointF middle = drawn.ink.boundingRect().center();
            const auto over = std::find_if(r.layer.begin(), r.layer.end(), [&](const LayerWord& word) {
                return word.text == drawn.text && word.box.contains(middle);
            });
            if (over == r.layer.end()) {
                uncovered << drawn.text;
                continue;
            }
            // The ink across the line at the word's middle, against the box's reach there.
            const double top = middle.y() - drawn.inkHeight / 2, bottom = middle.y() + drawn.inkHeight / 2;
            const double covered = std::min(bottom, over->box.bottom()) - std::max(top, over->box.top());
            if (covered < 0.9 * drawn.inkHeight) tooShort << drawn.text;
        }
        EXPECT_TRUE(offTheirWord.isEmpty()) << offTheirWord.join(", ").toStdString();
        EXPECT_TRUE(uncovered.isEmpty()) << uncovered.join(", ").toStdString();
        EXPECT_TRUE(tooShort.isEmpty()) << tooShort.join(", ").toStdString();
    }
}

// poppler (the program's own reader), pdftotext in its layout mode, MuPDF and Ghostscript each read the
// letter's six scanned lines as six lines, the same ones, also where the skew lifts one end of a line
// above the other end of the line before.
TEST(SkewedScan, EveryReaderReadsEachScannedLineAsOneLine) {
    REQUIRE_GERMAN_DATA();
    REQUIRE_OTHER_READERS();
    for (const double degrees : skews) {
        SCOPED_TRACE(degrees);
        const Recognised& r = recognised(degrees);
        QStringList own;
        for (const QString& line : r.result.text.split('\n'))
            if (!line.simplified().isEmpty()) own << line.simplified();
        EXPECT_EQ(own.size(), letterLines.size()) << own.join('\n').toStdString();
        const std::pair<const char*, QStringList> readers[] = {
            {"pdftotext", test::extractedBy("pdftotext", {"-enc", "UTF-8", r.written, "-"})},
            {"pdftotext -layout",
             test::extractedBy("pdftotext", {"-layout", "-enc", "UTF-8", r.written, "-"})},
            {"mutool", test::extractedBy("mutool", {"draw", "-q", "-F", "txt", "-o", "-", r.written})},
            {"gs", test::extractedBy("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                                            "-sOutputFile=-", r.written})},
        };
        for (const auto& [reader, lines] : readers)
            EXPECT_EQ(lines.join('\n').toStdString(), own.join('\n').toStdString()) << reader;
    }
}
