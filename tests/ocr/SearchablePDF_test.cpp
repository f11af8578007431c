#include "ocr/SearchablePDF.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QRegularExpression>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "PDFFixtures.h"
#include "ocr/InvisibleText.h"
#include "ocr/VisionOCR.h"
#include "platform/PDFText.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

namespace SP = SearchablePDF;

// A recogniser that returns fixed lines and notes the images it was given.
struct FakeRecognizer {
    std::vector<OCRTextLine> lines;
    std::vector<QSize> images;
    SP::detail::Recognizer function() {
        return [this](const QImage& image, const QStringList&) {
            images.push_back(image.size());
            return VisionOCR::pageText(lines);
        };
    }
};

SearchablePDFResult run(const QString& path, const SP::detail::Recognizer& recognize,
                        const SP::Progress& progress = {}, const SP::IsCancelled& cancelled = {}) {
    return SP::detail::makeSearchable(path, {"de-DE", "en-US"}, progress, cancelled, recognize);
}

std::unique_ptr<QPDF> parsed(const QByteArray& data) {
    auto pdf = std::make_unique<QPDF>();
    pdf->processMemoryFile("written", data.constData(), size_t(data.size()));
    return pdf;
}

std::string pageContent(QPDFPageObjectHelper page) {
    Pl_Buffer buffer("content");
    page.pipeContents(&buffer);
    auto bytes = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

QString pageTextOf(const QByteArray& data, int index) {
    auto document = PDFText::openData(data);
    if (!document) return {};
    auto page = document->page(index);
    return page ? page->text(QRectF()) : QString();
}

QString words(QString text) { return text.simplified(); }

#define REQUIRE_GERMAN_DATA()                                                                      \
    if (!VisionOCR::supportedLanguages().contains("de-DE"))                                        \
    GTEST_SKIP() << "Tesseract's German data (deu.traineddata, Debian package tesseract-ocr-deu) " \
                    "is not installed"

}  // namespace

TEST(SearchablePDF, ErrorTexts) {
    struct Case {
        OCRError error;
        OCRError::Kind kind;
        const char* text;
    };
    const std::vector<Case> cases{
        {OCRError::pageUnavailable(0), OCRError::Kind::pageUnavailable,
         "Seite 1 des PDFs konnte nicht gelesen werden."},
        {OCRError::pageUnavailable(41), OCRError::Kind::pageUnavailable,
         "Seite 42 des PDFs konnte nicht gelesen werden."},
        {OCRError::unreadablePDF(), OCRError::Kind::unreadablePDF, "Das PDF konnte nicht geöffnet werden."},
        {OCRError::cancelled(), OCRError::Kind::cancelled, "OCR wurde abgebrochen."},
        {OCRError::noTextFound(), OCRError::Kind::noTextFound,
         "Es wurde kein Text erkannt. Der Scan ist möglicherweise leer oder zu schlecht aufgelöst."},
        {OCRError::writeFailed(), OCRError::Kind::writeFailed,
         "Das durchsuchbare PDF konnte nicht geschrieben werden."},
        {OCRError::notPDF(), OCRError::Kind::notPDF, "OCR wird nur für PDF-Dateien angeboten."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.text));
        EXPECT_EQ(c.error.kind(), c.kind);
    }
    EXPECT_EQ(OCRError::pageUnavailable(41).pageIndex(), 41);
}

TEST(SearchablePDF, EveryRecognisedCharacterComesBackOutOfTheWrittenPage) {
    test::TempDir dir;
    const QString path =
        dir.write("blank.pdf", test::scannedPDF({test::ScanPage{QSizeF(400, 200), {}, 20, 0}}));
    FakeRecognizer fake;
    const QStringList texts{QString::fromUtf8("Müller Straße 12"),
                            QString::fromUtf8("ÄÖÜ äöü ß € „Zitat“ – 3½ °C"),
                            QString::fromUtf8("Œuvre, naïve café; (x) [y] {z} #1 @ & % $ / \\ ~ ^ _ | ' \"")};
    for (int i = 0; i < texts.size(); ++i)
        fake.lines.push_back({texts[i], QRectF(0.05, 0.8 - 0.25 * i, 0.9, 0.06), 0.9f});
    const SearchablePDFResult result = run(path, fake.function());
    EXPECT_EQ(result.pageCount, 1);
    EXPECT_EQ(result.recognizedPages, 1);
    EXPECT_NEAR(result.confidence, 0.9, 1e-6);
    EXPECT_EQ(pageTextOf(result.data, 0).trimmed(), texts.join('\n'));
    EXPECT_EQ(result.text, texts.join('\n'));
}

