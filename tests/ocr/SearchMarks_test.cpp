// Search marks and selections on a recognised scan: a scan with table columns and a two-column block
// goes through the real recogniser and writer, and poppler, reading the invisible layer, must mark and
// copy the words where the scan shows them.
#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QFontMetricsF>
#include <QPainter>

#include "GermanData.h"
#include "ocr/SearchablePDF.h"
#include "ocr/VisionOCR.h"
#include "platform/PDFText.h"
#include "support/PDFFixtures.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

constexpr double dpi = 300, scale = dpi / 72, fontPoints = 11;
const QSizeF pageSize(500, 220);

// A word as drawn on the scan, in page points with the origin at the top left.
struct DrawnWord {
    QString text;
    QRectF ink;   // the word's ink
    QRectF type;  // the word's ink from left to right, its line's type from ascent to descent
};

// One line of the scan: pieces of text, each at its left edge in points, on a baseline given in
// points from the top; the words of a piece are set with the font's own blanks.
struct DrawnLine {
    double baseline;
    std::vector<std::pair<double, const char*>> pieces;
};

// Three rows of a table whose columns are set at tab stops, and a block of two columns side by side.
const std::vector<DrawnLine> drawnLines{
    {50, {{30, "Artikel"}, {110, "Menge"}, {160, "Preis"}, {210, "Betrag"}}},
    {70, {{30, "Schrauben"}, {110, "120"}, {160, "4,80"}, {210, "576,00"}}},
    {90, {{30, "Dübel"}, {110, "75"}, {160, "0,35"}, {210, "26,25"}}},
    {140, {{30, "Lieferung erfolgt frei"}, {270, "Zahlbar binnen vierzehn"}}},
    {160, {{30, "Haus an unsere"}, {270, "Tagen ohne jeden"}}},
    {180, {{30, "genannte Anschrift"}, {270, "Abzug auf das Konto"}}},
};

QFont scanFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(fontPoints * scale));
    return font;
}

QImage drawScan(std::vector<DrawnWord>& drawn) {
    QImage image(int(pageSize.width() * scale), int(pageSize.height() * scale), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QFont font = scanFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const DrawnLine& line : drawnLines) {
        for (const auto& [left, text] : line.pieces) {
            const QString piece = QString::fromUtf8(text);
            painter.drawText(QPointF(left * scale, line.baseline * scale), piece);
            qsizetype start = 0;
            for (const QString& word : piece.split(' ')) {
                const QPointF origin(left * scale + metrics.horizontalAdvance(piece.left(start)),
                                     line.baseline * scale);
                start += word.size() + 1;
                const QRectF ink = metrics.tightBoundingRect(word).translated(origin);
                const QRectF points(ink.x() / scale, ink.y() / scale, ink.width() / scale,
                                    ink.height() / scale);
                const double top = line.baseline - metrics.ascent() / scale;
                const double bottom = line.baseline + metrics.descent() / scale;
                drawn.push_back({word, points, QRectF(points.left(), top, points.width(), bottom - top)});
            }
        }
    }
    return image;
}

const DrawnWord& find(const std::vector<DrawnWord>& drawn, const char* text) {
    for (const DrawnWord& word : drawn)
        if (word.text == QString::fromUtf8(text)) return word;
    throw std::logic_error(text);
}

}  // namespace

TEST(SearchMarks, LandOnTheScannedWordsAndSelectionsCopyExactlyTheWordsInThem) {
    REQUIRE_GERMAN_DATA();
    std::vector<DrawnWord> drawn;
    test::TempDir dir;
    const QString path = dir.write("scan.pdf", test::scannedPDF(drawScan(drawn), pageSize));
    std::vector<OCRTextLine> recognised;
    const SearchablePDFResult result = SearchablePDF::detail::makeSearchable(
        path, {"de-DE", "en-US"}, {}, {}, [&](const QImage& image, const QStringList& languages) {
            OCRPageText page = VisionOCR::recognize(image, languages);
            recognised = page.lines;
            return page;
        });
    // The recogniser's words make up its lines.
    for (const OCRTextLine& line : recognised) {
        QStringList words;
        for (const OCRTextWord& word : line.words) words << word.text;
        EXPECT_EQ(words.join(' ').toStdString(), line.text.toStdString());
    }
    const std::unique_ptr<Poppler::Document> document = PDFText::openData(result.data);
    ASSERT_TRUE(document);
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    ASSERT_TRUE(page);

    // Every word's mark covers at least 80 % of the word's width and reaches nowhere outside its box
    // (a point of slack for the edges of the ink).
    constexpr double slack = 1.0;
    for (const DrawnWord& word : drawn) {
        const QList<QRectF> marks = page->search(word.text, Poppler::Page::WholeWords);
        ASSERT_EQ(marks.size(), 1) << word.text.toStdString() << " in " << result.text.toStdString();
        const QRectF& mark = marks[0];
        const QRectF common = mark.intersected(word.type);
        EXPECT_GE(common.width(), 0.8 * word.ink.width()) << word.text.toStdString();
        EXPECT_GT(common.height(), 0) << word.text.toStdString();
        EXPECT_TRUE(word.type.adjusted(-slack, -slack, slack, slack).contains(mark))
            << word.text.toStdString() << ": mark " << mark.left() << "–" << mark.right() << " × "
            << mark.top() << "–" << mark.bottom() << ", word " << word.type.left() << "–" << word.type.right()
            << " × " << word.type.top() << "–" << word.type.bottom();
    }

    // A selection from just before one word to just after another copies the words between.
    const std::vector<std::pair<const char*, const char*>> selections{
        {"Menge", "Preis"},       // across a column gap of the table
        {"Schrauben", "576,00"},  // a whole row
        {"120", "120"},           // one word between wide gaps
        {"frei", "Zahlbar"},      // across the gap between the two columns
        {"erfolgt", "binnen"},    // from one column into the other
        {"an", "unsere"},         // neighbours in a column
    };
    for (const auto& [first, last] : selections) {
        const QRectF from = find(drawn, first).type, to = find(drawn, last).type;
        const QRectF selection(QPointF(from.left() - slack, from.top()),
                               QPointF(to.right() + slack, to.bottom()));
        QStringList expected;
        bool inside = false;
        for (const DrawnWord& word : drawn) {
            inside = inside || word.text == QString::fromUtf8(first);
            if (inside && word.type.top() == from.top()) expected << word.text;
            if (word.text == QString::fromUtf8(last)) break;
        }
        EXPECT_EQ(page->text(selection).simplified().toStdString(), expected.join(' ').toStdString())
            << first << " … " << last;
    }
}

