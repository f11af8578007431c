/*
 * Drives the step that turns a scanned PDF into a searchable one and checks what comes out. A test
 * builds PDF bytes, writes them into a temporary folder and passes the path to run, usually with a
 * FakeRecognizer whose fixed lines stand in for real recognition. The result's counters and text
 * are compared directly, while its bytes are opened again: through parsed for the objects qpdf
 * sees, through PDFText or pageTextOf for what poppler reads. Refusals and cancellations arrive as
 * a thrown OCRError, which the tests catch to compare its kind. Line boxes are shares of the shown
 * page, measured from its lower left corner.
 */
#include "ocr/SearchablePDF.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <optional>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "GermanData.h"
#include "OtherReaders.h"
#include "RenderedPages.h"
#include "ocr/InvisibleText.h"
#include "ocr/VisionOCR.h"
#include "platform/PDFText.h"
#include "support/PDFFixtures.h"
#include "support/ReaderTimeLimit.h"
#include "support/TempDir.h"
#include "text/PDFReading.h"
#include "text/PDFVerdicts.h"

using namespace tessora;

namespace {

namespace SP = SearchablePDF;

// A recogniser that returns fixed lines and notes the images it was given.
struct FakeRecognizer {
    // Handed back for each image alike, so in a document with several pages to recognise the same
    // lines land on each of them. The boxes run from 0 to 1 with y counted upwards, so a larger y
    // lies higher on the page.
    std::vector<OCRTextLine> lines;
    // One entry per call, in call order: its size tells how many pages reached the recogniser, and
    // an entry tells at which resolution and which way up. It is not cleared between runs, so a
    // test that counts images needs a fresh fake for each run.
    std::vector<QSize> images;
    // The returned function holds a pointer to this object. The fake therefore has to stay alive
    // and in place until the run has ended, and lines added after this call but before the run
    // still count.
    SP::detail::Recognizer function() {
        return [this](const QImage& image, const QStringList&) {
            images.push_back(image.size());
            return VisionOCR::pageText(lines);
        };
    }
};

// Fixes the two languages, which the fake ignores, and leaves progress and cancellation at their
// defaults for tests that are not about them. An OCRError passes through to the caller; a test
// that expects none lets it fail the test.
SearchablePDFResult run(const QString& path, const SP::detail::Recognizer& recognize,
                        const SP::Progress& progress = {}, const SP::IsCancelled& cancelled = {}) {
    return SP::detail::makeSearchable(path, {"de-DE", "en-US"}, progress, cancelled, recognize);
}

// Runs `body` on a reader of the run's own, then with a shared reader in use, as the program's OCR
// queue has one: then each page to recognise is drawn while the one before is recognised.
template <typename Body>
void withEachReader(const Body& body) {
    // The body runs twice, so it has to create whatever it counts, such as its fake and its list
    // of progress calls, inside itself; otherwise the second pass would start with the figures of
    // the first.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared reader" : "reader of its own");
        std::optional<PDFReading::SharedReader> reader;
        // Declared after the reader, so it is destroyed before it: the use ends while the reader
        // it was made from still exists.
        std::optional<PDFReading::SharedReader::Use> use;
        // The inner emplace creates the reader and returns a reference to it, which the outer one
        // turns into a use. In the first pass both optionals stay empty and the run has no shared
        // reader to turn to.
        if (shared) use.emplace(reader.emplace());
        // A failed ASSERT inside the body returns from the body alone, so the other pass still
        // runs; the trace above says which pass a failure belongs to.
        body();
    }
}

// Opens written bytes with qpdf to look at their objects. The bytes are not copied, so the array
// passed in has to outlive the returned document, which is why callers keep the result in a
// variable. Bytes that qpdf cannot open, or that need a password, end in an exception.
std::unique_ptr<QPDF> parsed(const QByteArray& data) {
    auto pdf = std::make_unique<QPDF>();
    pdf->processMemoryFile("written", data.constData(), size_t(data.size()));
    return pdf;
}

// Gives the page's content as one string of plain operators. Several content streams are joined
// and their compression is undone on the way, so a test can search for operators no matter how the
// writer divided or packed the content.
std::string pageContent(QPDFPageObjectHelper page) {
    Pl_Buffer buffer("content");
    page.pipeContents(&buffer);
    auto bytes = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

// Reads back one page, counted from 0, as poppler extracts it; the null rectangle asks for the
// whole page rather than a part. Bytes that do not open and a page that does not exist give an
// empty string, just as a page without text does.
QString pageTextOf(const QByteArray& data, int index) {
    auto document = PDFText::openData(data);
    if (!document) return {};
    auto page = document->page(index);
    return page ? page->text(QRectF()) : QString();
}

// Turns line breaks and runs of blanks into single blanks and trims the ends, so that a comparison
// depends on the words and their order and not on where poppler breaks lines.
QString words(QString text) { return text.simplified(); }

// An item that is no number becomes -1e9 instead of being dropped: the list keeps its length, and
// the comparison then fails at that very position with a value no box holds.
std::vector<double> numbers(QPDFObjectHandle array) {
    std::vector<double> out;
    for (QPDFObjectHandle item : array.aitems())
        out.push_back(item.isNumber() ? item.getNumericValue() : -1e9);
    return out;
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3) << what << " #" << i;
}

// A one-page PDF whose pages and strings are in the clear while its embedded file is encrypted (AES,
// revision 4) under the user password "anhang", as a program that encrypts only a file's attachments
// writes it: the document opens without a password, its attachment only with one.
QByteArray attachmentsOnlyEncryptedPDF() {
    // The identifier goes into the password computation below and again, as hex, into the trailer.
    // Both have to be the same 16 bytes, since a reader derives the key from the trailer's copy
    // and would otherwise turn down the right password.
    const std::string id(16, '7');
    // Also part of the key computation, so the same value has to be written as /P in the
    // encryption dictionary.
    const int permissions = -4;
    std::string owner, user;
    // Fills in the owner and user entries for version 4, revision 4 and a key of 16 bytes. These
    // figures have to agree with /V 4, /R 4 and /Length 128 below, where the length is given in
    // bits: 16 · 8 = 128.
    QPDF::compute_encryption_O_U("anhang", "eigner", 4, 4, 16, permissions, true, id, owner, user);
    const auto hex = [](const std::string& bytes) {
        return QByteArray(bytes.data(), qsizetype(bytes.size())).toHex();
    };
    const QByteArray content = "BT /F1 24 Tf 72 700 Td (Rechnung mit Anhang) Tj ET";
    // The 32 bytes are two AES blocks of 16, so the length is one that encrypted data can have.
    const QByteArray attachment(32, 'x');  // stands for the encrypted bytes
    // The position in this list decides the object number: the first entry becomes object 1, the
    // eighth object 8. References such as 6 0 R for the file specification and 8 0 R in the
    // trailer rely on that order, so an entry put in between means renumbering them. In the last
    // entry /StmF and /StrF name Identity, which leaves streams and strings in the clear, and only
    // /EFF names the AES filter, so the password matters for the embedded file alone.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(beleg.txt) 6 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Filespec /F (beleg.txt) /UF (beleg.txt) /EF << /F 7 0 R >> >>",
        "<< /Type /EmbeddedFile /Length " + QByteArray::number(attachment.size()) + " >>\nstream\n" +
            attachment + "\nendstream",
        "<< /Filter /Standard /V 4 /R 4 /Length 128 /P " + QByteArray::number(permissions) + " /O <" +
            hex(owner) + "> /U <" + hex(user) +
            "> /CF << /StdCF << /CFM /AESV2 /AuthEvent /EFOpen /Length 16 >> >> "
            "/StmF /Identity /StrF /Identity /EFF /StdCF >>",
    };
    QByteArray pdf = "%PDF-1.6\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, because the cross-reference table has to point at
        // the first byte of its "n 0 obj". The header line is 9 bytes long, so object 1 starts at
        // offset 9.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, here 9 for 8, because entry 0 is the
    // head of the list of free objects.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Entries have a fixed length of 20 bytes, which lets a reader jump to one by its number;
    // hence the padding to ten digits, as in 0000000009, and the blank before the line break.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    const QByteArray hexID = hex(id);
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R /Encrypt 8 0 R /ID [<" + hexID + "> <" + hexID + ">] >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace

// Pins the German wording shown for each kind together with the kind itself, on which the other
// tests rely to tell refusals apart. The text for a password-protected file is checked further
// down, next to the files that cause it.
TEST(SearchablePDF, ErrorTexts) {
    struct Case {
        OCRError error;
        OCRError::Kind kind;
        const char* text;
    };
    // The page error appears twice to pin the shift by one: index 0 has to read as page 1 and
    // index 41 as page 42.
    const std::vector<Case> cases{
        {OCRError::pageUnavailable(0), OCRError::Kind::pageUnavailable,
         "Seite 1 des PDFs konnte nicht gelesen werden."},
        {OCRError::pageUnavailable(41), OCRError::Kind::pageUnavailable,
         "Seite 42 des PDFs konnte nicht gelesen werden."},
        {OCRError::unreadablePDF(), OCRError::Kind::unreadablePDF, "Das PDF konnte nicht geöffnet werden."},
        {OCRError::damagedPDF(), OCRError::Kind::damagedPDF,
         "Die Datei lässt sich nicht als PDF lesen: Sie ist beschädigt oder gar kein PDF."},
        {OCRError::signedPDF(), OCRError::Kind::signedPDF,
         "Das PDF ist digital signiert. Eine Texterkennung würde die Signatur ungültig machen, deshalb "
         "bleibt es unverändert."},
        {OCRError::cancelled(), OCRError::Kind::cancelled, "OCR wurde abgebrochen."},
        {OCRError::noTextFound(), OCRError::Kind::noTextFound,
         "Es wurde kein Text erkannt. Der Scan ist möglicherweise leer oder zu schlecht aufgelöst."},
        {OCRError::noPageWithoutText(), OCRError::Kind::noPageWithoutText,
         "Keine Seite ohne Text gefunden: Jede Seite hat bereits eine Textebene."},
        {OCRError::writeFailed(), OCRError::Kind::writeFailed,
         "Das durchsuchbare PDF konnte nicht geschrieben werden."},
        {OCRError::notPDF(), OCRError::Kind::notPDF, "OCR wird nur für PDF-Dateien angeboten."},
        {OCRError::beyondLimits(), OCRError::Kind::beyondLimits,
         "Das PDF konnte innerhalb der Grenzen des Programms nicht gelesen werden."},
        {OCRError::attachmentsLocked(), OCRError::Kind::attachmentsLocked,
         "Die Anhänge des PDFs sind durch ein Passwort geschützt. Die Texterkennung kann das PDF nicht "
         "bearbeiten, ohne sie zu verlieren."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.text));
        EXPECT_EQ(c.error.kind(), c.kind);
    }
    // The error keeps the index counted from 0; only its text adds one.
    EXPECT_EQ(OCRError::pageUnavailable(41).pageIndex(), 41);
}

// The texts hold characters that would suffer from a careless writer: letters and signs outside
// Latin-1 such as Œ, € and „, and the brackets and backslash that have a meaning of their own in
// PDF strings. They have to survive the way into the invisible layer and back out through poppler.
TEST(SearchablePDF, EveryRecognisedCharacterComesBackOutOfTheWrittenPage) {
    test::TempDir dir;
    const QString path =
        dir.write("blank.pdf", test::scannedPDF({test::ScanPage{QSizeF(400, 200), {}, 20, 0}}));
    FakeRecognizer fake;
    const QStringList texts{QString::fromUtf8("Müller Straße 12"),
                            QString::fromUtf8("ÄÖÜ äöü ß € „Zitat“ – 3½ °C"),
                            QString::fromUtf8("Œuvre, naïve café; (x) [y] {z} #1 @ & % $ / \\ ~ ^ _ | ' \"")};
    // The boxes start at 0.8, 0.55 and 0.3 of the height. As y counts upwards, the lines stand
    // from top to bottom in the order of the list, which is the order the reader has to return.
    for (int i = 0; i < texts.size(); ++i)
        fake.lines.push_back({texts[i], QRectF(0.05, 0.8 - 0.25 * i, 0.9, 0.06), 0.9f});
    const SearchablePDFResult result = run(path, fake.function());
    EXPECT_EQ(result.pageCount, 1);
    EXPECT_EQ(result.recognizedPages, 1);
    // The lines carry the float 0.9f, which is not exactly the double 0.9, hence the tolerance.
    EXPECT_NEAR(result.confidence, 0.9, 1e-6);
    EXPECT_EQ(pageTextOf(result.data, 0).trimmed(), texts.join('\n'));
    EXPECT_EQ(result.text, texts.join('\n'));
}

// Pins the limit at which a page counts as having text. The first page has 10 + 1 + 9 = 20
// characters, the blank between the words included, and is kept; the second has 19 and is
// recognised. The third would reach 14 with its outer blanks, of which only the 10 letters are
// meant to count.
TEST(SearchablePDF, PagesWithTwentyCharactersAreKeptAndShorterOnesRecognised) {
    test::TempDir dir;
    const QString path = dir.write(
        "text.pdf", test::textPDF({"abcdefghij klmnopqrs", "abcdefghij klmnopqr", "  abcdefghij  "}));
    FakeRecognizer fake;
    fake.lines.push_back({"Erkannt", QRectF(0.1, 0.1, 0.5, 0.1), 0.8f});
    const SearchablePDFResult result = run(path, fake.function());
    ASSERT_EQ(fake.images.size(), 2u);  // the 19- and the 10-character page
    EXPECT_EQ(result.pageCount, 3);
    // The page that was kept counts towards the pages of the document but not towards these two
    // figures.
    EXPECT_EQ(result.recognizedPages, 2);
    EXPECT_EQ(result.pagesWithoutText, 2);
    EXPECT_NEAR(result.confidence, 0.8, 1e-6);
    EXPECT_EQ(words(pageTextOf(result.data, 0)), "abcdefghij klmnopqrs");
    // Recognition adds to a page and replaces nothing: the few characters it had are still there,
    // followed by the recognised word, whose box lies near the bottom of the page.
    EXPECT_EQ(words(pageTextOf(result.data, 1)), "abcdefghij klmnopqr Erkannt");
    EXPECT_EQ(words(pageTextOf(result.data, 2)), "abcdefghij Erkannt");
}

// Without a text layer on any page there is nothing to write: no data, the source's own text.
TEST(SearchablePDF, DocumentWithTextEverywhereIsLeftAsItIs) {
    test::TempDir dir;
    const QString path =
        dir.write("text.pdf", test::textPDF({"Erste Seite mit genug Text", "Zweite Seite mit genug Text"}));
    FakeRecognizer fake;
    const SearchablePDFResult result = run(path, fake.function());
    // The decision falls before recognition, so the recogniser is not called even once.
    EXPECT_TRUE(fake.images.empty());
    EXPECT_TRUE(result.data.isEmpty());
    EXPECT_EQ(result.pageCount, 2);
    EXPECT_EQ(result.recognizedPages, 0);
    EXPECT_EQ(result.pagesWithoutText, 0);  // nothing was there to recognise
    // With no recognised page there is nothing to average, and the confidence is exactly 0.
    EXPECT_EQ(result.confidence, 0.0);
    // The text is still filled in from the pages' own text, with a blank line between pages, so a
    // caller can use it although there is no new file.
    EXPECT_EQ(result.text, "Erste Seite mit genug Text\n\nZweite Seite mit genug Text");
}

// The result's text normally comes from reading the written file back. Here the layer stays empty
// because the box is too narrow, so the recogniser's own texts are used instead, page by page with
// a blank line between them. The last check shows that the written page really holds no text, so
// the words cannot have come from there.
TEST(SearchablePDF, RecognisedTextsStandInWhenNothingCanBeReadBack) {
    test::TempDir dir;
    const QString path = dir.write("scan.pdf", test::scannedPDF({test::ScanPage{}, test::ScanPage{}}));
    FakeRecognizer fake;
    // Boxes under 2 points wide get no invisible text.
    fake.lines.push_back({"winzig", QRectF(0.1, 0.5, 0.001, 0.2), 1.0f});
    const SearchablePDFResult result = run(path, fake.function());
    // Both pages count as recognised because the recogniser found a line on each, although neither
    // got any invisible text.
    EXPECT_EQ(result.recognizedPages, 2);
    EXPECT_EQ(result.text, "winzig\n\nwinzig");
    EXPECT_EQ(pageTextOf(result.data, 0), "");
}

