#include "text/PDFReading.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QTransform>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "platform/PDFText.h"
#include "support/ChildProcesses.h"
#include "support/PDFFixtures.h"
#include "support/ProcessIO.h"
#include "support/ProgramEnding.h"
#include "support/ReaderTimeLimit.h"
#include "support/TempDir.h"
#include "text/PDFDocumentReader.h"
#include "text/PDFVerdicts.h"
#include "text/TextExtractor.h"

using namespace tessora;
using tessora::test::TempDir;

namespace {

// A stand-in for the reader: a shell script that notes each run in `runs`, then does `body`.
QString standIn(const TempDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.write(
        name + ".sh", "#!/bin/sh\necho run >> \"" + dir.file(name + ".runs").toUtf8() + "\"\n" + body + '\n');
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

int runs(const TempDir& dir, const QString& name) {
    QFile file(dir.file(name + ".runs"));
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

}  // namespace

// Whatever stops the reader before it ends by itself, the file comes back without text and without a
// source, as nothing was extracted (keeping what the reader wrote of its attributes), and it is not
// handed to the reader again, neither for its text nor for opening it.
TEST(PDFReading, AReaderThatDoesNotEndGivesNoTextAndIsNotTriedAgain) {
    TempDir dir;
    struct Case {
        const char* name;
        QByteArray body;
        qint64 pageCount;
        std::optional<QString> title;  // written before the reader ended
    };
    const std::vector<Case> cases = {
        {"never-returns", "exec sleep 600", 0, std::nullopt},
        {"hangs-after-attributes", "printf 'source pdf\\npages 7\\ntitle SGFsbG8=\\n'\nexec sleep 600", 7,
         "Hallo"},
        // 128 MB of text in a shell allowed 64 MB: it fails as soon as the limit is reached.
        {"runs-out-of-memory", "x=x; i=0; while [ $i -lt 27 ]; do x=$x$x; i=$((i+1)); done", 0, std::nullopt},
        {"crashes", "printf 'source pdf\\npages 2\\ntitle SGFsbG8=\\ntext\\nHal'\nkill -SEGV $$", 2, "Hallo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.write(QString::fromLatin1(c.name) + ".pdf", test::textPDF({c.name}));
        PDFReading::Limits limits;
        limits.time = std::chrono::seconds(c.body.startsWith("x=") ? 600 : 1);
        limits.addressSpaceBytes = 64 * 1024 * 1024;
        limits.program = standIn(dir, c.name, c.body);

        const ExtractedText extracted = PDFReading::read(pdf, 1000, limits);
        EXPECT_TRUE(extracted.text.isEmpty());
        EXPECT_EQ(extracted.pageCount, c.pageCount);
        EXPECT_EQ(extracted.source, std::nullopt);
        EXPECT_EQ(extracted.title, c.title);

        EXPECT_FALSE(PDFReading::read(pdf, 1000, limits).source.has_value());
        EXPECT_FALSE(PDFReading::opensWithinLimits(pdf, limits));
        EXPECT_EQ(runs(dir, c.name), 1);
    }
}

// The file whose form-field tree poppler walks without end is read next to a normal one: it comes
// back without text, the next file with all of it, and neither the viewer nor the OCR may open it.
TEST(PDFReading, AFilePopplerDoesNotGetThroughIsReadWithinTheLimits) {
    TempDir dir;
    const QString endless = dir.write("formular.pdf", test::duplicateKidsPDF());
    const QString normal = dir.write("brief.pdf", test::textPDF({"Sehr geehrte Damen"}));
    const test::ReaderTimeLimit shortTime;

    const ExtractedText endlessText = TextExtractor::extract(endless);
    const ExtractedText normalText = TextExtractor::extract(normal);
    EXPECT_TRUE(endlessText.text.isEmpty());
    EXPECT_EQ(normalText.text.trimmed(), "Sehr geehrte Damen");
    EXPECT_EQ(normalText.pageCount, 1);
    EXPECT_FALSE(PDFReading::opensWithinLimits(endless));
    EXPECT_TRUE(PDFReading::opensWithinLimits(normal));
}

// The files read while a session lives share one reader, started with the first of them; a file
// that runs it out of time ends within the limit, and the next file gets a new reader and all its text.
TEST(PDFReading, ASessionKeepsOneReaderAndStartsAnotherAfterALimit) {
    TempDir dir;
    PDFReading::Limits limits;
    limits.time = std::chrono::seconds(2);
    limits.program = standIn(dir, "reader", "exec '" TESSORA_PDF_READER_BUILD_PATH "' \"$@\"");
    // Of its own content, so that no other test's verdict on the form answers for it.
    const QString endless = dir.write("formular.pdf", test::duplicateKidsPDF() + "% Sitzung\n");
    QStringList letters;
    for (const char* text : {"Erster Brief", "Zweiter Brief", "Dritter Brief"})
        letters << dir.write(QString::fromLatin1(text).replace(' ', '-') + ".pdf", test::textPDF({text}));

    const PDFReading::ReaderSession session;
    EXPECT_EQ(PDFReading::read(letters[0], 1000, limits).text.trimmed(), "Erster Brief");
    const ExtractedText second = PDFReading::read(letters[1], 1000, limits);
    EXPECT_EQ(second.text.trimmed(), "Zweiter Brief");
    EXPECT_EQ(second.pageCount, 1);
    EXPECT_EQ(runs(dir, "reader"), 1);

    EXPECT_TRUE(PDFReading::read(endless, 1000, limits).text.isEmpty());
    EXPECT_EQ(PDFReading::read(letters[2], 1000, limits).text.trimmed(), "Dritter Brief");
    EXPECT_EQ(runs(dir, "reader"), 2);
    EXPECT_FALSE(PDFReading::opensWithinLimits(endless, limits));
}

// However long a session's reader has read before, the next file has the whole CPU time of its limit: a
// reader that has used more than that over its life still reads the next file, without a second reader.
TEST(PDFReading, AKeptReaderHasTheWholeCPUTimeForEachFile) {
    TempDir dir;
    // A reader that takes 0.4 s of CPU time for each answer: nine of them take more than the 3 s of CPU
    // time that go with a time limit of 2 s, and each far less than 2 s.
    const QString answering = dir.write("busy.pl",
                                        "$| = 1;\n"
                                        "while (<STDIN>) {\n"
                                        "    my $start = (times)[0] + (times)[1];\n"
                                        "    1 while (times)[0] + (times)[1] - $start < 0.4;\n"
                                        "    print \"source pdf\\npages 1\\ntext 5\\nHalloend\\n\";\n"
                                        "}\n");
    PDFReading::Limits limits;
    limits.time = std::chrono::seconds(2);
    limits.program = standIn(dir, "busy", "exec perl '" + answering.toUtf8() + "'");
    const QString pdf = dir.write("brief.pdf", test::textPDF({"Hallo"}));

    const PDFReading::ReaderSession session;
    for (int file = 0; file < 9; ++file) {
        PDFReading::Outcome outcome = PDFReading::Outcome::notStarted;
        EXPECT_EQ(PDFReading::read(pdf, 1000, limits, &outcome).text, "Hallo") << file;
        EXPECT_EQ(outcome, PDFReading::Outcome::read) << file;
    }
    EXPECT_EQ(runs(dir, "busy"), 1);
}

// A reader that cannot be started says nothing about the file: nothing is remembered, and the next read
// with a reader that starts gives the whole text.
TEST(PDFReading, AReaderThatCannotStartLeavesNothingBehind) {
    TempDir dir;
    const QString pdf = dir.write("brief.pdf", test::textPDF({"Guten Tag"}));
    PDFReading::Limits missing;
    missing.program = dir.file("no-such-reader");

    PDFReading::Outcome outcome = PDFReading::Outcome::read;
    EXPECT_TRUE(PDFReading::read(pdf, 1000, missing, &outcome).text.isEmpty());
    EXPECT_EQ(outcome, PDFReading::Outcome::notStarted);
    EXPECT_EQ(PDFReading::checkOpening(pdf, missing), PDFReading::Outcome::notStarted);

    EXPECT_EQ(PDFReading::read(pdf, 1000).text.trimmed(), "Guten Tag");
    EXPECT_TRUE(PDFReading::opensWithinLimits(pdf));
}

// What the reader failed on is known by its content: a copy elsewhere is not handed to a reader again,
// while the file written anew at the same place, with the same size and time, is read.
TEST(PDFReading, AVerdictFollowsTheContentNotThePlace) {
    TempDir dir;
    const QString pdf = dir.write("scan.pdf", test::textPDF({"Seite A"}));
    const QByteArray other = test::textPDF({"Seite B"});
    ASSERT_EQ(other.size(), QFileInfo(pdf).size());
    const QDateTime written = QFileInfo(pdf).lastModified();
    PDFReading::Limits crashing;
    crashing.time = std::chrono::seconds(60);
    crashing.program = standIn(dir, "crashing", "kill -SEGV $$");
    EXPECT_TRUE(PDFReading::read(pdf, 1000, crashing).text.isEmpty());

    const QString copy = dir.file("Kopie von scan.pdf");
    ASSERT_TRUE(QFile::copy(pdf, copy));
    EXPECT_TRUE(PDFReading::read(copy, 1000, crashing).text.isEmpty());
    EXPECT_FALSE(PDFReading::opensWithinLimits(copy, crashing));
    EXPECT_EQ(runs(dir, "crashing"), 1);

    dir.write("scan.pdf", other);
    QFile rewritten(pdf);
    ASSERT_TRUE(rewritten.open(QIODevice::ReadWrite));
    ASSERT_TRUE(rewritten.setFileTime(written, QFileDevice::FileModificationTime));
    rewritten.close();
    EXPECT_EQ(PDFReading::read(pdf, 1000).text.trimmed(), "Seite B");
}

// The hash by which the verdicts know a file is taken once per run while the file stays as it is: the
// checks, reads and openings after the first read none of its bytes in this process. A file written
// anew in place, with as many bytes and its time of modification put back, is hashed anew: what a
// reader crashed on before says nothing of what it holds now.
TEST(PDFReading, AFileIsHashedOncePerRunWhileItStaysAsItIs) {
    TempDir dir;
    const qint64 size = 16 * 1024 * 1024;
    const QString pdf = dir.write("gross.pdf", test::paddedPDF("Seite A", size));
    // Not hashed in the moment it was written, when a change right after would not show in its times.
    QThread::msleep(200);
    EXPECT_TRUE(PDFReading::opensWithinLimits(pdf));

    PDFDocumentReader viewer;
    const PDFReading::ReaderSession session;
    struct Way {
        const char* name;
        std::function<void()> read;
    };
    const Way ways[] = {
        {"check", [&] { EXPECT_TRUE(PDFReading::opensWithinLimits(pdf)); }},
        {"text", [&] { EXPECT_EQ(PDFReading::read(pdf, 1000).text.trimmed(), "Seite A"); }},
        {"viewer", [&] { EXPECT_EQ(viewer.open(pdf).pageCount, 1); }},
        {"viewer again", [&] { EXPECT_EQ(viewer.open(pdf).pageCount, 1); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const qint64 before = test::bytesReadHere();
        way.read();
        EXPECT_LT(test::bytesReadHere() - before, size / 4);
    }

    PDFReading::Limits crashing;
    crashing.program = standIn(dir, "crashing", "kill -SEGV $$");
    PDFReading::Outcome outcome = PDFReading::Outcome::read;
    PDFReading::read(pdf, 1000, crashing, &outcome);
    EXPECT_EQ(outcome, PDFReading::Outcome::beyondLimits);
    const QDateTime written = QFileInfo(pdf).lastModified();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray other = test::paddedPDF("Seite B", size);
    ASSERT_EQ(file.size(), other.size());
    ASSERT_EQ(file.write(other), other.size());
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(PDFReading::read(pdf, 1000).text.trimmed(), "Seite B");
}

// A reader that runs out of time or crashes keeps the file from the readers for this run only; it is
// recorded for good when a fresh reader fails on it again in a later run, and then no reader sees it.
TEST(PDFReading, AFailureIsRecordedWhenAFreshReaderFailsAgainInALaterRun) {
    TempDir dir;
    struct Case {
        const char* name;
        QByteArray body;
    };
    const Case cases[] = {{"out-of-time", "exec sleep 600"}, {"crashing", "kill -SEGV $$"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.write(QString::fromLatin1(c.name) + ".pdf", test::textPDF({c.name}));
        PDFReading::Limits limits;
        limits.time = std::chrono::seconds(1);
        limits.program = standIn(dir, c.name, c.body);

        PDFReading::Outcome outcome = PDFReading::Outcome::read;
        PDFReading::read(pdf, 1000, limits, &outcome);
        EXPECT_EQ(outcome, PDFReading::Outcome::beyondLimits);
        EXPECT_EQ(PDFReading::checkOpening(pdf, limits), PDFReading::Outcome::beyondLimits);
        EXPECT_EQ(runs(dir, c.name), 1);

        PDFVerdicts::detail::beginRun();
        EXPECT_EQ(PDFReading::checkOpening(pdf, limits), PDFReading::Outcome::beyondLimits);
        EXPECT_EQ(runs(dir, c.name), 2);

        PDFVerdicts::detail::beginRun();
        PDFReading::read(pdf, 1000, limits, &outcome);
        EXPECT_EQ(outcome, PDFReading::Outcome::beyondLimits);
        EXPECT_EQ(runs(dir, c.name), 2);
    }
}

namespace {

// A PDF of one page of 200 × 100 points per content stream, each with the same resources: the image
// /Im0 of 40 × 20 pixels, the form /Fm0 and the font /F1.
QByteArray pagesDrawing(const std::vector<std::string>& contents) {
    const int count = int(contents.size());
    QByteArray kids;
    for (int i = 0; i < count; ++i) kids += QByteArray::number(6 + 2 * i) + " 0 R ";
    std::vector<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>",
        "<< /Type /XObject /Subtype /Image /Width 40 /Height 20 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Length 800 >>\nstream\n" +
            QByteArray(800, '\x80') + "\nendstream",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 15 >>\nstream\n0 0 m 10 10 l "
        "S\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    for (int i = 0; i < count; ++i) {
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
            QByteArray::number(7 + 2 * i) +
            " 0 R /Resources << /XObject << /Im0 3 0 R /Fm0 4 0 R >> /Font << /F1 5 0 R >> >> >>");
        objects.push_back(test::streamObject(QByteArray::fromStdString(contents[size_t(i)])));
    }
    return test::handWrittenPDF(objects);
}

}  // namespace

// The reader names the one image of each page that draws nothing else, with its pixels along the page's
// axes and the rectangle it covers; a page that paints anything more, or draws its image askew, has none.
TEST(PDFReading, PageImagesAreThoseOfPagesShowingOneImageAndNothingElse) {
    struct Case {
        const char* name;
        std::string content;
        std::optional<PDFText::PageImage> image;
    };
    const std::vector<Case> cases{
        {"the whole page", "q 200 0 0 100 0 0 cm /Im0 Do Q", PDFText::PageImage{{40, 20}, {0, 0, 200, 100}}},
        {"turned by a quarter", "q 0 100 -200 0 200 0 cm /Im0 Do Q",
         PDFText::PageImage{{20, 40}, {0, 0, 200, 100}}},
        {"moved, then scaled, clipped, in marked content",
         "/Artifact BMC q 1 0 0 1 10 10 cm 0 0 100 50 re W n q 100 0 0 50 0 0 cm /Im0 Do Q Q EMC",
         PDFText::PageImage{{40, 20}, {10, 10, 100, 50}}},
        {"askew", "q 173.2 100 -50 86.6 50 0 cm /Im0 Do Q", std::nullopt},
        {"twice", "q 100 0 0 50 0 0 cm /Im0 Do Q q 100 0 0 50 100 50 cm /Im0 Do Q", std::nullopt},
        {"with a line", "0 0 m 10 10 l S q 200 0 0 100 0 0 cm /Im0 Do Q", std::nullopt},
        {"with text", "BT /F1 12 Tf 10 10 Td (Text) Tj ET q 200 0 0 100 0 0 cm /Im0 Do Q", std::nullopt},
        {"a form", "/Fm0 Do", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    TempDir dir;
    std::vector<std::string> contents;
    for (const Case& c : cases) contents.push_back(c.content);
    std::vector<std::optional<PDFText::PageImage>> images;
    ASSERT_EQ(PDFReading::pageImages(dir.write("bilder.pdf", pagesDrawing(contents)), images),
              PDFReading::Outcome::read);
    ASSERT_EQ(images.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(images[i].has_value(), cases[i].image.has_value());
        if (!images[i]) continue;
        EXPECT_EQ(images[i]->pixels, cases[i].image->pixels);
        EXPECT_EQ(images[i]->area, cases[i].image->area);
    }
    EXPECT_EQ(PDFReading::pageImages(dir.write("kein.pdf", "kein PDF"), images), PDFReading::Outcome::read);
    EXPECT_TRUE(images.empty());
}

// The reader takes a page's one image as the file holds it where it is stored plainly and drawn upright,
// turned as the page shows it; any other image only drawing shows as it is.
TEST(PDFReading, AStoredPageImageIsTakenAsTheFileHoldsItWhereItIsPlain) {
    QImage image(60, 30, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.scanLine(y)[x] = uchar(x * 4 + y);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 75);
    const auto page = [&](QRectF placement = {}, int rotate = 0, std::string more = {}) {
        return test::ImagePage{image, QSizeF(60, 30), placement, std::move(more), {}, rotate, {}, false};
    };
    test::ImagePage asJPEG = page();
    asJPEG.jpeg = jpeg;
    test::ImagePage inverted = page();
    inverted.inverted = true;
    struct Case {
        const char* name;
        test::ImagePage page;
        QImage expected;  // null: none
    };
    const std::vector<Case> cases{
        {"its pixels, compressed", page(), image},
        {"a JPEG", asJPEG, QImage::fromData(jpeg, "JPG")},
        {"on a turned page", page({}, 90), image.transformed(QTransform().rotate(90))},
        {"stored inverted with a decode array", inverted, {}},
        {"drawn mirrored", page(QRectF(0, 30, 60, -30)), {}},
        {"with a line beside it", page({}, 0, "0 0 m 10 10 l S\n"), {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage stored = PDFText::storedPageImage(dir.write("bild.pdf", test::imagePagePDF(c.page)), 0);
        if (c.expected.isNull()) {
            EXPECT_TRUE(stored.isNull());
            continue;
        }
        ASSERT_EQ(stored.size(), c.expected.size());
        EXPECT_EQ(stored.convertToFormat(QImage::Format_Grayscale8),
                  c.expected.convertToFormat(QImage::Format_Grayscale8));
    }
}

// The viewer's reader opens a file with its first page alone; a page that poppler cuts down to nothing
// (its crop box outside its media box) shows its media box all the same, whether it is the first page,
// found as the file opens, or a later one, found where the pages' shapes are read.
TEST(PDFDocumentReader, APageCutDownToNothingShowsItsMediaBoxWhereverItIs) {
    for (const int cut : {0, 1}) {
        SCOPED_TRACE(cut);
        TempDir dir;
        std::vector<test::TextPage> pages(3);
        for (size_t index = 0; index < pages.size(); ++index) {
            pages[index].mediaBox = QRectF(0, 0, 200 + 10 * double(index), 300);
            pages[index].lines = {QStringLiteral("Seite %1").arg(index + 1)};
        }
        pages[size_t(cut)].cropBox = QRectF(400, 400, 100, 100);
        const QString pdf = dir.write("beschnitten.pdf", test::textPagesPDF(pages));

        PDFDocumentReader viewer;
        const PDFDocumentReader::Opening opening = viewer.open(pdf);
        ASSERT_EQ(opening.outcome, PDFReading::Outcome::read);
        EXPECT_EQ(opening.pageCount, 3);
        EXPECT_EQ(opening.first.size, QSizeF(200, 300));
        std::vector<PDFPageShape> shapes;
        ASSERT_EQ(viewer.shapes(pdf, shapes), PDFDocumentReader::Answer::done);
        ASSERT_EQ(shapes.size(), 3u);
        for (size_t index = 0; index < shapes.size(); ++index)
            EXPECT_EQ(shapes[index].size, QSizeF(200 + 10 * double(index), 300)) << index;
        QImage image;
        PDFDrawing drawing;
        drawing.page = cut;
        drawing.pixelWidth = 100;
        ASSERT_EQ(viewer.draw(pdf, drawing, image), PDFDocumentReader::Answer::done);
        EXPECT_EQ(image.width(), 100);
    }
}

// The hash taken beside an opening is given up once it is no longer wanted: neither the next opening nor
// the reader's end waits for the hash of a large file opened before. The large file is a one-page PDF
// followed by 64 GiB of nothing (a hole, so it takes no room) and its trailer, whose hash takes minutes.
TEST(PDFDocumentReader, AFileStillBeingHashedHoldsNeitherTheNextOpeningNorTheEnd) {
    TempDir dir;
    const QByteArray small = test::textPDF({"Klein"});
    const qsizetype trailer = small.lastIndexOf("startxref");
    ASSERT_GT(trailer, 0);
    const QString large = dir.write("gross.pdf", small);
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 hole = qint64(64) * 1024 * 1024 * 1024;
        if (!file.resize(hole)) GTEST_SKIP() << "the file system here makes no file of 64 GiB";
        ASSERT_TRUE(file.seek(hole));
        ASSERT_GT(file.write(small.mid(trailer)), 0);
    }
    const QString next = dir.write("klein.pdf", small);

    QElapsedTimer clock;
    clock.start();
    {
        PDFDocumentReader viewer;
        ASSERT_EQ(viewer.open(large).pageCount, 1);
        EXPECT_EQ(viewer.open(next).pageCount, 1);
        EXPECT_LT(clock.elapsed(), 20000);
        viewer.open(large);
    }
    EXPECT_LT(clock.elapsed(), 30000);
}

// The program's end stops every read at once, whichever reader serves it (a run's session, the OCR's
// shared reader, one of its own) and whatever it asks (a file's text, a Pages document's preview, an
// opening, a page's drawing): it ends as stopped, the reader is gone, and nothing goes to the verdicts,
// so that the next run reads the file afresh. While the program ends no reader starts.
TEST(PDFReading, TheProgramsEndStopsEveryReadAndJudgesNoFile) {
    TempDir dir;
    // Of their own contents, so that no other test's verdict answers for them.
    const QString form = dir.write("formular.pdf", test::duplicateKidsPDF() + "% Ende\n");
    const QString preview = dir.file("vorschau.pages");
    test::writeZip(preview, {{"QuickLook/Preview.pdf", test::duplicateKidsPDF() + "% Vorschau\n"}});
    const QString drawing = dir.write("zeichnung.pdf", test::endlessImagePDF() + "% Ende\n");
    ASSERT_EQ(PDFReading::checkOpening(drawing), PDFReading::Outcome::read);
    const QString letter = dir.write("brief.pdf", test::textPDF({"Sehr geehrte Damen"}));
    using Outcome = PDFReading::Outcome;
    struct Case {
        const char* what;
        QString path;
        std::function<Outcome()> read;
    };
    const Case cases[] = {
        {"text, in a session", form,
         [&] {
             const PDFReading::ReaderSession session;
             Outcome outcome = Outcome::read;
             PDFReading::read(form, 1000, PDFReading::defaultLimits(), &outcome);
             return outcome;
         }},
        {"preview", preview,
         [&] {
             TextExtractor::Outcome outcome = TextExtractor::Outcome::read;
             TextExtractor::extract(preview, &outcome);
             return outcome == TextExtractor::Outcome::stopped ? Outcome::stopped : Outcome::read;
         }},
        {"opening", form, [&] { return PDFReading::checkOpening(form); }},
        {"drawing, by a shared reader", drawing,
         [&] {
             PDFReading::SharedReader shared;
             const PDFReading::SharedReader::Use use(shared);
             QImage image;
             return PDFReading::draw(drawing, PDFDrawing{}, image);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<test::ProgramEnding> ending;
        // Once a reader reads.
        QThread* end = QThread::create([&] {
            const QDeadlineTimer deadline(std::chrono::seconds(30));
            while (test::runningReaders().empty() && !deadline.hasExpired()) QThread::msleep(10);
            ending.emplace();
        });
        end->start();
        EXPECT_EQ(c.read(), Outcome::stopped);
        end->wait();
        delete end;
        EXPECT_TRUE(test::runningReaders().empty());
        const QString hash = PDFVerdicts::contentHash(c.path);
        EXPECT_FALSE(PDFVerdicts::failedOnlyOnce(hash));
        EXPECT_FALSE(PDFVerdicts::isBeyondLimits(hash));

        Outcome letterRead = Outcome::read;
        EXPECT_TRUE(PDFReading::read(letter, 1000, PDFReading::defaultLimits(), &letterRead).text.isEmpty());
        EXPECT_EQ(letterRead, Outcome::stopped);
        EXPECT_TRUE(test::runningReaders().empty());
    }
    EXPECT_EQ(PDFReading::read(letter, 1000).text.trimmed(), "Sehr geehrte Damen");
}
