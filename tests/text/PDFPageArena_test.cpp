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
        const BoundedProcess::Outcome outcome =
            reader.serveDrawing(program, PDFReaderProtocol::drawRequest(path, drawing), limits, fresh, image);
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