// Checks how a line's box becomes a font size, a baseline and a horizontal spread. The size is
// 0.78 of the box height, at least 4, and shrinks when the text is wider than the box, though not
// below 3. The baseline lies above the box's bottom by the font's descent plus 1, at most by a
// quarter of the height. For a box 10 points high that is size 7.8 and, as the quarter is the
// smaller value, a baseline 2.5 above the bottom.
TEST(SearchablePDF, InvisibleTextSizesAndBaselines) {
    // On a page of 1000 × 1000 points a box of 0.01 is 10 points.
    struct Case {
        const char* name;
        QString text;
        QRectF box;                            // in points
        std::optional<double> size, baseline;  // none: no text for the line
        double spread = 100;                   // horizontal scaling in per cent
    };
    // Widths at 7.8, the size a box 10 points high leads to. The cases derive their box widths
    // from them, so that a box is exactly as wide as the text, twice as wide or just too narrow,
    // whatever the font's figures are.
    const double w10 = InvisibleText::measure("WWWWWWWWWW", 7.8);
    const double hallo = InvisibleText::measure("Hallo", 7.8);
    // The spread is the box width in per cent of the text's width: a box of twice the width gives
    // 200, while one of 400 points for the short word would need far more and stops at 300. Text
    // that is too wide gets a smaller size at a spread of 100 instead. A text up to 2 per cent
    // wider than its box is left alone; the added 0.01 keeps that case just inside the limit.
    const std::vector<Case> cases{
        {"10 points high, spread at most three times", "Hallo", QRectF(100, 500, 400, 10), 7.8,
         500 + std::min(InvisibleText::descent(7.8) + 1, 2.5), 300},
        {"4 points high: the minimum", "Hallo", QRectF(100, 500, 400, 4), 4, 501, 300},
        {"40 points high", "Hallo", QRectF(100, 500, 900, 40), 31.2, 500 + InvisibleText::descent(31.2) + 1,
         300},
        {"8 points high: at most 2 above the bottom", "Hallo", QRectF(100, 500, 400, 8), 6.24, 502, 300},
        {"narrower than the box: spread to it", "Hallo", QRectF(100, 500, 2 * hallo, 10), 7.8, 502.5, 200},
        {"exactly as wide as the box", "Hallo", QRectF(100, 500, hallo, 10), 7.8, 502.5},
        {"too wide: shrunk", "WWWWWWWWWW", QRectF(100, 500, 50, 10), 7.8 * 50 / w10,
         500 + std::min(InvisibleText::descent(7.8 * 50 / w10) + 1, 2.5)},
        {"within 102 %: kept", "WWWWWWWWWW", QRectF(100, 500, w10 / 1.02 + 0.01, 10), 7.8, 502.5},
        {"far too wide: never below 3", "WWWWWWWWWW", QRectF(100, 500, 5, 10), 3,
         500 + InvisibleText::descent(3) + 1},
        {"under 2 points high", "Hallo", QRectF(100, 500, 400, 1.9), std::nullopt, std::nullopt},
        {"under 2 points wide", "Hallo", QRectF(100, 500, 1.9, 10), std::nullopt, std::nullopt},
    };
    // Pins the unit of the widths. The five letters add up to 2278 thousandths of the font size,
    // which at size 10 makes 22.78 points.
    EXPECT_NEAR(InvisibleText::measure("Hallo", 10), (722 + 556 + 222 + 222 + 556) / 100.0, 1e-9);
    // Captures, in this order, the spread, the font size, the two coordinates of the text's start
    // and the hex codes. It expects the operators in just this sequence, so a change in the order
    // the writer emits them has to be followed here.
    const QRegularExpression sizeAndPlace(
        R"((\S+) Tz\n/F (\S+) Tf\n1 0 0 1 (\S+) (\S+) Tm\n<([0-9A-F]*)> Tj)");
    for (const Case& c : cases) {
        // The cases give their boxes in points for readability; dividing by the page's 1000 points
        // turns them into the shares a recogniser delivers.
        const QRectF box(c.box.x() / 1000, c.box.y() / 1000, c.box.width() / 1000, c.box.height() / 1000);
        const QByteArray content = InvisibleText::content({{c.text, box, 1.0f}}, QSizeF(1000, 1000), "F");
        const auto match = sizeAndPlace.match(QString::fromLatin1(content));
        // A case without a size expects no text operators for the line; the rest of the checks
        // would have nothing to compare, so the loop moves on.
        if (!c.size) {
            EXPECT_FALSE(match.hasMatch()) << c.name;
            continue;
        }
        ASSERT_TRUE(match.hasMatch()) << c.name << ": " << content.toStdString();
        // Text rendering mode 3 neither fills nor strokes the letters. Without it the layer would
        // be painted over the scan.
        EXPECT_TRUE(content.contains("3 Tr")) << c.name;
        EXPECT_NEAR(match.captured(1).toDouble(), c.spread, 1e-2) << c.name;
        EXPECT_NEAR(match.captured(2).toDouble(), *c.size, 1e-3) << c.name;
        EXPECT_NEAR(match.captured(3).toDouble(), c.box.x(), 1e-3) << c.name;
        EXPECT_NEAR(match.captured(4).toDouble(), *c.baseline, 1e-3) << c.name;
        // Four hex digits stand for each UTF-16 unit, so the five letters of the short word make
        // 20 digits. A missing or doubled character would show here.
        EXPECT_EQ(match.captured(5).size(), c.text.size() * 4) << c.name;
    }
    // No lines give no content at all, not an empty text block.
    EXPECT_TRUE(InvisibleText::content({}, QSizeF(100, 100), "F").isEmpty());
}

// Checks the same rules in a whole written file, down to the operators and the font. The box
// starts at 0.1 · 500 = 50 across and 0.5 · 250 = 125 up and is 0.04 · 250 = 10 points high, which
// gives size 7.8 and a baseline at 125 + 2.5 = 127.5.
TEST(SearchablePDF, WrittenContentStreamCarriesTheInvisibleLayer) {
    test::TempDir dir;
    const QString path =
        dir.write("scan.pdf", test::scannedPDF({test::ScanPage{QSizeF(500, 250), {}, 20, 0, 72}}));
    FakeRecognizer fake;
    fake.lines.push_back({"Hallo", QRectF(0.1, 0.5, 0.4, 0.04), 1.0f});  // 200 × 10 points
    const SearchablePDFResult result = run(path, fake.function());
    auto written = parsed(result.data);
    auto pages = QPDFPageDocumentHelper(*written).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    const std::string content = pageContent(pages[0]);
    EXPECT_NE(content.find("3 Tr"), std::string::npos);
    // The codes are the characters' UTF-16 values, 0048 for H and so on. The line break and the
    // single blanks are part of the string searched for, so a change in the writer's formatting
    // fails here too.
    EXPECT_NE(content.find("/TessoraOCR 7.8 Tf\n1 0 0 1 50 127.5 Tm\n<00480061006C006C006F> Tj"),
              std::string::npos)
        << content;
    // The font has to suit those codes: a composite font whose Identity-H encoding takes two bytes
    // per character, a ToUnicode map through which readers get the text back, and the font file
    // itself embedded, so that no reader has to substitute widths of its own.
    QPDFObjectHandle font =
        pages[0].getObjectHandle().getKey("/Resources").getKey("/Font").getKey("/TessoraOCR");
    EXPECT_TRUE(font.getKey("/Subtype").isNameAndEquals("/Type0"));
    EXPECT_TRUE(font.getKey("/Encoding").isNameAndEquals("/Identity-H"));
    EXPECT_TRUE(font.getKey("/ToUnicode").isStream());
    QPDFObjectHandle descendant = font.getKey("/DescendantFonts").getArrayItem(0);
    EXPECT_TRUE(descendant.getKey("/FontDescriptor").getKey("/FontFile2").isStream());
}

TEST(SearchablePDF, SearchMarksCoverTheWordsOfTheScan) {
    // A line whose letters, set in the layer's font, would end far short of the scanned words: a reader
    // searching a word of it must mark the place of that word on the scan, not an earlier one.
    test::TempDir dir;
    const QString path =
        dir.write("scan.pdf", test::scannedPDF({test::ScanPage{QSizeF(500, 250), {}, 20, 0, 72}}));
    // 10 points high, so letters of 7.8 points, whose words the scan sets half as wide again.
    const double natural = InvisibleText::measure("Kundennummer 4711", 7.8);
    // The right edge of the box on the page: it begins at 0.1 · 500 = 50 points and is one and a
    // half times the width of the text as the layer's font sets it.
    const double right = 50 + 1.5 * natural;
    FakeRecognizer fake;
    fake.lines.push_back({"Kundennummer 4711", QRectF(0.1, 0.5, 1.5 * natural / 500, 0.04), 1.0f});
    const SearchablePDFResult result = run(path, fake.function());
    EXPECT_EQ(result.text, "Kundennummer 4711");
    const std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(result.data));
    ASSERT_TRUE(document);
    const std::unique_ptr<Poppler::Page> page(document->page(0));
    ASSERT_TRUE(page);
    const QList<QRectF> whole = page->search("Kundennummer 4711");
    // The second word is the telling one. If the layer kept the font's natural widths, the line
    // would end a third of the box short of its right edge, and the mark for the number would lie
    // over the scan of the word before it.
    const QList<QRectF> number = page->search("4711");
    ASSERT_EQ(whole.size(), 1);
    ASSERT_EQ(number.size(), 1);
    EXPECT_NEAR(whole[0].left(), 50, 2);
    EXPECT_NEAR(whole[0].right(), right, 2);
    EXPECT_NEAR(number[0].right(), right, 2);
    // Counted back from the right edge by the number's own width, widened by the same factor as
    // the whole line.
    EXPECT_NEAR(number[0].left(), right - 1.5 * InvisibleText::measure("4711", 7.8), 2);
}

