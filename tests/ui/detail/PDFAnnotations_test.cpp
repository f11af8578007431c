/*
 * Checks that adding highlights and notes to a PDF either puts a complete new file in place or
 * leaves the old bytes as they were. The tests write a PDF into a temporary folder, call
 * addHighlights or addNote on its path and judge the outcome from the disk: refused calls by
 * comparing bytes, accepted ones by reading the annotations back. Rectangles go in with y growing
 * upwards and come back from poppler with y growing downwards, so expected values are converted in
 * between. The folder is also searched for hidden files, because the writer's unfinished file is a
 * hidden one beside the target.
 */
#include "ui/detail/PDFAnnotations.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cmath>

#include "AnnotationReadBack.h"
#include "support/PDFChecks.h"
#include "support/PDFFixtures.h"
#include "support/TempDir.h"

namespace tessora {
namespace {

using Poppler::Annotation;

// A file that cannot be opened yields an empty array, the same as an empty file, so two failed
// reads would compare equal.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What `qpdf --check` says of the file: true when it finds neither errors nor warnings.
bool passesCheck(const QString& path) { return test::qpdfCheck(path).first == 0; }

// Needs QDir::Hidden, since dot files are otherwise left out of the listing even when the name
// pattern matches; QDir::Files keeps "." and ".." from being counted.
QStringList hiddenEntries(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Hidden | QDir::Files);
}

// Compares the four edges instead of using ==, because coordinates pass through decimal text in
// the PDF and poppler's own scaling before they return.
void expectNear(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.left(), expected.left(), 0.01);
    EXPECT_NEAR(actual.top(), expected.top(), 0.01);
    EXPECT_NEAR(actual.right(), expected.right(), 0.01);
    EXPECT_NEAR(actual.bottom(), expected.bottom(), 0.01);
}

// A rectangle in the own space of a 200 × 200 page at the origin, as poppler shows it.
QRectF shown(const QRectF& own) { return QRectF(own.left(), 200 - own.bottom(), own.width(), own.height()); }

class PDFAnnotationsTest : public ::testing::Test {
protected:
    // The hook is set through a free function and so does not end with the fixture; clearing it
    // keeps one test's hook out of the next test's writes.
    void TearDown() override { PDFAnnotations::detail::setBeforeReplace({}); }

    test::TempDir dir;
};

struct Unusable {
    const char* name;
    QList<PDFAnnotations::Highlight> highlights;
};

// The document has two pages, so index 2 is the first one past the end. In the case with several
// unusable entries, as in the others, the call must report failure and not write an unchanged
// copy.
TEST_F(PDFAnnotationsTest, HighlightsWithNothingUsableLeaveTheFileByteForByte) {
    const QString path = dir.write("doc.pdf", test::textPDF({"Erste Seite", "Zweite Seite"}));
    const QByteArray before = bytesOf(path);
    const QRectF good(20, 140, 60, 15);
    const double nan = std::nan("");
    const std::vector<Unusable> cases{
        {"empty list", {}},
        {"null rectangle", {{0, QRectF()}}},
        {"zero width or height", {{0, QRectF(20, 140, 0, 15)}, {1, QRectF(20, 140, 60, 0)}}},
        {"not finite", {{0, QRectF(nan, 140, 60, 15)}}},
        {"pages outside", {{2, good}, {-1, good}, {99, good}}},
    };
    for (const Unusable& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PDFAnnotations::addHighlights(path, c.highlights));
        EXPECT_EQ(bytesOf(path), before);
    }
    // Checked once after all cases: a temporary file left by any one of them would still be here.
    EXPECT_TRUE(hiddenEntries(dir.path()).isEmpty());
}

TEST_F(PDFAnnotationsTest, FilesThatAreNoPDFAreLeftAlone) {
    const QString text = dir.write("text.pdf", "Nur ein Text, kein PDF.\n");
    // Nine bytes leave the start of a PDF without any page or cross-reference table, so a check of
    // the file's beginning alone would not be enough to refuse it.
    const QString truncated = dir.write("cut.pdf", test::textPDF({"Erste Seite"}).left(9));
    for (const QString& path : {text, truncated}) {
        const QByteArray before = bytesOf(path);
        EXPECT_FALSE(PDFAnnotations::addHighlights(path, {{0, QRectF(20, 140, 60, 15)}}));
        EXPECT_FALSE(PDFAnnotations::addNote(path, 0, "Notiz"));
        EXPECT_EQ(bytesOf(path), before);
    }
    // A missing target must fail without being created.
    EXPECT_FALSE(PDFAnnotations::addNote(dir.file("missing.pdf"), 0, "Notiz"));
    EXPECT_FALSE(QFile::exists(dir.file("missing.pdf")));
}

