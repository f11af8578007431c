#include "text/PDFPageArena.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <thread>

#include "support/PDFFixtures.h"
#include "support/ProcessIO.h"
#include "support/TempDir.h"
#include "text/PDFReaderProcess.h"
#include "text/PDFReaderProtocol.h"

using namespace tessora;
using tessora::test::TempDir;

// The image lent from a range is the arena's memory itself: what the reader writes there shows in it,
// and the range stays taken until the last copy of the image goes. Free ranges join their neighbours,
// and the lowest that is large enough is taken first.
TEST(PDFPageArena, AnImageIsTheArenasMemoryAndHoldsItsRangeUntilItsLastCopyGoes) {
    const std::shared_ptr<PDFPageArena> arena = PDFPageArena::make(1024 * 1024);
    ASSERT_TRUE(arena);
    const PDFPageArena::Range first = arena->take(5000);
    const PDFPageArena::Range second = arena->take(4096);
    EXPECT_EQ(first.offset, 0);
    EXPECT_EQ(first.bytes, 8192);
    EXPECT_EQ(second.offset, 8192);
    EXPECT_FALSE(arena->take(2 * 1024 * 1024).valid());

    const quint32 pixel = 0xff336699;
    ASSERT_EQ(::pwrite(arena->descriptor(), &pixel, sizeof pixel, off_t(first.offset)),
              ssize_t(sizeof pixel));
    QImage image = PDFPageArena::lend(arena, first, 10, 10, 40, QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0), pixel);
    // Readying the next range never writes one that is taken.
    arena->prepare(64 * 1024);
    const PDFPageArena::Range third = arena->take(64 * 1024);
    EXPECT_EQ(third.offset, 8192 + 4096);
    EXPECT_EQ(image.pixel(0, 0), pixel);
    arena->giveBack(third);
    QImage copy = image;
    image = QImage();
    EXPECT_EQ(arena->takenBytes(), 8192 + 4096);
    copy = QImage();
    EXPECT_EQ(arena->takenBytes(), 4096);
    arena->giveBack(second);
    EXPECT_EQ(arena->takenBytes(), 0);
    EXPECT_EQ(arena->take(12288).offset, 0);

    // A shape beyond its range is no image, and the range is free again.
    const PDFPageArena::Range small = arena->take(4096);
    EXPECT_TRUE(PDFPageArena::lend(arena, small, 100, 100, 400, QImage::Format_RGB32).isNull());
    EXPECT_EQ(arena->take(4096).offset, small.offset);
}

// The arena ends where its last image goes, the GUI thread among others: it does not wait there until a
// large range it is readying has been written whole.
TEST(PDFPageArena, AnArenaEndsWithoutWaitingForARangeBeingReadied) {
    const qint64 range = 256LL * 1024 * 1024;
    const qint64 before = test::bytesWrittenHere();
    {
        const std::shared_ptr<PDFPageArena> arena = PDFPageArena::make();
        ASSERT_TRUE(arena);
        arena->prepare(range);
        // Once the readying has begun.
        const QDeadlineTimer patience(10000);
        while (test::bytesWrittenHere() == before && !patience.hasExpired()) std::this_thread::yield();
    }
    EXPECT_LT(test::bytesWrittenHere() - before, range / 2);
}

// A page drawn by a kept reader lies in the memory shared with it while the image lives; where that
// memory has no room for it, the same page comes through the pipe.
TEST(PDFPageArena, ADrawnPageIsLentFromTheSharedMemoryOrComesThroughThePipe) {
    TempDir dir;
    const QString path = dir.write("seiten.pdf", test::textPDF({"Erste Seite", "Zweite Seite"}));
    const PDFReading::Limits limits = PDFReading::defaultLimits();
    const QString program = PDFReading::detail::readerProgram(limits);
    ASSERT_FALSE(program.isEmpty());
    PDFDrawing drawing;
    drawing.page = 1;
    drawing.pixelWidth = 300;

    QImage images[2];
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "room in the shared memory" : "no room");
        PDFReading::detail::KeptReader reader;
        reader.arena = PDFPageArena::make(room ? PDFPageArena::defaultCapacity : 4096);
        ASSERT_TRUE(reader.arena);
        bool fresh = false;
        QImage& image = images[room ? 0 : 1];
        const BoundedProcess::Outcome outcome = reader.serveDrawing(program, path, drawing, limits, fresh, image);
        ASSERT_TRUE(outcome.succeeded);
        ASSERT_EQ(image.width(), 300);
        EXPECT_EQ(reader.arena->takenBytes() >= image.sizeInBytes(), room);
        const std::shared_ptr<PDFPageArena> arena = reader.arena;
        reader.stop();
        if (room) {
            const QImage copy = image.copy();
            image = copy;
            EXPECT_EQ(arena->takenBytes(), 0);
        }
    }
    EXPECT_EQ(images[0], images[1]);
}

// The pages drawn one after the other by a kept reader each lie in the shared memory, as drawn: a page
// as large as the one before goes into the room given with the request, a larger one, and the first,
// once the reader has told its size, and a smaller one gives back what it does not need.
TEST(PDFPageArena, PagesOfAnySizeAreLentOneAfterTheOther) {
    TempDir dir;
    const QString path = dir.write("seiten.pdf", test::textPDF({"Erste Seite", "Zweite Seite"}));
    const PDFReading::Limits limits = PDFReading::defaultLimits();
    const QString program = PDFReading::detail::readerProgram(limits);
    ASSERT_FALSE(program.isEmpty());
    PDFReading::detail::KeptReader shared, piped;
    shared.arena = PDFPageArena::make();
    piped.arena = PDFPageArena::make(4096);
    ASSERT_TRUE(shared.arena && piped.arena);

    std::vector<QImage> kept;
    qint64 bytes = 0;
    for (const auto& [page, width] : {std::pair{0, 300}, {1, 300}, {0, 600}, {1, 150}, {0, 150}}) {
        SCOPED_TRACE(QStringLiteral("page %1, %2 pixels wide").arg(page).arg(width).toStdString());
        PDFDrawing drawing;
        drawing.page = page;
        drawing.pixelWidth = width;
        bool fresh = false;
        QImage image, throughThePipe;
        ASSERT_TRUE(shared.serveDrawing(program, path, drawing, limits, fresh, image).succeeded);
        ASSERT_TRUE(piped.serveDrawing(program, path, drawing, limits, fresh, throughThePipe).succeeded);
        ASSERT_EQ(image.width(), width);
        EXPECT_EQ(image, throughThePipe);
        bytes += (image.sizeInBytes() + 4095) / 4096 * 4096;
        kept.push_back(image);
        EXPECT_EQ(shared.arena->takenBytes(), bytes);
    }
    kept.clear();
    EXPECT_EQ(shared.arena->takenBytes(), 0);
}