// A turned page keeps its turn and its boxes; it is recognised upright, as it shows, and its layer lies in
// its own space where the page shows the words.
TEST(SearchablePDF, RotatedPagesKeepTheirTurnAndAreRecognisedUprightAtTheScale) {
    // The boxes of the first two pages are turned in their own space, so sizes, images and text
    // positions are compared as the page shows, and the media box and the turn as they are stored.
    test::TempDir dir;
    // Shown sizes: 400 × 200 turned by 90, 200 × 100 turned by −90, and 1200 × 3370 (5000 pixels high).
    std::vector<test::ScanPage> pages{
        {QSizeF(400, 200), {}, 20, 90}, {QSizeF(200, 100), {}, 20, -90}, {QSizeF(1200, 3370), {}, 20, 0, 20}};
    // Kept beyond the run because the boxes of the source are compared with those of the new file
    // below.
    QByteArray pdf = test::scannedPDF(pages);
    const QString path = dir.write("rotated.pdf", pdf);
    SearchablePDFResult result;
    withEachReader([&] {
        FakeRecognizer fake;
        fake.lines.push_back({"Seite", QRectF(0.1, 0.1, 0.5, 0.1), 1.0f});
        // Assigned in both passes, so the checks after the block look at the file written with the
        // shared reader; the image sizes are checked in each pass.
        result = run(path, fake.function());
        ASSERT_EQ(fake.images.size(), 3u);
        EXPECT_EQ(fake.images[0], QSize(1667, 833));  // 400 · 300 / 72 rounded, upright
        EXPECT_EQ(fake.images[1], QSize(833, 417));
        // At 300 dpi this page would be 3370 · 300 / 72, about 14042 pixels high. The height is
        // held at 5000 and the width follows in proportion: 1780.4, rounded to 1780.
        EXPECT_EQ(fake.images[2], QSize(1780, 5000));  // 1200 · 5000 / 3370
    });
    auto source = parsed(pdf);
    auto written = parsed(result.data);
    auto sourcePages = QPDFPageDocumentHelper(*source).getAllPages();
    auto newPages = QPDFPageDocumentHelper(*written).getAllPages();
    ASSERT_EQ(newPages.size(), 3u);
    const auto document = PDFText::openData(result.data);
    ASSERT_TRUE(document);
    const std::vector<int> turns{90, -90, 0};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expectNear(numbers(newPages[i].getMediaBox()), numbers(sourcePages[i].getMediaBox()), "media box");
        QPDFObjectHandle rotate = newPages[i].getObjectHandle().getKey("/Rotate");
        // A page may lack the entry, which means no turn, so a missing one counts as 0. The turn
        // of -90 has to come back as -90 and not as the equivalent 270.
        EXPECT_EQ(rotate.isInteger() ? rotate.getIntValue() : 0, turns[i]);
        // The line's box, from 0.1 across and 0.1 to 0.2 up the shown page.
        const std::unique_ptr<Poppler::Page> page = document->page(int(i));
        const std::vector<std::unique_ptr<Poppler::TextBox>> words = page->textList();
        ASSERT_EQ(words.size(), 1u);
        // Poppler gives this size with the turn applied, matching the upright image whose shares
        // the line's box is given in.
        const QSizeF shown = page->pageSizeF();
        EXPECT_NEAR(words[0]->boundingBox().left(), 0.1 * shown.width(), 0.02 * shown.width());
        // The line's middle is 0.15 up the page, while poppler counts from the top: 1 - 0.15 =
        // 0.85.
        EXPECT_NEAR(words[0]->boundingBox().center().y(), 0.85 * shown.height(), 0.05 * shown.height());
    }
}

// The same turn with the real recogniser: it can only read the line if the page reaches it
// upright, and the words can only lie at the expected place if the way back into the turned page
// is right as well.
TEST(SearchablePDF, RotatedScanIsRecognisedUprightAndItsTextLiesWhereItShows) {
    REQUIRE_GERMAN_DATA();
    test::TempDir dir;
    test::ScanPage page{QSizeF(400, 120), {QString::fromUtf8("Müller Straße 12")}, 20, 90};
    const QString path =
        dir.write("rotated.pdf", test::scannedPDF({page, test::ScanPage{QSizeF(200, 100), {}, 20, 0}}));
    std::vector<OCRTextLine> recognized;
    // Passes the image on unchanged and keeps a copy of the lines, since the result itself holds
    // only the joined text. The lines of both pages end up in one list, so a single entry also
    // means that the blank page gave none.
    const SearchablePDFResult result = run(path, [&](const QImage& image, const QStringList& languages) {
        OCRPageText text = VisionOCR::recognize(image, languages);
        recognized.insert(recognized.end(), text.lines.begin(), text.lines.end());
        return text;
    });
    ASSERT_EQ(recognized.size(), 1u);
    EXPECT_EQ(recognized[0].text, QString::fromUtf8("Müller Straße 12"));
    // Counts pages on which something was found, not pages that were tried.
    EXPECT_EQ(result.recognizedPages, 1);  // the blank page gives nothing
    EXPECT_EQ(result.pageCount, 2);
    EXPECT_EQ(result.text, QString::fromUtf8("Müller Straße 12"));
    // The words sit over the drawn line: from 20 points in, about 32 points below the top.
    auto document = PDFText::openData(result.data);
    auto words = document->page(0)->textList();
    ASSERT_FALSE(words.empty());
    const QRectF first = words.front()->boundingBox();
    EXPECT_EQ(words.front()->text(), QString::fromUtf8("Müller"));
    EXPECT_NEAR(first.left(), 20, 3);
    EXPECT_GT(first.top(), 10);
    EXPECT_LT(first.bottom(), 40);
}

TEST(SearchablePDF, CancellationBeforeThePageAfterTheSecondOfFive) {
    test::TempDir dir;
    // Each page has a single character, far below the 20 that would spare it, so all five are due
    // for recognition.
    const QString path = dir.write("five.pdf", test::textPDF({"1", "2", "3", "4", "5"}));
    withEachReader([&] {
        FakeRecognizer fake;
        std::vector<std::pair<int, int>> calls;
        bool cancelled = false;
        try {
            // The two callbacks work together: progress records each finished page, and
            // cancellation answers yes once two are recorded. The run therefore has to report a
            // page before it asks whether to go on with the next.
            run(
                path, fake.function(), [&](int done, int total) { calls.emplace_back(done, total); },
                [&] { return calls.size() >= 2; });
        } catch (const OCRError& error) {
            cancelled = error.kind() == OCRError::Kind::cancelled;
        }
        EXPECT_TRUE(cancelled);
        // Progress counts finished pages from 1, and the total is known from the first call on.
        EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}}));
        // With a shared reader the third page may already have been drawn ahead; what counts is
        // that it is not recognised any more.
        EXPECT_EQ(fake.images.size(), 2u);
    });
}

// A stop (the program's end) that comes while a large file is hashed, before the reader has looked at it,
// ends the call there as cancelled: nothing of the file is remembered, and no reader's verdict is taken.
TEST(SearchablePDF, AStopEndsTheHashOfALargeFile) {
    test::TempDir dir;
    // The content is no PDF on purpose. Had the reader looked at it, the run would end with the
    // error for damaged files, so a cancellation shows that the stop took effect before.
    const QString path = dir.write("gross.pdf", "kein PDF");
    // Large without taking room on the disk.
    ASSERT_TRUE(QFile::resize(path, qint64(256) << 20));
    FakeRecognizer fake;
    bool cancelled = false;
    try {
        // Called directly because run has no parameter for the stop. It is separate from the
        // cancellation callback, which is left empty here, yet ends in the same kind of error.
        SP::detail::makeSearchable(path, {"de-DE"}, {}, {}, fake.function(), [] { return true; });
    } catch (const OCRError& error) {
        cancelled = error.kind() == OCRError::Kind::cancelled;
    }
    EXPECT_TRUE(cancelled);
    // A hash broken off halfway must not be kept as the file's hash.
    EXPECT_EQ(PDFVerdicts::rememberedContentHash(path), std::nullopt);
    EXPECT_TRUE(fake.images.empty());
}

// A page drawn ahead that is no longer wanted, because the run was cancelled or its recogniser failed on
// the page before, is stopped at once: the run never waits for the reader's limit on it.
TEST(SearchablePDF, APageDrawnAheadIsStoppedWhenTheRunEnds) {
    test::TempDir dir;
    // Set far above the 5 seconds allowed below. A run that waited for the drawing to reach the
    // reader's limit would take about 20 seconds and fail the time check, while one that stops it
    // stays well under.
    const test::ReaderTimeLimit longTime(std::chrono::seconds(20));
    const QString path = dir.write("endlos.pdf", test::endlessImagePDF(3, 1));
    PDFReading::SharedReader reader;
    // A shared reader in use is what makes the run draw the next page while the current one is
    // recognised; without it there would be no page drawn ahead to stop.
    const PDFReading::SharedReader::Use use(reader);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "the recogniser failed");
        // Links the recogniser to the cancellation callback: the answer is no until the first page
        // has reached the recogniser, so the run cannot end before the next page is being drawn.
        bool recognised = false;
        std::optional<OCRError::Kind> ended;
        QElapsedTimer clock;
        clock.start();
        try {
            run(
                path,
                [&](const QImage&, const QStringList&) -> OCRPageText {
                    recognised = true;
                    // The endless page is being drawn meanwhile.
                    QThread::msleep(300);
                    // The cancellation callback answers yes from here on in both passes. In this
                    // one the recogniser's error still has to come out with its own kind and not
                    // be turned into a cancellation.
                    if (!cancel) throw OCRError::noTextFound();
                    return {};
                },
                {}, [&] { return recognised; });
        } catch (const OCRError& error) {
            ended = error.kind();
        }
        EXPECT_EQ(ended, cancel ? OCRError::Kind::cancelled : OCRError::Kind::noTextFound);
        // The clock runs until the call has returned, so time spent on clearing up the page drawn
        // ahead counts too.
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