TEST_F(PDFAnnotationsTest, MixedHighlightsAddTheUsableOnesInOneWrite) {
    const QString path = dir.write("doc.pdf", test::textPDF({"Erste Seite", "Zweite Seite"}));
    const QRectF first(20, 140, 60, 15), second(100, 40, 50, 30);
    // The inode is kept for comparison: a file renamed over the path brings its own inode, while
    // rewriting in place would keep the old one.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    // Of the five entries only the second-to-last and the first are usable; the empty rectangle
    // and pages 7 and -2 are skipped without failing the call.
    ASSERT_TRUE(PDFAnnotations::addHighlights(
        path, {{0, first}, {0, QRectF(10, 10, 0, 0)}, {7, second}, {1, second}, {-2, first}}));

    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by rename, not rewritten in place";
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_TRUE(hiddenEntries(dir.path()).isEmpty());
    EXPECT_TRUE(passesCheck(path));

    // With the page 200 high, the first rectangle spans y 140 to 155 in its own space and is shown
    // from 45 to 60; the second spans 40 to 70 and is shown from 130 to 160.
    for (const auto& [page, own] : {std::pair{0, first}, std::pair{1, second}}) {
        SCOPED_TRACE(page);
        const std::vector<test::ReadAnnotation> read = test::annotationsOf(path, page);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].type, Annotation::AHighlight);
        const QRectF expected = shown(own);
        expectNear(read[0].boundary, expected);
        // Poppler hands the corners back clockwise from the upper left.
        const QList<QPointF> corners{expected.topLeft(), expected.topRight(), expected.bottomRight(),
                                     expected.bottomLeft()};
        ASSERT_EQ(read[0].quadPoints.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(read[0].quadPoints[i].x(), corners[i].x(), 0.01);
            EXPECT_NEAR(read[0].quadPoints[i].y(), corners[i].y(), 0.01);
        }
        EXPECT_NEAR(read[0].opacity, 0.35, 0.001);
        EXPECT_EQ(read[0].colour.red(), 255);
        EXPECT_EQ(read[0].colour.blue(), 0);
    }

    // Its own appearance draws it: yellow multiplied onto the white page.
    const auto document = PDFText::open(path);
    // At 72 dpi one pixel is one point, so the shown rectangle's centre serves directly as a pixel
    // position. Blue is 0 in the highlight colour and its opacity is 0.35, which leaves 0.65 × 255
    // ≈ 166 of the white page's blue.
    const QImage image = document->page(0)->renderToImage(72, 72);
    const QColor mark = image.pixelColor(shown(first).center().toPoint());
    EXPECT_EQ(mark.red(), 255);
    EXPECT_NEAR(mark.green(), 237, 4);
    EXPECT_NEAR(mark.blue(), 166, 4);
}

// A highlight and a note keep the rest of the file as it was written: a file that claims PDF/A-1 keeps the
// layout that asks for.
TEST_F(PDFAnnotationsTest, AFileClaimingPDFAKeepsItsLayout) {
    const QString path = dir.write("archiv.pdf", test::claimingPDFA1b(test::textPDF({"Erste Seite"})));
    // Establishes that the fixture starts without layout faults; otherwise the same check after
    // writing would say nothing about the writer.
    ASSERT_EQ(test::pdfA1LayoutFaults(bytesOf(path)), QStringList());
    ASSERT_TRUE(PDFAnnotations::addHighlights(path, {{0, QRectF(20, 140, 60, 15)}}));
    ASSERT_TRUE(PDFAnnotations::addNote(path, 0, "Notiz"));
    EXPECT_EQ(test::pdfA1LayoutFaults(bytesOf(path)), QStringList());
    // Searches the raw bytes, so the claim must still be there as plain, uncompressed text.
    EXPECT_TRUE(bytesOf(path).contains("pdfaid:part"));
    EXPECT_TRUE(passesCheck(path));
}

// Writing a signed document anew would invalidate its signature: it stays byte for byte as it was, and
// the outcome says why. A signature field that holds no signature yet does not keep a file from writing.
TEST_F(PDFAnnotationsTest, ASignedPDFIsLeftByteForByte) {
    const QByteArray text = test::textPDF({"Erste Seite", "Zweite Seite"});
    for (const test::SignedVersion& c : test::signedVersions(text)) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("signiert.pdf", c.pdf);
        const PDFAnnotations::Outcome highlighted =
            PDFAnnotations::addHighlights(path, {{0, QRectF(20, 140, 60, 15)}});
        EXPECT_FALSE(highlighted);
        // The outcome converts to false for any failure; this flag is what tells a signed file
        // from an unreadable one or a bad page.
        EXPECT_TRUE(highlighted.signedPDF);
        const PDFAnnotations::Outcome noted = PDFAnnotations::addNote(path, 1, "Notiz");
        EXPECT_FALSE(noted);
        EXPECT_TRUE(noted.signedPDF);
        EXPECT_EQ(bytesOf(path), c.pdf);
        EXPECT_TRUE(hiddenEntries(dir.path()).isEmpty());
    }

    const QString awaitingSignature = dir.write("unterschriftsfeld.pdf", test::signedPDF(text, false, 0));
    EXPECT_TRUE(PDFAnnotations::addHighlights(awaitingSignature, {{0, QRectF(20, 140, 60, 15)}}));
    EXPECT_TRUE(PDFAnnotations::addNote(awaitingSignature, 1, "Notiz"));
    // Just the note is on page 1, as the highlight went to page 0.
    EXPECT_EQ(test::annotationsOf(awaitingSignature, 1).size(), 1u);
}