namespace {

// Ten lines of words that each occur once, for a page scanned askew.
const QStringList skewedLines{
    "Sehr geehrte Kundin, anbei erhalten Sie Ihre Jahresabrechnung",
    "für Strom und Gas. Der neue monatliche Abschlag beträgt",
    "achtundvierzig Euro, fällig jeweils zum Monatsersten. Bitte",
    "prüfen Sie alle Zählerstände sorgfältig; Abweichungen melden",
    "Sie uns schriftlich innerhalb von vier Wochen. Unsere",
    "Servicezeiten: montags bis freitags, acht Uhr morgens",
    "durchgehend geöffnet. Zusätzliche Auskünfte finden Ihre",
    "Angehörigen online unter Kundenportal, Rubrik Verträge.",
    "Vielen Dank für das entgegengebrachte Vertrauen wünscht",
    "Ihnen herzlich Ihr Stadtwerk Musterhausen nebst Team",
};

// The scan of those lines turned by `degrees` about the page's centre (positive: clockwise, so that
// the lines climb towards their left ends).
QImage drawSkewedScan(QSizeF size, double degrees) {
    QImage image(int(size.width() * scale), int(size.height() * scale), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(image.width() / 2.0, image.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-image.width() / 2.0, -image.height() / 2.0);
    painter.setFont(scanFont());
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < skewedLines.size(); ++i)
        painter.drawText(QPointF(30 * scale, (40 + 20 * double(i)) * scale), skewedLines[i]);
    return image;
}

}  // namespace

// On a scan fed in askew the recognised words are marked where the scan shows them: the middle of each
// word as poppler reads the invisible layer lies in the recogniser's box of that word, and never in the
// box of another word.
TEST(SearchMarks, OnASkewedScanEveryWordLiesOnItsOwnScannedWord) {
    REQUIRE_GERMAN_DATA();
    const QSizeF size(440, 280);
    test::TempDir dir;
    for (const double degrees : {1.5, -0.6}) {
        SCOPED_TRACE(degrees);
        const QString path = dir.write("schief.pdf", test::scannedPDF(drawSkewedScan(size, degrees), size));
        std::vector<OCRTextLine> recognised;
        const SearchablePDFResult result = SearchablePDF::detail::makeSearchable(
            path, {"de-DE"}, {}, {}, [&](const QImage& image, const QStringList& languages) {
                OCRPageText page = VisionOCR::recognize(image, languages);
                recognised = page.lines;
                return page;
            });
        // The recogniser's word boxes in points from the top left, as poppler gives its words.
        std::vector<OCRTextWord> boxes;
        for (const OCRTextLine& line : recognised)
            for (const OCRTextWord& word : line.words)
                boxes.push_back(
                    {word.text, QRectF(word.box.x() * size.width(),
                                       (1 - word.box.y() - word.box.height()) * size.height(),
                                       word.box.width() * size.width(), word.box.height() * size.height())});
        ASSERT_GE(boxes.size(), 60u);

        const std::unique_ptr<Poppler::Document> document = PDFText::openData(result.data);
        ASSERT_TRUE(document);
        int words = 0, onOwn = 0;
        QStringList onOthers;
        for (const std::unique_ptr<Poppler::TextBox>& box : document->page(0)->textList()) {
            ++words;
            const QPointF middle = box->boundingBox().center();
            bool own = false;
            for (const OCRTextWord& scanned : boxes) {
                if (!scanned.box.contains(middle)) continue;
                if (scanned.text == box->text())
                    own = true;
                else
                    onOthers << box->text() + " auf " + scanned.text;
            }
            onOwn += own;
        }
        EXPECT_EQ(words, int(boxes.size()));
        // Read back, the text keeps the lines whole and in their order.
        QStringList lines;
        for (const OCRTextLine& line : recognised) lines << line.text;
        EXPECT_EQ(result.text.simplified().toStdString(), lines.join(' ').toStdString());
        EXPECT_GE(onOwn, 0.97 * words) << onOwn << " of " << words;
        EXPECT_TRUE(onOthers.isEmpty()) << onOthers.join(", ").toStdString();
    }
}