// Two kinds are told apart. A missing file is reported as unreadable, which may pass; content that
// can never become a PDF with pages is reported as damaged. A page tree whose count disagrees with
// its kids belongs to the second kind: it is refused rather than written with a page lost.
TEST(SearchablePDF, UnreadableFilesAreRefused) {
    test::TempDir dir;
    const QByteArray whole = test::textPDF({"Eine Seite mit genug Text darauf"});
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"missing", {}},
        {"not a PDF", "Das ist kein PDF.\n"},
        {"empty", ""},
        {"no pages",
         "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
         "trailer << /Root 1 0 R >>\n%%EOF\n"},
        // Readers that count pages by the tree's /Count see one page, those that walk it two: the
        // second page would be lost.
        {"two kids counted as one",
         "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >> endobj\n"
         "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
         "4 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
         "trailer << /Root 1 0 R >>\n%%EOF\n"},
    };
    FakeRecognizer fake;
    for (const auto& [name, bytes] : cases) {
        // The case's name doubles as the file name. For the missing file only a path is made and
        // nothing is written, so its empty bytes are not used.
        const QString path =
            std::string(name) == "missing" ? dir.file("missing.pdf") : dir.write(name, bytes);
        // A file that is not there may come back; one that is there and no PDF with pages stays so.
        const OCRError::Kind expected = std::string(name) == "missing" ? OCRError::Kind::unreadablePDF
                                                                       : OCRError::Kind::damagedPDF;
        // Stays empty when the run returns without an error, which then differs from any expected
        // kind and fails the check.
        std::optional<OCRError::Kind> refused;
        try {
            run(path, fake.function());
        } catch (const OCRError& error) {
            refused = error.kind();
        }
        EXPECT_EQ(refused, expected) << name;
    }
}

namespace {

// Two pages: the first with its media box at (100, 50), the second turned by 90; annotations on
// both, a link into the second, document attributes, a 40-level outline and a /Next loop.
QByteArray annotatedPDF() {
    // Built object by object with qpdf, because the test compares references between objects and
    // needs structures, such as an outline that loops, that an ordinary document would not have.
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    // The text position is given in the page's own space, so for the first page it has to lie
    // inside a box that does not start at 0. The page is made an indirect object before it is
    // added, so that links, annotations and outline entries can refer to the handle returned here.
    auto addPage = [&](const std::string& media, int rotate, const std::string& at, const std::string& text) {
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox " + media + " >>");
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> >>");
        resources.getKey("/Font").replaceKey("/F1", font);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", pdf.newStream("BT /F1 10 Tf " + at + " Td (" + text + ") Tj ET"));
        if (rotate) page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotate));
        QPDFPageObjectHelper helper(pdf.makeIndirectObject(page));
        QPDFPageDocumentHelper(pdf).addPage(helper, false);
        return helper.getObjectHandle();
    };
    // 30 characters, above the limit of 20, so this page is kept as it is; the second has 4 and is
    // the one that gets a layer.
    QPDFObjectHandle first = addPage("[100 50 300 350]", 0, "110 200", "Die erste Seite hat genug Text");
    QPDFObjectHandle second = addPage("[0 0 200 300]", 90, "10 200", "Kurz");

    QPDFObjectHandle note = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Text /Rect [110 60 130 80] /Contents (Notiz) >>"));
    note.replaceKey("/P", first);
    QPDFObjectHandle link = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [150 100 200 120] /Border [0 0 0] >>"));
    // The text is parsed without a document, so it cannot hold a reference to a page. A null keeps
    // the place in the array until the page is put in; the outline's action below does the same
    // with a 0.
    link.replaceKey("/Dest", QPDFObjectHandle::parse("[null /XYZ 10 290 0]"));
    link.getKey("/Dest").setArrayItem(0, second);
    first.replaceKey("/Annots", QPDFObjectHandle::newArray({note, link}));

    QPDFObjectHandle highlight = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Highlight /Rect [10 20 60 40] /QuadPoints [10 40 60 40 10 20 60 20] "
        "/C [1 1 0] >>"));
    second.replaceKey("/Annots", QPDFObjectHandle::newArray({highlight}));

    QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("Prüfbericht"));
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString("Jürgen"));
    pdf.getTrailer().replaceKey("/Info", info);

    // Outline: "Tief" with 39 levels below it, "Zweite Seite" (closed, a destination on the second
    // page), "Ohne Ziel" (a destination on no page), whose /Next leads back to "Tief".
    QPDFObjectHandle root = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    auto item = [&](const std::string& title, QPDFObjectHandle parent) {
        QPDFObjectHandle o = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        o.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
        o.replaceKey("/Parent", parent);
        return o;
    };
    // Level 1 of the nested branch. The loop adds levels 2 to 40, that is 39 children, each the
    // only child of the one before.
    QPDFObjectHandle deep = item("Tief", root);
    QPDFObjectHandle parent = deep;
    for (int level = 2; level <= 40; ++level) {
        QPDFObjectHandle child = item("Ebene " + std::to_string(level), parent);
        parent.replaceKey("/First", child);
        parent.replaceKey("/Last", child);
        parent.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
        parent = child;
    }
    QPDFObjectHandle toSecond = item("Zweite Seite", root);
    toSecond.replaceKey("/A", QPDFObjectHandle::parse("<< /S /GoTo /D [0 /FitH 250] >>"));
    toSecond.getKey("/A").getKey("/D").setArrayItem(0, second);
    QPDFObjectHandle hidden = item("Versteckt", toSecond);
    toSecond.replaceKey("/First", hidden);
    toSecond.replaceKey("/Last", hidden);
    // A negative count marks the entry as closed, with one entry hidden below it. The sign has to
    // survive the writing, or the outline would open differently.
    toSecond.replaceKey("/Count", QPDFObjectHandle::newInteger(-1));
    QPDFObjectHandle nowhere = item("Ohne Ziel", root);
    // A page number instead of a reference, and one beyond the document's two pages. It leads
    // nowhere and is expected to be kept as it stands.
    nowhere.replaceKey("/Dest", QPDFObjectHandle::parse("[7 /XYZ 0 0 0]"));
    deep.replaceKey("/Next", toSecond);
    toSecond.replaceKey("/Next", nowhere);
    // Code that follows /Next until it ends would not return from this outline, so a run that
    // finishes shows that the outline is not walked in that way.
    nowhere.replaceKey("/Next", deep);  // the loop
    root.replaceKey("/First", deep);
    root.replaceKey("/Last", nowhere);
    pdf.getRoot().replaceKey("/Outlines", root);
    return test::written(pdf);
}

}  // namespace

