// A letter scanned askew, as a sheet fed in at a slant comes out of a scanner or a page photographed by
// hand: the lines drawn and turned by up to 9 degrees, through the real recogniser and writer. Whatever
// the skew, the text read is the straight scan's, every reader takes each scanned line for one line, and,
// up to 3 degrees, the marks of the invisible layer lie on the words where the scan shows them.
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

constexpr double fontPoints = 11, lineSpacing = 17;

// A letter's lines, drawn one below the other from `start` (the first baseline's left end, in points from
// the page's top left) on a page of `pageSize` points, scanned at `dpi`.
struct Letter {
    QStringList lines;
    QSizeF pageSize;
    QPointF start;
    double dpi;
    double scale() const { return dpi / 72; }
};

const Letter letter{{
                        "Liebe Gartenfreunde, der Beitrag für das laufende Jahr",
                        "ist von jedem Mitglied bis Ende März zu überweisen.",
                        "Wer schon bezahlt hat, braucht nichts weiter zu tun.",
                        "Bitte denkt auch an den Arbeitseinsatz im Frühling,",
                        "wir treffen uns am Samstag um neun Uhr am Vereinsheim.",
                        "Mit herzlichen Grüßen, euer Vorstand vom Gartenverein",
                    },
                    QSizeF(440, 200),
                    QPointF(25, 30),
                    300};

// A longer letter of longer lines with room around it, so that nothing of it leaves the page turned by 9
// degrees, scanned at a lower resolution (the recogniser takes longer the more pixels a page has).
const Letter longLetter{{
                            "Sehr geehrte Frau Lindner, vielen Dank für Ihre Anfrage vom zwölften Oktober.",
                            "Gern bestätigen wir Ihnen hiermit, dass die Reparatur der Heizungsanlage in",
                            "Ihrer Wohnung am Dienstag der kommenden Woche ausgeführt werden kann. Unser",
                            "Monteur wird gegen acht Uhr bei Ihnen eintreffen und benötigt etwa drei",
                            "Stunden. Bitte sorgen Sie dafür, dass der Keller an diesem Vormittag frei",
                            "zugänglich ist und die Heizkörper in Küche und Bad gut erreichbar bleiben.",
                            "Die Kosten trägt nach Paragraph sieben des Mietvertrags vollständig die",
                            "Hausverwaltung. Sollte der Termin nicht passen, rufen Sie uns bitte vorher",
                            "an, damit wir einen neuen vereinbaren können. Den Schlüssel für den Raum",
                            "mit dem Zählerschrank hinterlegen wir wie immer beim Hausmeister, Herrn",
                            "Krause, im Erdgeschoss links. Wir danken Ihnen für Ihr Verständnis.",
                            "Mit freundlichen Grüßen, Ihre Hausverwaltung Becker & Söhne, Neustadt",
                        },
                        QSizeF(560, 400),
                        QPointF(50, 110),
                        216};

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
Scan drawLetter(const Letter& letter, double degrees) {
    const double scale = letter.scale();
    Scan scan;
    scan.image = QImage(int(letter.pageSize.width() * scale), int(letter.pageSize.height() * scale),
                        QImage::Format_Grayscale8);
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
    for (qsizetype i = 0; i < letter.lines.size(); ++i) {
        const QString& line = letter.lines[i];
        const QPointF start(letter.start.x() * scale, (letter.start.y() + lineSpacing * double(i)) * scale);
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
const Recognised& recognised(double degrees, const Letter& letter = ::letter) {
    static test::TempDir dir;
    static std::map<std::pair<const Letter*, double>, Recognised> done;
    const auto found = done.find({&letter, degrees});
    if (found != done.end()) return found->second;
    Recognised& r = done[{&letter, degrees}];
    r.scan = drawLetter(letter, degrees);
    const QString name = QStringLiteral("brief-%1-%2.pdf").arg(letter.lines.size()).arg(degrees);
    const QString path = dir.write(name, test::scannedPDF(r.scan.image, letter.pageSize));
    r.result = SearchablePDF::makeSearchable(path, {"de-DE"}, {}, {});
    r.written = dir.write("neu-" + name, r.result.data);
    if (const std::unique_ptr<Poppler::Document> document = PDFText::openData(r.result.data))
        for (const std::unique_ptr<Poppler::TextBox>& box : document->page(0)->textList())
            r.layer.push_back({box->text(), box->boundingBox()});
    return r;
}

const double skews[] = {0, 0.6, 1.5, 3};
// Skews beyond those, of the long letter.
const double furtherSkews[] = {4.5, -6, 9};

QStringList wordsOf(const QString& text) { return text.simplified().split(' ', Qt::SkipEmptyParts); }

// The text's rows that hold anything, their blanks simplified.
QStringList rowsOf(const QString& text) {
    QStringList rows;
    for (const QString& row : text.split('\n'))
        if (!row.simplified().isEmpty()) rows << row.simplified();
    return rows;
}

// The share of the letter's words that the text holds in their order (the longest common sequence of
// words), so that words out of order count as missing.
double wordAccuracy(const Letter& letter, const QString& text) {
    const QStringList drawn = wordsOf(letter.lines.join(' ')), read = wordsOf(text);
    std::vector<std::vector<int>> common(size_t(drawn.size()) + 1, std::vector<int>(size_t(read.size()) + 1));
    for (qsizetype i = 1; i <= drawn.size(); ++i)
        for (qsizetype j = 1; j <= read.size(); ++j)
            common[size_t(i)][size_t(j)] =
                drawn[i - 1] == read[j - 1]
                    ? common[size_t(i - 1)][size_t(j - 1)] + 1
                    : std::max(common[size_t(i - 1)][size_t(j)], common[size_t(i)][size_t(j - 1)]);
    return double(common.back().back()) / double(drawn.size());
}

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
// letter's scanned lines as as many lines, the same ones, also where the skew lifts one end of a line
// above the other end of the line before, or of several lines before.
TEST(SkewedScan, EveryReaderReadsEachScannedLineAsOneLine) {
    REQUIRE_GERMAN_DATA();
    REQUIRE_OTHER_READERS();
    std::vector<std::pair<const Letter*, double>> scans;
    for (const double degrees : skews) scans.emplace_back(&letter, degrees);
    for (const double degrees : furtherSkews) scans.emplace_back(&longLetter, degrees);
    for (const auto& [letter, degrees] : scans) {
        SCOPED_TRACE(degrees);
        const Recognised& r = recognised(degrees, *letter);
        const QStringList own = rowsOf(r.result.text);
        EXPECT_EQ(own.size(), letter->lines.size()) << own.join('\n').toStdString();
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

// Turned further (a sheet fed in crooked, a page photographed by hand), the letter reads as well as
// straight, and as one row of the stored text for each of its lines.
TEST(SkewedScan, TurnedByUpToNineDegreesReadsAsWellAsStraightLineForLine) {
    REQUIRE_GERMAN_DATA();
    const double straight = wordAccuracy(longLetter, recognised(0, longLetter).result.text);
    EXPECT_GE(straight, 0.95);
    for (const double degrees : {0.0, 4.5, -6.0, 9.0}) {
        SCOPED_TRACE(degrees);
        const QString& text = recognised(degrees, longLetter).result.text;
        EXPECT_EQ(rowsOf(text).size(), longLetter.lines.size()) << text.toStdString();
        EXPECT_GE(wordAccuracy(longLetter, text), straight - 0.01) << text.toStdString();
    }
}