TEST(SearchablePDF, PagesWithTwentyCharactersAreKeptAndShorterOnesRecognised) {
    test::TempDir dir;
    const QString path = dir.write(
        "text.pdf", test::textPDF({"abcdefghij klmnopqrs", "abcdefghij klmnopqr", "  abcdefghij  "}));
    FakeRecognizer fake;
    fake.lines.push_back({"Erkannt", QRectF(0.1, 0.1, 0.5, 0.1), 0.8f});
    const SearchablePDFResult result = run(path, fake.function());
    ASSERT_EQ(fake.images.size(), 2u);  // the 19- and the 10-character page
    EXPECT_EQ(result.pageCount, 3);
    EXPECT_EQ(result.recognizedPages, 2);
    EXPECT_NEAR(result.confidence, 0.8, 1e-6);
    EXPECT_EQ(words(pageTextOf(result.data, 0)), "abcdefghij klmnopqrs");
    EXPECT_EQ(words(pageTextOf(result.data, 1)), "abcdefghij klmnopqr Erkannt");
    EXPECT_EQ(words(pageTextOf(result.data, 2)), "abcdefghij Erkannt");
}

TEST(SearchablePDF, DocumentWithTextEverywhereIsRewrittenWithoutRecognition) {
    test::TempDir dir;
    const QString path =
        dir.write("text.pdf", test::textPDF({"Erste Seite mit genug Text", "Zweite Seite mit genug Text"}));
    FakeRecognizer fake;
    const SearchablePDFResult result = run(path, fake.function());
    EXPECT_TRUE(fake.images.empty());
    EXPECT_EQ(result.pageCount, 2);
    EXPECT_EQ(result.recognizedPages, 0);
    EXPECT_EQ(result.confidence, 0.0);
    EXPECT_EQ(result.text, "Erste Seite mit genug Text\n\nZweite Seite mit genug Text");
    auto written = parsed(result.data);
    for (auto& page : QPDFPageDocumentHelper(*written).getAllPages())
        EXPECT_NE(pageContent(page).find("/TessoraPage Do"), std::string::npos);
}

TEST(SearchablePDF, RecognisedTextsStandInWhenNothingCanBeReadBack) {
    test::TempDir dir;
    const QString path = dir.write("scan.pdf", test::scannedPDF({test::ScanPage{}, test::ScanPage{}}));
    FakeRecognizer fake;
    // Boxes under 2 points wide get no invisible text.
    fake.lines.push_back({"winzig", QRectF(0.1, 0.5, 0.001, 0.2), 1.0f});
    const SearchablePDFResult result = run(path, fake.function());
    EXPECT_EQ(result.recognizedPages, 2);
    EXPECT_EQ(result.text, "winzig\n\nwinzig");
    EXPECT_EQ(pageTextOf(result.data, 0), "");
}