// The pages keep their boxes and their turn, so annotations, links, the outline and the attributes stay
// as they were, the outline with all its levels and even its loop.
TEST(SearchablePDF, AnnotationsOutlineAndAttributesStayAsTheyWere) {
    test::TempDir dir;
    const QString path = dir.write("annotated.pdf", annotatedPDF());
    FakeRecognizer fake;
    fake.lines.push_back({"Zweite Seite", QRectF(0.1, 0.1, 0.5, 0.1), 1.0f});
    // Only the second page goes through the recogniser; the first is checked all the same, since
    // writing a new file must not disturb pages that were kept.
    const SearchablePDFResult result = run(path, fake.function());
    EXPECT_EQ(fake.images.size(), 1u);
    auto written = parsed(result.data);
    auto pages = QPDFPageDocumentHelper(*written).getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    QPDFObjectHandle first = pages[0].getObjectHandle(), second = pages[1].getObjectHandle();

    auto firstAnnotations = first.getKey("/Annots").getArrayAsVector();
    ASSERT_EQ(firstAnnotations.size(), 2u);
    expectNear(numbers(firstAnnotations[0].getKey("/Rect")), {110, 60, 130, 80}, "note");
    EXPECT_EQ(firstAnnotations[0].getKey("/Contents").getUTF8Value(), "Notiz");
    // Compares object numbers, not contents: the note has to point at the page that is in the page
    // tree, and a copy that looks the same would fail. The link, the outline and the named
    // destination are checked in the same way.
    EXPECT_EQ(firstAnnotations[0].getKey("/P").getObjGen(), first.getObjGen());
    expectNear(numbers(firstAnnotations[1].getKey("/Rect")), {150, 100, 200, 120}, "link");
    QPDFObjectHandle linkDest = firstAnnotations[1].getKey("/Dest");
    ASSERT_TRUE(linkDest.isArray());
    EXPECT_EQ(linkDest.getArrayItem(0).getObjGen(), second.getObjGen());
    expectNear({linkDest.getArrayItem(2).getNumericValue(), linkDest.getArrayItem(3).getNumericValue()},
               {10, 290}, "link destination");
    auto secondAnnotations = second.getKey("/Annots").getArrayAsVector();
    ASSERT_EQ(secondAnnotations.size(), 1u);
    expectNear(numbers(secondAnnotations[0].getKey("/Rect")), {10, 20, 60, 40}, "highlight");
    expectNear(numbers(secondAnnotations[0].getKey("/QuadPoints")), {10, 40, 60, 40, 10, 20, 60, 20},
               "quad points");
    EXPECT_EQ(second.getKey("/Rotate").getIntValue(), 90);

    auto document = PDFText::openData(result.data);
    EXPECT_EQ(document->info("Title"), QString::fromUtf8("Prüfbericht"));
    EXPECT_EQ(document->info("Author"), QString::fromUtf8("Jürgen"));

    // Outline: "Tief" with its 40 levels, "Zweite Seite" closed with its go-to action, "Ohne Ziel" with its
    // destination on no page, and back to "Tief".
    QPDFObjectHandle root = written->getRoot().getKey("/Outlines");
    std::vector<QPDFObjectHandle> top{root.getKey("/First")};
    // Three steps along /Next from the first entry give four handles, the last of which is the
    // first entry again if the loop was kept.
    for (int i = 0; i < 3; ++i) top.push_back(top.back().getKey("/Next"));
    std::vector<std::string> titles;
    for (QPDFObjectHandle o : top) titles.push_back(o.getKey("/Title").getUTF8Value());
    EXPECT_EQ(titles, (std::vector<std::string>{"Tief", "Zweite Seite", "Ohne Ziel", "Tief"}));
    EXPECT_EQ(top[3].getObjGen(), top[0].getObjGen());
    int levels = 1;
    // Starts at 1 for the top entry and adds one per child. The bound of 100 ends the test with a
    // wrong number, instead of not at all, should the chain of children ever lead back into
    // itself.
    for (QPDFObjectHandle o = top[0]; o.getKey("/First").isDictionary() && levels < 100;
         o = o.getKey("/First"))
        ++levels;
    EXPECT_EQ(levels, 40);
    EXPECT_EQ(top[1].getKey("/Count").getIntValue(), -1);
    QPDFObjectHandle toSecond = top[1].getKey("/A").getKey("/D");
    ASSERT_TRUE(toSecond.isArray());
    EXPECT_EQ(toSecond.getArrayItem(0).getObjGen(), second.getObjGen());
    EXPECT_TRUE(toSecond.getArrayItem(1).isNameAndEquals("/FitH"));
    EXPECT_NEAR(toSecond.getArrayItem(2).getNumericValue(), 250, 1e-6);
    EXPECT_EQ(top[2].getKey("/Dest").unparse(), "[ 7 /XYZ 0 0 0 ]");
    // Poppler reads the outline and its go-to.
    const QList<Poppler::OutlineItem> outline = document->outline();
    ASSERT_GE(outline.size(), 2);
    EXPECT_EQ(outline[1].name(), "Zweite Seite");
    // Poppler counts pages from 1 here, so 2 is the second page.
    EXPECT_EQ(outline[1].destination()->pageNumber(), 2);
}

TEST(SearchablePDF, CroppedPageIsRenderedByItsCropBoxAndItsLinesPlacedOnTheWholePage) {
    test::TempDir dir;
    QPDF pdf;
    // A page of 400 by 200 points, whose crop box is set below to the 200 by 100 points in its
    // middle.
    const QByteArray scan = test::scannedPDF({test::ScanPage{QSizeF(400, 200), {}, 20, 0, 72}});
    pdf.processMemoryFile("scan", scan.constData(), size_t(scan.size()));
    QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle().replaceKey(
        "/CropBox", QPDFObjectHandle::newFromRectangle({100, 50, 300, 150}));
    const QString path = dir.write("cropped.pdf", test::written(pdf));
    FakeRecognizer fake;
    // The shares refer to what was recognised, the crop box, so the box has to be moved by the
    // crop box's corner when its text is placed: its lower left end is (100, 50) on the page, not
    // (0, 0).
    fake.lines.push_back({"Mitte", QRectF(0, 0, 1, 0.5), 1.0f});  // the lower half of the crop box
    const SearchablePDFResult result = run(path, fake.function());
    ASSERT_EQ(fake.images.size(), 1u);
    // The size follows the crop box: 200 · 300 / 72 = 833 and 100 · 300 / 72 = 417, both rounded.
    // The whole page would be twice as wide and as high.
    EXPECT_EQ(fake.images[0], QSize(833, 417));
    auto written = parsed(result.data);
    auto pages = QPDFPageDocumentHelper(*written).getAllPages();
    expectNear(numbers(pages[0].getMediaBox()), {0, 0, 400, 200}, "media box");
    // 50 points high at (100, 50): font size 39, baseline 50 + 0.207 · 39 + 1.
    EXPECT_NE(pageContent(pages[0]).find("/TessoraOCR 39 Tf\n1 0 0 1 100 59.073 Tm"), std::string::npos)
        << pageContent(pages[0]);
}

// The invisible layer reads alike in poppler, MuPDF and Ghostscript: no blanks inside words from
// widths that disagree with the font, and every character mapped back to itself.
TEST(SearchablePDF, OtherReadersExtractTheSameText) {
    // The comparison with other programs needs them to be installed, so this stands before the
    // work begins.
    REQUIRE_OTHER_READERS();
    test::TempDir dir;
    const QString path =
        dir.write("blank.pdf", test::scannedPDF({test::ScanPage{QSizeF(500, 300), {}, 20, 0}}));
    const QStringList texts{QString::fromUtf8("User Commands Müller Straße"),
                            QString::fromUtf8("ÄÖÜ äöü ß € 12,50 – 3 — 4"),
                            QString::fromUtf8("„Zitat“ ‚halb‘ »Buch« “quoted” ‘single’ …"),
                            QString::fromUtf8("Œuvre naïve café Łódź Ærø")};
    // Each line once as one run over its box, once word by word: each word a fifth wider than set in
    // the layer's font (18 points high, so 14.04), a blank as wide between words, and on the last line
    // words whose boxes touch.
    for (const bool byWord : {false, true}) {
        FakeRecognizer fake;
        for (int i = 0; i < texts.size(); ++i) {
            OCRTextLine line{texts[i], QRectF(0.05, 0.85 - 0.2 * i, 0.9, 0.06), 0.9f};
            // The left edge of the line's box in points: 0.05 · 500 = 25.
            double left = 25;
            for (const QString& word : texts[i].split(' ')) {
                // Leaves the line without words in the first pass, so that it is set as one run
                // across its box.
                if (!byWord) break;
                // The box is 0.06 · 300 = 18 points high, which leads to a size of 0.78 · 18 =
                // 14.04. The word is measured at that size so that the factor of 1.2 is exactly
                // the spread it needs.
                const double width = 1.2 * InvisibleText::measure(word, 14.04);
                line.words.push_back(
                    {word, QRectF(left / 500, line.box.y(), width / 500, line.box.height())});
                // Moves on to the next word. On the last line the gap is 0, so one box begins
                // where the other ends; the readers still have to see separate words there, though
                // the positions alone show no space between them.
                left += width + (i + 1 == texts.size() ? 0 : 1.2 * InvisibleText::measure(" ", 14.04));
            }
            fake.lines.push_back(line);
        }
        const QString written = dir.write("written.pdf", run(path, fake.function()).data);

        const std::pair<const char*, QStringList> readers[] = {
            {"pdftotext", test::extractedBy("pdftotext", {"-enc", "UTF-8", written, "-"})},
            {"mutool", test::extractedBy("mutool", {"draw", "-q", "-F", "txt", "-o", "-", written})},
            {"gs", test::extractedBy("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                                            "-sOutputFile=-", written})},
        };
        // Lines are compared in their order and word for word, so a blank inside a word, a missing
        // one between words or a wrong character shows up together with the reader and the way the
        // line was set.
        for (const auto& [reader, lines] : readers)
            EXPECT_EQ(lines.join('\n').toStdString(), texts.join('\n').toStdString())
                << reader << (byWord ? " word by word" : " line by line");
    }
}

// A page shows after the OCR what it showed before: its crop box hides what it hid, upright or turned,
// and its other boxes and its user unit stay.
TEST(SearchablePDF, CroppedPagesLookAsBefore) {
    test::TempDir dir;
    std::vector<test::TextPage> pages;
    // Two pages that differ only in their turn, so the same hidden and visible lines are checked
    // upright and turned.
    for (int rotate : {0, 90}) {
        test::TextPage page;
        page.mediaBox = QRectF(0, 0, 300, 200);
        // Given as corner and size, whereas PDF stores two corners: 60 + 120 = 180 and 40 + 110 =
        // 150, the values expected at the end.
        page.cropBox = QRectF(60, 40, 120, 110);
        page.rotate = rotate;
        // The first line starts at a height of 170, above the crop box's upper edge at 150, and
        // the empty lines push the last one below its lower edge. Only the line between them
        // shows, so the two outer ones give away a crop box that was lost or widened.
        page.lines = {"Oben verborgen", "Innen", "", "", "", "", "Unten verborgen"};
        page.start = QPointF(70, 170);
        page.fontPoints = 14;
        pages.push_back(page);
    }
    const QByteArray source = test::textPagesPDF(pages);
    QPDF pdf;
    pdf.processMemoryFile("source", source.constData(), size_t(source.size()));
    // The boxes differ from each other and from the crop box, so one written in another's place
    // would be noticed. Here the rectangles are given by two corners.
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle object = page.getObjectHandle();
        object.replaceKey("/TrimBox", QPDFObjectHandle::newFromRectangle({70, 50, 170, 140}));
        object.replaceKey("/BleedBox", QPDFObjectHandle::newFromRectangle({65, 45, 175, 145}));
        object.replaceKey("/ArtBox", QPDFObjectHandle::newFromRectangle({80, 60, 160, 130}));
        object.replaceKey("/UserUnit", QPDFObjectHandle::newReal(2.0, 1));
    }
    const QByteArray bytes = test::written(pdf);
    const QString path = dir.write("beschnitten.pdf", bytes);
    FakeRecognizer fake;
    fake.lines.push_back({"Innen", QRectF(0.1, 0.5, 0.5, 0.1), 1.0f});
    const SearchablePDFResult result = run(path, fake.function());
    ASSERT_FALSE(result.data.isEmpty());

    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        // The recognised layer is invisible, so the pages should look alike; the one per cent
        // leaves room for small differences in drawing. Images of different sizes count as wholly
        // different, which also catches a changed crop box or turn.
        EXPECT_LT(test::differingShare(test::rendered(bytes, index), test::rendered(result.data, index)),
                  0.01);
        // Poppler's text of the page must not contain the hidden lines either.
        EXPECT_EQ(words(pageTextOf(result.data, index)).count("verborgen"), 0);
    }
    auto written = parsed(result.data);
    QPDFObjectHandle upright = QPDFPageDocumentHelper(*written).getAllPages()[0].getObjectHandle();
    expectNear(numbers(upright.getKey("/CropBox")), {60, 40, 180, 150}, "crop box");
    expectNear(numbers(upright.getKey("/TrimBox")), {70, 50, 170, 140}, "trim box");
    expectNear(numbers(upright.getKey("/BleedBox")), {65, 45, 175, 145}, "bleed box");
    expectNear(numbers(upright.getKey("/ArtBox")), {80, 60, 160, 130}, "art box");
    EXPECT_DOUBLE_EQ(upright.getKey("/UserUnit").getNumericValue(), 2.0);
}

