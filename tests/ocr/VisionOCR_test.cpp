/*
 * Checks the steps that turn a page image into text: choosing languages, reading lines with their
 * boxes and words, ordering the lines from the top down, and joining them into one page text with
 * a mean confidence. The tests of choosing, ordering and joining use hand-made lines and need no
 * recognition data, while those that read German from drawn pages first require it. Boxes are
 * fractions of the page with the origin at the lower left, so a larger y lies higher up. Tests
 * that point TESSDATA_PREFIX elsewhere must put it back, because the whole process shares it.
 */
#include "ocr/VisionOCR.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <random>
#include <thread>

#include "GermanData.h"
#include "ocr/OCRError.h"
#include "support/PDFFixtures.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

// Here `top` is the upper edge measured from the page's bottom, so the rectangle starts at top -
// height: top 0.8 and height 0.01 give y 0.79, and y + height leads back to 0.8.
OCRTextLine line(const char* text, double left, double top, double height = 0.01) {
    return {QString::fromUtf8(text), QRectF(left, top - height, 0.2, height), 1.0f};
}

QStringList texts(const std::vector<OCRTextLine>& lines) {
    QStringList out;
    for (const OCRTextLine& l : lines) out << l.text;
    return out;
}

}  // namespace

TEST(VisionOCR, ChoosesTheRequestedSupportedLanguagesElseGermanAndEnglishInSupportedOrder) {
    struct Case {
        QStringList requested, supported, expected;
    };
    // In the second case nothing requested is supported, so German and English come out in the
    // supported list's order and French is dropped. Duplicates in the request are kept, and an
    // empty supported list gives an empty result even though the fallback exists.
    const std::vector<Case> cases{
        {{"de-DE", "fr-FR"}, {"en-US", "de-DE"}, {"de-DE"}},
        {{"it-IT"}, {"en-US", "fr-FR", "de-DE"}, {"en-US", "de-DE"}},
        {{"de-DE", "en-US"}, {"de-DE", "en-US"}, {"de-DE", "en-US"}},
        {{"en-US", "en-US"}, {"de-DE", "en-US"}, {"en-US", "en-US"}},
        {{"de-de"}, {"de-DE"}, {"de-DE"}},  // compared case-sensitively, so it falls back
        {{"de-DE"}, {}, {}},
        {{"fr-FR"}, {"fr-FR"}, {"fr-FR"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisionOCR::chooseLanguages(c.requested, c.supported), c.expected)
            << c.requested.join(',').toStdString();
}

TEST(VisionOCR, SupportedLanguagesComeFromTheInstalledData) {
    test::TempDir dir;
    // The contents are only "x", so the answer must come from the file names. The osd and fra
    // files are there to be left out, and German is expected first although the English file is
    // written first.
    for (const char* name : {"eng.traineddata", "osd.traineddata", "deu.traineddata", "fra.traineddata"})
        dir.write(name, "x");
    // A null array means the variable was not set at all, which differs from being set to nothing.
    // The restore below therefore unsets it in that case instead of writing an empty value.
    const QByteArray saved = qgetenv("TESSDATA_PREFIX");
    qputenv("TESSDATA_PREFIX", dir.path().toUtf8());
    const QStringList supported = VisionOCR::supportedLanguages();
    if (saved.isNull())
        qunsetenv("TESSDATA_PREFIX");
    else
        qputenv("TESSDATA_PREFIX", saved);
    EXPECT_EQ(supported, QStringList({"de-DE", "en-US"}));
}

TEST(VisionOCR, ReadingOrderGroupsTopsWithinToleranceAndOrdersThemLeftToRight) {
    struct Case {
        const char* name;
        std::vector<OCRTextLine> lines;
        QStringList expected;
    };
    // Tops of 0.800 and 0.795 count as one visual line, 0.800 and 0.780 as two. The tolerance case
    // passes its own heights so that both boxes start at y 0: the tops are then exactly 0.012 and
    // 0, and no rounding blurs the limit. In the last case a and b share a line, with a further
    // left; c, at 0.820, is 0.010 from b and goes before it, then 0.020 above a and goes before
    // that too.
    const std::vector<Case> cases{
        {"one visual line", {line("right", 0.5, 0.800), line("left", 0.1, 0.795)}, {"left", "right"}},
        {"two visual lines", {line("low", 0.1, 0.780), line("high", 0.5, 0.800)}, {"high", "low"}},
        {"exactly the tolerance",
         {line("right", 0.5, 0.012, 0.012), line("left", 0.1, 0.0, 0.0)},
         {"left", "right"}},
        {"equal keys keep their order",
         {line("first", 0.1, 0.5), line("second", 0.1, 0.5)},
         {"first", "second"}},
        // Not transitive: c goes before b (same line, further left) and then before a (higher).
        {"the insertion procedure",
         {line("a", 0.1, 0.800), line("b", 0.5, 0.810), line("c", 0.3, 0.820)},
         {"c", "a", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<OCRTextLine> lines = c.lines;
        VisionOCR::sortIntoReadingOrder(lines);
        EXPECT_EQ(texts(lines), c.expected) << c.name;
    }
}

TEST(VisionOCR, ReadingOrderOfManyLinesIsAStableSortTopDown) {
    std::vector<OCRTextLine> lines;
    QStringList expected;
    for (int i = 0; i < 150; ++i) {
        // The integer division gives the row, so each row lies 0.018 below the one before, more
        // than the 0.012 that still counts as one line. Row 0 has its top at 0.99 and row 49 at
        // 0.108. All lines share the same left edge, so within a row only the original order can
        // decide.
        const double top = 0.99 - 0.006 * (i / 3) * 3;  // rows of three lines with equal tops
        const QString name = QString::number(i);
        lines.push_back({name, QRectF(0.1, top - 0.01, 0.2, 0.01), 1.0f});
        expected << name;
    }
    // A constant seed makes the generator yield the same numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    std::vector<OCRTextLine> shuffled = lines;
    // Shuffle whole rows only, so that equal keys keep their relative order.
    std::vector<int> rows(50);
    for (int r = 0; r < 50; ++r) rows[size_t(r)] = r;
    std::shuffle(rows.begin(), rows.end(), random);
    shuffled.clear();
    for (int r : rows)
        for (int k = 0; k < 3; ++k) shuffled.push_back(lines[size_t(r * 3 + k)]);
    VisionOCR::sortIntoReadingOrder(shuffled);
    EXPECT_EQ(texts(shuffled), expected);
}

TEST(VisionOCR, PageTextJoinsLinesAndAveragesConfidence) {
    OCRTextLine a = line("Erste", 0.1, 0.9), b = line("Zweite", 0.1, 0.5);
    a.confidence = 0.5f;
    b.confidence = 1.0f;
    const OCRPageText page = VisionOCR::pageText({a, b});
    EXPECT_EQ(page.text, "Erste\nZweite");
    EXPECT_DOUBLE_EQ(page.confidence, 0.75);
    // With no lines there is nothing to divide by, and the confidence must be 0 rather than the
    // result of 0 / 0.
    const OCRPageText empty = VisionOCR::pageText({});
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.confidence, 0.0);
}

TEST(VisionOCR, ErrorTextNamesTheRecognisersDescription) {
    const VisionOCRError error = VisionOCRError::requestFailed("Kein Speicher.");
    EXPECT_EQ(error.errorDescription(),
              QString::fromUtf8("Die Texterkennung ist fehlgeschlagen: Kein Speicher."));
    EXPECT_EQ(error.kind(), VisionOCRError::Kind::requestFailed);
}

TEST(VisionOCR, MissingRecognitionDataIsARequestFailure) {
    test::TempDir dir;
    const QByteArray saved = qgetenv("TESSDATA_PREFIX");
    qputenv("TESSDATA_PREFIX", dir.path().toUtf8());
    QImage image(200, 100, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    // The outcome is only noted here, so that the environment is put back before it is judged.
    bool failed = false;
    try {
        VisionOCR::recognize(image, {"de-DE"});
    } catch (const VisionOCRError& error) {
        failed =
            error.errorDescription().startsWith(QString::fromUtf8("Die Texterkennung ist fehlgeschlagen: "));
    }
    if (saved.isNull())
        qunsetenv("TESSDATA_PREFIX");
    else
        qputenv("TESSDATA_PREFIX", saved);
    EXPECT_TRUE(failed);
}

TEST(VisionOCR, RecognisesGermanTextWithBoxesFromTheLowerLeft) {
    REQUIRE_GERMAN_DATA();
    test::ScanPage page;
    page.size = QSizeF(400, 160);
    page.lines = QStringList{QString::fromUtf8("Müller Straße 12"), QString::fromUtf8("Größe und Übermaß")};
    QImage image = drawScan(page);
    // QImage keeps its resolution in dots per metre: 300 dpi / 0.0254 m per inch is about 11811.
    image.setDotsPerMeterX(int(300 / 0.0254));
    image.setDotsPerMeterY(int(300 / 0.0254));
    const OCRPageText result = VisionOCR::recognize(image, {"de-DE", "en-US"});
    // This has to stop the test on a wrong count, since the lines are accessed by index below.
    ASSERT_EQ(result.lines.size(), 2u) << result.text.toStdString();
    EXPECT_EQ(result.lines[0].text, QString::fromUtf8("Müller Straße 12"));
    EXPECT_EQ(result.lines[1].text, QString::fromUtf8("Größe und Übermaß"));
    EXPECT_EQ(result.text, result.lines[0].text + "\n" + result.lines[1].text);
    for (const OCRTextLine& l : result.lines) {
        EXPECT_GT(l.confidence, 0.5f);
        EXPECT_LE(l.confidence, 1.0f);
        EXPECT_GE(l.box.x(), 0.0);
        EXPECT_LE(l.box.x() + l.box.width(), 1.0);
    }
    // The first line is drawn near the top: with the origin at the lower left its box is high up.
    const QRectF first = result.lines[0].box;
    // With the origin at the lower left, y() is the box's lower edge. The expected left edge is 20
    // of 400 points, or 0.05, and the expected height 20 of 160, or 0.125.
    EXPECT_GT(first.y(), 0.6);
    EXPECT_LT(first.y(), 0.85);
    EXPECT_NEAR(first.x(), 20.0 / 400, 0.02);
    EXPECT_NEAR(first.height(), 20.0 / 160, 0.05);
    EXPECT_GT(result.lines[0].box.y(), result.lines[1].box.y());
}

// Each line's words, read apart from its text, spell that text word for word, from left to right, and lie
// inside the line's box.
TEST(VisionOCR, EachLinesWordsSpellItsTextFromLeftToRightInsideItsBox) {
    REQUIRE_GERMAN_DATA();
    test::ScanPage page;
    page.size = QSizeF(500, 220);
    page.lines = QStringList{QString::fromUtf8("Rechnung Nr. 4711 vom 3. März 2024"),
                             QString::fromUtf8("Betrag: 129,50 Euro, fällig sofort"), QStringLiteral("Seite 2")};
    QImage image = drawScan(page);
    image.setDotsPerMeterX(int(300 / 0.0254));
    image.setDotsPerMeterY(int(300 / 0.0254));
    const OCRPageText result = VisionOCR::recognize(image, {"de-DE", "en-US"});
    ASSERT_EQ(result.lines.size(), 3u) << result.text.toStdString();
    for (size_t i = 0; i < result.lines.size(); ++i) {
        const OCRTextLine& l = result.lines[i];
        EXPECT_EQ(l.text, page.lines[qsizetype(i)]);
        QStringList words;
        // Holds the end of the word before, starting at the page's left edge. A word may begin no
        // earlier than that, apart from a slack of 1e-6 for rounding; the same slack applies to
        // the line's box below.
        double right = 0;
        for (const OCRTextWord& word : l.words) {
            words << word.text;
            EXPECT_GE(word.box.left(), right - 1e-6) << word.text.toStdString();
            right = word.box.right();
            EXPECT_TRUE(l.box.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(word.box)) << word.text.toStdString();
        }
        // Joining with single blanks must give the text exactly, so a word that is missing,
        // doubled or split shows up here.
        EXPECT_EQ(words.join(u' '), l.text);
    }
}

// A stop asked while the recogniser reads the page's words ends the page there, with OCRError::cancelled;
// the thread's engine then reads the next page as ever.
TEST(VisionOCR, AStopEndsThePageWhileItsWordsAreRead) {
    REQUIRE_GERMAN_DATA();
    test::ScanPage page;
    page.size = QSizeF(400, 600);
    for (int i = 0; i < 20; ++i) page.lines << QString::fromUtf8("Zählerstand %1 Kubikmeter am Ende").arg(i);
    QImage image = drawScan(page);
    image.setDotsPerMeterX(int(300 / 0.0254));
    image.setDotsPerMeterY(int(300 / 0.0254));
    // Asked once before and once after the page is straightened, then by the recogniser.
    int asked = 0;
    bool cancelled = false;
    try {
        // The first two questions are answered with no and the third with yes, so the stop falls
        // inside the recogniser. If recognize() came to ask more or less often before that point,
        // the 2 here and the 3 below would have to change with it.
        VisionOCR::recognize(image, {"de-DE"}, [&] { return ++asked > 2; });
    } catch (const OCRError& error) {
        cancelled = error.kind() == OCRError::Kind::cancelled;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_GE(asked, 3) << "the recogniser asked";

    test::ScanPage next;
    next.lines = QStringList{QString::fromUtf8("Müller Straße 12")};
    QImage nextImage = drawScan(next);
    nextImage.setDotsPerMeterX(int(300 / 0.0254));
    nextImage.setDotsPerMeterY(int(300 / 0.0254));
    EXPECT_EQ(VisionOCR::recognize(nextImage, {"de-DE"}, [] { return false; }).text,
              QString::fromUtf8("Müller Straße 12"));
}

TEST(VisionOCR, BlankImageGivesNoLinesAndUnsupportedLanguagesFallBack) {
    REQUIRE_GERMAN_DATA();
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    // French is not among the languages reported even where its data is installed, so this request
    // takes the fallback and must not end in an error.
    const OCRPageText result = VisionOCR::recognize(image, {"fr-FR"});
    EXPECT_TRUE(result.lines.empty());
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.confidence, 0.0);
}

namespace {

// What the program's log received meanwhile, by category, and what went onto the standard error.
class Captured {
public:
    Captured() {
        // Text still buffered belongs to the old standard error and has to leave before the
        // descriptor is redirected. The duplicate keeps the old target reachable for restore(),
        // and `file` can be closed after dup2 because descriptor 2 then holds the file open.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int file = open(QFile::encodeName(dir_.file("stderr")).constData(), O_WRONLY | O_CREAT, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
        logged().clear();
        // Qt takes a plain function pointer here, so the lambda can capture nothing and reaches
        // the list through the static logged(). The list is thus shared by all instances and is
        // cleared at the start of each capture.
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                logged() << QString::fromUtf8(context.category) + ": " + text;
            });
        QLoggingCategory::setFilterRules(QStringLiteral("tessora.ocr.info=true"));
    }
    ~Captured() { restore(); }

    // Ends the capture.
    void restore() {
        // A second call does nothing, so a test can end the capture early and the destructor can
        // still call this.
        if (saved_ < 0) return;
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous_);
        // Flushing before the descriptor is switched back sends what is still buffered into the
        // capture file, not to the real standard error.
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    QByteArray standardError() const {
        QFile file(dir_.file("stderr"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList& logged() {
        static QStringList lines;
        return lines;
    }

private:
    test::TempDir dir_;
    // The descriptor of the real standard error during a capture; -1 means there is nothing to put
    // back.
    int saved_ = -1;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace

// The recogniser's libraries say what they have to say into the program's log, in its category for them,
// never onto the standard error: Leptonica that a page lies further askew than it looks for, Tesseract why
// its data cannot be loaded.
TEST(VisionOCR, TheRecognisersLibrariesWriteIntoTheLogNotOntoStandardError) {
    REQUIRE_GERMAN_DATA();
    QImage askew(1200, 900, QImage::Format_Grayscale8);
    askew.fill(Qt::white);
    {
        // The inner block ends the painter before the image is handed to the recogniser.
        QPainter painter(&askew);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(30);
        painter.setFont(font);
        // Moving the origin to the middle of the 1200 x 900 image first makes the rotation turn
        // about that point. The lines are then placed relative to it, with baselines from -300 to
        // 150.
        painter.translate(600, 450);
        painter.rotate(15);
        for (int i = 0; i < 10; ++i)
            painter.drawText(QPointF(-450, -300 + 50 * i),
                             QStringLiteral("Eine Zeile Text, weit schief gelegt"));
    }
    test::TempDir data;
    // The name alone makes German count as supported, so it is chosen, and the failure comes only
    // when the engine tries to load the contents.
    data.write("deu.traineddata", "kein Modell");
    Captured captured;
    VisionOCR::recognize(askew, {"de-DE"});
    // Engines are kept per thread: a thread of its own starts one with data that cannot be loaded.
    const QByteArray saved = qgetenv("TESSDATA_PREFIX");
    qputenv("TESSDATA_PREFIX", data.path().toUtf8());
    // The thread is joined at once, so the variable still points to the unusable data while the
    // engine starts, and its messages are in the log before the capture ends.
    std::thread([&] { EXPECT_THROW(VisionOCR::recognize(askew, {"de-DE"}), VisionOCRError); }).join();
    if (saved.isNull())
        qunsetenv("TESSDATA_PREFIX");
    else
        qputenv("TESSDATA_PREFIX", saved);
    // Ending the capture here flushes the standard error into the file, so the check below sees
    // all of it; the logged lines outlive this call because they are static.
    captured.restore();
    EXPECT_EQ(captured.standardError().toStdString(), "");
    const QStringList& logged = Captured::logged();
    // The handler writes category, colon and text, so this prefix checks both the category and the
    // library named at the start of the message.
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const QString& line) {
        return line.startsWith("tessora.ocr: Leptonica: ");
    })) << logged.join('\n').toStdString();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const QString& line) {
        return line.startsWith("tessora.ocr: Tesseract: ");
    })) << logged.join('\n').toStdString();
}