TEST(SearchablePDF, InvisibleTextSizesAndBaselines) {
    // On a page of 1000 × 1000 points a box of 0.01 is 10 points.
    struct Case {
        const char* name;
        QString text;
        QRectF box;                            // in points
        std::optional<double> size, baseline;  // none: no text for the line
    };
    const double w10 = InvisibleText::measure("WWWWWWWWWW", 7.8);
    const std::vector<Case> cases{
        {"10 points high", "Hallo", QRectF(100, 500, 400, 10), 7.8,
         500 + std::min(InvisibleText::descent(7.8) + 1, 2.5)},
        {"4 points high: the minimum", "Hallo", QRectF(100, 500, 400, 4), 4, 501},
        {"40 points high", "Hallo", QRectF(100, 500, 900, 40), 31.2, 500 + InvisibleText::descent(31.2) + 1},
        {"8 points high: at most 2 above the bottom", "Hallo", QRectF(100, 500, 400, 8), 6.24, 502},
        {"too wide: shrunk", "WWWWWWWWWW", QRectF(100, 500, 50, 10), 7.8 * 50 / w10,
         500 + std::min(InvisibleText::descent(7.8 * 50 / w10) + 1, 2.5)},
        {"within 102 %: kept", "WWWWWWWWWW", QRectF(100, 500, w10 / 1.02 + 0.01, 10), 7.8, 502.5},
        {"far too wide: never below 3", "WWWWWWWWWW", QRectF(100, 500, 5, 10), 3,
         500 + InvisibleText::descent(3) + 1},
        {"under 2 points high", "Hallo", QRectF(100, 500, 400, 1.9), std::nullopt, std::nullopt},
        {"under 2 points wide", "Hallo", QRectF(100, 500, 1.9, 10), std::nullopt, std::nullopt},
    };
    EXPECT_NEAR(InvisibleText::measure("Hallo", 10), (722 + 556 + 222 + 222 + 556) / 100.0, 1e-9);
    const QRegularExpression sizeAndPlace(R"(/F (\S+) Tf\n1 0 0 1 (\S+) (\S+) Tm\n<([0-9A-F]*)> Tj)");
    for (const Case& c : cases) {
        const QRectF box(c.box.x() / 1000, c.box.y() / 1000, c.box.width() / 1000, c.box.height() / 1000);
        const QByteArray content = InvisibleText::content({{c.text, box, 1.0f}}, QSizeF(1000, 1000), "F");
        const auto match = sizeAndPlace.match(QString::fromLatin1(content));
        if (!c.size) {
            EXPECT_FALSE(match.hasMatch()) << c.name;
            continue;
        }
        ASSERT_TRUE(match.hasMatch()) << c.name << ": " << content.toStdString();
        EXPECT_TRUE(content.contains("3 Tr")) << c.name;
        EXPECT_NEAR(match.captured(1).toDouble(), *c.size, 1e-3) << c.name;
        EXPECT_NEAR(match.captured(2).toDouble(), c.box.x(), 1e-3) << c.name;
        EXPECT_NEAR(match.captured(3).toDouble(), *c.baseline, 1e-3) << c.name;
        EXPECT_EQ(match.captured(4).size(), c.text.size() * 4) << c.name;
    }
    EXPECT_TRUE(InvisibleText::content({}, QSizeF(100, 100), "F").isEmpty());
}

TEST(SearchablePDF, WrittenContentStreamCarriesTheInvisibleLayer) {
    test::TempDir dir;
    const QString path =
        dir.write("scan.pdf", test::scannedPDF({test::ScanPage{QSizeF(1000, 500), {}, 20, 0}}));
    FakeRecognizer fake;
    fake.lines.push_back({"Hallo", QRectF(0.1, 0.5, 0.4, 0.02), 1.0f});  // 400 × 10 points
    const SearchablePDFResult result = run(path, fake.function());
    auto written = parsed(result.data);
    auto pages = QPDFPageDocumentHelper(*written).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    const std::string content = pageContent(pages[0]);
    EXPECT_NE(content.find("3 Tr"), std::string::npos);
    EXPECT_NE(content.find("/TessoraOCR 7.8 Tf\n1 0 0 1 100 252.5 Tm\n<00480061006C006C006F> Tj"),
              std::string::npos)
        << content;
    QPDFObjectHandle font =
        pages[0].getObjectHandle().getKey("/Resources").getKey("/Font").getKey("/TessoraOCR");
    EXPECT_TRUE(font.getKey("/Subtype").isNameAndEquals("/Type0"));
    EXPECT_TRUE(font.getKey("/Encoding").isNameAndEquals("/Identity-H"));
    EXPECT_TRUE(font.getKey("/ToUnicode").isStream());
    QPDFObjectHandle descendant = font.getKey("/DescendantFonts").getArrayItem(0);
    EXPECT_TRUE(descendant.getKey("/FontDescriptor").getKey("/FontFile2").isStream());
}