namespace {

// One page with little text, a text field with its widget, an attachment, page labels, XMP metadata,
// a language, viewer preferences and a named destination on the page.
QByteArray documentWithEntries() {
    // Starts from a page with 4 characters, so that it is recognised and a new file is written at
    // all.
    const QByteArray base = test::textPDF({"Kurz"});
    QPDF pdf;
    pdf.processMemoryFile("base", base.constData(), size_t(base.size()));
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle();

    // Has to come before the named destination: adding the attachment creates the catalog's /Names
    // dictionary, into which the destinations are put further down.
    QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile(
        "anhang.txt",
        QPDFFileSpecObjectHelper::createFileSpec(
            pdf, "anhang.txt", QPDFEFStreamObjectHelper::createEFStream(pdf, std::string("Anhang"))));
    // Small roman numerals starting at 3, so the first page is labelled iii. A label lost on the
    // way would read 1 instead.
    root.replaceKey("/PageLabels", QPDFObjectHandle::parse("<< /Nums [0 << /S /r /St 3 >>] >>"));
    root.replaceKey("/Metadata", pdf.newStream("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"));
    root.getKey("/Metadata").getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    root.replaceKey("/Lang", QPDFObjectHandle::newString("de-DE"));
    root.replaceKey("/ViewerPreferences", QPDFObjectHandle::parse("<< /DisplayDocTitle true >>"));

    QPDFObjectHandle dests = QPDFObjectHandle::parse("<< /Names [(Anfang) [null /XYZ 0 200 0]] >>");
    dests.getKey("/Names").getArrayItem(1).setArrayItem(0, page);
    root.getKey("/Names").replaceKey("/Dests", pdf.makeIndirectObject(dests));  // made with the attachment

    QPDFObjectHandle helvetica = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    // Field and widget are one object here, listed both among the page's annotations and in the
    // form. If the writer copied it once for each place, the field shown and the field filled in
    // would no longer be the same.
    QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Wert) /Rect [20 20 120 40] "
        "/DA (/Helv 10 Tf 0 g) >>"));
    field.replaceKey("/P", page);
    page.replaceKey("/Annots", QPDFObjectHandle::newArray({field}));
    QPDFObjectHandle form = QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) /NeedAppearances true >>");
    form.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
    // The field's appearance string names /Helv, which is looked up in these resources; without
    // them a viewer could not set the field's text in its font.
    form.replaceKey("/DR", QPDFObjectHandle::parse("<< /Font << >> >>"));
    form.getKey("/DR").getKey("/Font").replaceKey("/Helv", helvetica);
    root.replaceKey("/AcroForm", form);
    return test::written(pdf);
}

}  // namespace

// What the document holds beyond its pages stays with it, and the new file is sound.
TEST(SearchablePDF, DocumentLevelEntriesAreCarriedOver) {
    test::TempDir dir;
    const QString path = dir.write("eintraege.pdf", documentWithEntries());
    FakeRecognizer fake;
    fake.lines.push_back({"Erkannt", QRectF(0.1, 0.5, 0.5, 0.1), 1.0f});
    const SearchablePDFResult result = run(path, fake.function());
    auto written = parsed(result.data);
    QPDFObjectHandle root = written->getRoot();
    QPDFObjectHandle page = QPDFPageDocumentHelper(*written).getAllPages()[0].getObjectHandle();

    QPDFEmbeddedFileDocumentHelper attachments(*written);
    ASSERT_EQ(attachments.getEmbeddedFiles().size(), 1u);
    auto attachment = attachments.getEmbeddedFile("anhang.txt");
    ASSERT_TRUE(attachment);
    // The attachment's six letters, read from the decoded stream, so the content was carried over
    // and not just its name.
    EXPECT_EQ(attachment->getEmbeddedFileStream().getStreamData()->getSize(), 6u);
    QPDFPageLabelDocumentHelper labels(*written);
    ASSERT_TRUE(labels.hasPageLabels());
    EXPECT_EQ(labels.getLabelForPage(0).getKey("/S").getName(), "/r");
    EXPECT_EQ(root.getKey("/Metadata").getDict().getKey("/Type").getName(), "/Metadata");
    EXPECT_EQ(root.getKey("/Lang").getUTF8Value(), "de-DE");
    EXPECT_TRUE(root.getKey("/ViewerPreferences").getKey("/DisplayDocTitle").getBoolValue());

    QPDFObjectHandle anfang;
    ASSERT_TRUE(QPDFNameTreeObjectHelper(root.getKey("/Names").getKey("/Dests"), *written)
                    .findObject("Anfang", anfang));
    // The destination has to lead to the page in the new file's page tree, not to a copy outside
    // it.
    EXPECT_EQ(anfang.getArrayItem(0).getObjGen(), page.getObjGen());

    QPDFAcroFormDocumentHelper forms(*written);
    std::vector<QPDFFormFieldObjectHelper> fields = forms.getFormFields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].getValueAsString(), "Wert");
    EXPECT_TRUE(root.getKey("/AcroForm").getKey("/DR").getKey("/Font").hasKey("/Helv"));
    EXPECT_TRUE(root.getKey("/AcroForm").getKey("/NeedAppearances").getBoolValue());

    // Sound as qpdf's check reads it: every object and stream decodes without a warning.
    QPDFWriter check(*written);
    check.setOutputMemory();
    check.setDecodeLevel(qpdf_dl_all);
    check.write();
    EXPECT_FALSE(written->anyWarnings());
    auto document = PDFText::openData(result.data);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->page(0)->label(), "iii");
}