struct NotePlace {
    const char* name;
    QRectF mediaBox;  // x, y of the lower left corner
};

// Both boxes are 200 × 300, so the note is expected at the same shown place, x 100 and y 150 - 24
// = 126 to 150, although the second box's middle is (200, 350) in its own space. An implementation
// that ignored the box's offset would pass only the first case. The text's outer blanks, line
// break and umlauts must survive as well.
TEST_F(PDFAnnotationsTest, NoteSitsAtTheMiddleOfTheMediaBoxWithItsTextUnchanged) {
    const QString text = QStringLiteral("  Rückruf bei Frau Ölmann  \n ");
    for (const NotePlace& c : {NotePlace{"at the origin", QRectF(0, 0, 200, 300)},
                               NotePlace{"offset box", QRectF(100, 200, 200, 300)}}) {
        SCOPED_TRACE(c.name);
        test::TextPage page;
        page.mediaBox = c.mediaBox;
        page.lines = {"Seite mit Notiz"};
        // In a QRectF holding PDF coordinates, topLeft() is the lower left corner, so the text
        // starts at (20, 150) or (120, 350), inside the respective box.
        page.start = c.mediaBox.topLeft() + QPointF(20, 150);
        const QString path =
            dir.write(QString("%1.pdf").arg(c.name), test::textPagesPDF({test::TextPage{}, page}));
        // Gives the page an annotation beforehand, so that adding the note must extend the
        // existing list and not replace it.
        ASSERT_TRUE(PDFAnnotations::addHighlights(path, {{1, QRectF(page.start, QSizeF(40, 10))}}));

        ASSERT_TRUE(PDFAnnotations::addNote(path, 1, text));

        EXPECT_TRUE(passesCheck(path));
        EXPECT_TRUE(test::annotationsOf(path, 0).empty());
        const std::vector<test::ReadAnnotation> read = test::annotationsOf(path, 1);
        ASSERT_EQ(read.size(), 2u) << "the earlier highlight stays";
        EXPECT_EQ(read[0].type, Annotation::AHighlight);
        EXPECT_EQ(read[1].type, Annotation::AText);
        EXPECT_EQ(read[1].contents, text);
        EXPECT_EQ(read[1].icon, "Note");
        // Its lower left corner at the box's middle: 24 points to the right and upwards from there.
        expectNear(read[1].boundary, QRectF(100, 150 - 24, 24, 24));
    }
}

TEST_F(PDFAnnotationsTest, NoteForAPageThatIsNotThereLeavesTheFile) {
    const QString path = dir.write("doc.pdf", test::textPDF({"Erste Seite", "Zweite Seite"}));
    const QByteArray before = bytesOf(path);
    for (int index : {2, 40, -1}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(PDFAnnotations::addNote(path, index, "Notiz"));
        EXPECT_EQ(bytesOf(path), before);
    }
}

// A forked child does the writing, so that it can be killed at a fixed point without ending the
// test run. The pipe tells the parent when that point is reached, which avoids guessing with a
// delay.
TEST_F(PDFAnnotationsTest, WriterKilledBeforeItsFileIsCompleteLeavesTheOldFile) {
    const QString path = dir.write("doc.pdf", test::textPDF({"Erste Seite", "Zweite Seite"}));
    const QByteArray before = bytesOf(path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The writer: it stops once its new file is written, until it is killed.
        PDFAnnotations::detail::setBeforeReplace([&](const QString&) {
            const char byte = 'x';
            if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
            while (true) ::pause();
        });
        // Returns only if the hook did not hold the writer; the child then leaves through _exit,
        // so it never runs on into the remaining tests.
        PDFAnnotations::addNote(path, 0, "Wird nie gespeichert");
        ::_exit(2);
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    // Waits up to 30 seconds. The parent has closed its own write end, so a child that exits early
    // also ends the wait, by hanging up the pipe.
    ASSERT_EQ(::poll(&wait, 1, 30000), 1) << "the writer never reached the replacement";
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    // Tells those two cases apart: a child that left through _exit was not ended by a signal and
    // fails here.
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(hiddenEntries(dir.path()).size(), 1) << "the killed writer's unfinished file";
    EXPECT_TRUE(test::annotationsOf(path, 0).empty());
    // The next write is not in the way of what the killed one left.
    ASSERT_TRUE(PDFAnnotations::addNote(path, 0, "Gespeichert"));
    ASSERT_EQ(test::annotationsOf(path, 0).size(), 1u);
    EXPECT_EQ(test::annotationsOf(path, 0)[0].contents, "Gespeichert");
}

}  // namespace
}  // namespace tessora