// A file the OCR cannot work on ends the call with an error that says why, and never hangs: one locked
// by a password, one poppler would walk without end (beyond the reader's limits, not unreadable: it
// opens), one whose page poppler opens at once but does not draw in any time (beyond the limits too:
// the reader draws the pages), and one that opens but whose attachments only a password opens (the new
// file could not carry them).
TEST(SearchablePDF, FilesTheOCRCannotWorkOnEndWithTheirError) {
    test::TempDir dir;
    const QByteArray plain = test::scannedPDF({test::ScanPage{}});
    // The first locked file: encrypted as a whole with a user password, so neither poppler nor
    // qpdf opens it without one.
    QPDF pdf;
    pdf.processMemoryFile("plain", plain.constData(), size_t(plain.size()));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setR6EncryptionParameters("geheim", "owner", true, true, true, true, true, true, qpdf_r3p_full,
                                     true);
    writer.write();
    auto locked = writer.getBufferSharedPointer();
    // The whole file encrypted by qpdf (AES, revision 4) under the user password "geheim", its strings
    // marked as in the clear: poppler then opens it without a password and reads empty pages, while
    // qpdf asks for the password (the two entries changed keep the dictionary's length).
    QPDF wholePDF;
    wholePDF.processMemoryFile("plain", plain.constData(), size_t(plain.size()));
    QPDFWriter wholeWriter(wholePDF);
    wholeWriter.setOutputMemory();
    wholeWriter.setR4EncryptionParametersInsecure("geheim", "eigner", true, true, true, true, true, true,
                                                  qpdf_r3p_full, true, true);
    wholeWriter.write();
    auto wholeBuffer = wholeWriter.getBufferSharedPointer();
    QByteArray whole(reinterpret_cast<const char*>(wholeBuffer->getBuffer()),
                     qsizetype(wholeBuffer->getSize()));
    // Replacing text that is not there would change nothing without a word, and the case would
    // then test an ordinary encrypted file. This makes sure that both entries are present.
    ASSERT_TRUE(whole.contains("/AuthEvent /DocOpen ") && whole.contains("/StrF /StdCF"));
    // The first change shortens the file by 3 bytes, from 20 to 17, and the second lengthens it by
    // 3, from 12 to 15. What follows the dictionary therefore stays at its offset, and the
    // cross-reference table still fits.
    whole.replace("/AuthEvent /DocOpen ", QByteArray(17, ' ')).replace("/StrF /StdCF", "/StrF /Identity");

    // The two files encrypted throughout give the same error although poppler opens one of them,
    // whereas a password on the attachments alone has a kind of its own.
    const std::vector<std::tuple<const char*, QByteArray, OCRError::Kind>> cases{
        {"locked.pdf",
         QByteArray(reinterpret_cast<const char*>(locked->getBuffer()), qsizetype(locked->getSize())),
         OCRError::Kind::passwordProtected},
        {"endless.pdf", test::duplicateKidsPDF(), OCRError::Kind::beyondLimits},
        {"zeichnung.pdf", test::endlessImagePDF(), OCRError::Kind::beyondLimits},
        {"anhang.pdf", attachmentsOnlyEncryptedPDF(), OCRError::Kind::attachmentsLocked},
        {"ganz.pdf", whole, OCRError::Kind::passwordProtected},
    };
    FakeRecognizer fake;
    // Set before the cases because the two endless files end only when the reader reaches its
    // limit.
    const test::ReaderTimeLimit shortTime;
    for (const auto& [name, bytes, kind] : cases) {
        SCOPED_TRACE(name);
        // Left empty by a run that returns normally, so a file that is accepted by mistake fails
        // the comparison.
        std::optional<OCRError::Kind> raised;
        try {
            run(dir.write(name, bytes), fake.function());
        } catch (const OCRError& error) {
            raised = error.kind();
        }
        EXPECT_EQ(raised, kind);
    }
    EXPECT_EQ(OCRError::passwordProtected().errorDescription(),
              "Das PDF ist durch ein Passwort geschützt. Die Texterkennung kann es nicht bearbeiten.");
}

namespace {

// The one-page fixture with entries that refer to its page tree or its page, in the places the writer
// copies from: the catalog, an object the catalog refers to, the page's resources and its annotations.
QByteArray referringToThePageTree(
    const std::function<void(QPDF&, QPDFObjectHandle tree, QPDFObjectHandle page)>& edit) {
    // The edit gets the page tree and the page of the very document that is then written, so the
    // references it adds lead to the objects in use.
    const QByteArray base = test::textPDF({"Kurz"});
    QPDF pdf;
    pdf.processMemoryFile("base", base.constData(), size_t(base.size()));
    edit(pdf, pdf.getRoot().getKey("/Pages"), QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle());
    return test::written(pdf);
}

}  // namespace

// An entry that refers to the page tree or to a page is never copied as an object of its own: it keeps
// referring to them, the file is written whole, with one page tree and one page, and the OCR ends as usual.
TEST(SearchablePDF, EntriesReferringToThePageTreeOrAPageAreNotCopiedAsObjects) {
    using Edit = std::function<void(QPDF&, QPDFObjectHandle, QPDFObjectHandle)>;
    // The first two edits differ in depth: here the tree sits inside a direct dictionary of the
    // catalog, in the next it is itself the value of a catalog entry.
    const Edit catalogHoldingTheTree = [](QPDF& pdf, QPDFObjectHandle tree, QPDFObjectHandle) {
        QPDFObjectHandle extra = QPDFObjectHandle::newDictionary();
        extra.replaceKey("/yes", tree);
        pdf.getRoot().replaceKey("/Extra", extra);
    };
    const Edit catalogNamingTheTree = [](QPDF& pdf, QPDFObjectHandle tree, QPDFObjectHandle) {
        pdf.getRoot().replaceKey("/Baum", tree);
    };
    // Here the references sit one step further away, in an indirect object of its own that has to
    // be copied while what it points at must not be.
    const Edit objectHoldingTreeAndPage = [](QPDF& pdf, QPDFObjectHandle tree, QPDFObjectHandle page) {
        QPDFObjectHandle held = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        held.replaceKey("/tree", tree);
        held.replaceKey("/page", page);
        pdf.getRoot().replaceKey("/Verweis", held);
    };
    const Edit resourcesHoldingTheTree = [](QPDF&, QPDFObjectHandle tree, QPDFObjectHandle page) {
        QPDFObjectHandle properties = QPDFObjectHandle::newDictionary();
        properties.replaceKey("/Baum", tree);
        page.getKey("/Resources").replaceKey("/Properties", properties);
    };
    const Edit annotationHoldingTheTree = [](QPDF& pdf, QPDFObjectHandle tree, QPDFObjectHandle page) {
        QPDFObjectHandle note = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (Notiz) >>"));
        note.replaceKey("/P", page);
        note.replaceKey("/Extra", tree);
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({note}));
    };
    // Lists objects that are no annotations at all. It sets the page's whole /Annots array, as the
    // edit before it does, so the two cannot be combined.
    const Edit annotationsListingTreeAndPage = [](QPDF&, QPDFObjectHandle tree, QPDFObjectHandle page) {
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({tree, page}));
    };
    const std::vector<std::pair<const char*, Edit>> cases{
        {"a catalog entry holding the page tree", catalogHoldingTheTree},
        {"a catalog entry naming the page tree", catalogNamingTheTree},
        {"an object of the catalog holding the tree and the page", objectHoldingTreeAndPage},
        {"page resources holding the page tree", resourcesHoldingTheTree},
        {"an annotation holding the page tree", annotationHoldingTheTree},
        {"annotations listing the page tree and the page", annotationsListingTreeAndPage},
        {"all of them",
         [&](QPDF& pdf, QPDFObjectHandle tree, QPDFObjectHandle page) {
             // Applies five of the six edits in turn; the one that lists tree and page as
             // annotations is left out, as it would replace the note's array.
             for (const Edit* edit :
                  {&resourcesHoldingTheTree, &annotationHoldingTheTree, &catalogHoldingTheTree,
                   &catalogNamingTheTree, &objectHoldingTreeAndPage})
                 (*edit)(pdf, tree, page);
         }},
    };
    test::TempDir dir;
    FakeRecognizer fake;
    fake.lines.push_back({"Erkannt", QRectF(0.1, 0.5, 0.5, 0.1), 1.0f});
    for (const auto& [what, edit] : cases) {
        SCOPED_TRACE(what);
        const SearchablePDFResult result =
            run(dir.write("baum.pdf", referringToThePageTree(edit)), fake.function());
        EXPECT_EQ(result.pageCount, 1);
        EXPECT_NE(result.text.indexOf("Erkannt"), -1) << result.text.toStdString();
        auto written = parsed(result.data);
        int trees = 0, pages = 0;
        // Goes through the objects of the new file and not only those reachable as pages, so a
        // second tree or page left over as a copy is counted too. The comparisons yield 0 or 1 and
        // are simply added up.
        for (QPDFObjectHandle object : written->getAllObjects()) {
            trees += object.isDictionaryOfType("/Pages");
            pages += object.isDictionaryOfType("/Page");
        }
        EXPECT_EQ(trees, 1);
        EXPECT_EQ(pages, 1);
        // What refers to the page tree or the page still does.
        QPDFObjectHandle held = written->getRoot().getKey("/Verweis");
        // Only the edit that adds this object, alone or among the five, leaves an entry here; in
        // the other cases the key is absent and there is nothing to compare.
        if (held.isDictionary()) {
            EXPECT_EQ(held.getKey("/tree").getObjGen(), written->getRoot().getKey("/Pages").getObjGen());
            EXPECT_EQ(held.getKey("/page").getObjGen(),
                      QPDFPageDocumentHelper(*written).getAllPages()[0].getObjectHandle().getObjGen());
        }
        // Writing the file once more with its streams decoded makes qpdf follow the references; an
        // object it cannot write ends in an exception, which fails the test.
        QPDFWriter check(*written);
        check.setOutputMemory();
        check.setDecodeLevel(qpdf_dl_all);
        check.write();
    }
}
