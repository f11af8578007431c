#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FakeClock.h"
#include "import/ImportService.h"
#include "storage/FileStoreError.h"
#include "support/Printers.h"
#include "support/TempDir.h"

using namespace tessora;
using test::FakeClock;

namespace {

struct StabilityTest : ::testing::Test {
    test::TempDir dir;

    // The real last change of a file (its status-change time, which Linux cannot move back).
    static double changedAt(const QString& path) {
        FakeClock farFuture(1e12);
        return ImportService::lastChange(path, farFuture).value();
    }
    static void append(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes);
    }
};

}  // namespace

TEST_F(StabilityTest, SignatureAndLastChange) {
    const QString path = dir.write("a.pdf", "12345");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    const ImportFileSignature signature = ImportService::signature(path);
    EXPECT_EQ(signature.size, 5);
    EXPECT_EQ(signature.modifiedSeconds, status.st_mtim.tv_sec);
    EXPECT_EQ(signature.modifiedNanoseconds, status.st_mtim.tv_nsec);

    // A modification time in the future makes the last change now.
    const timespec future[2] = {{0, UTIME_OMIT}, {time(nullptr) + 10000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), future, 0), 0);
    FakeClock clock(changedAt(path) - 5000);
    EXPECT_EQ(ImportService::lastChange(path, clock), clock.now());

    const QString missing = dir.file("gone.pdf");
    EXPECT_FALSE(ImportService::lastChange(missing).has_value());
    try {
        ImportService::signature(missing);
        FAIL() << "no error";
    } catch (const FileStoreError& error) {
        EXPECT_EQ(error.kind(), FileStoreError::Kind::unreadable);
        EXPECT_EQ(
            error.errorDescription(),
            "Die Datei „gone.pdf“ wurde nicht gefunden: Sie wurde gelöscht, verschoben oder umbenannt.");
    }
}

TEST_F(StabilityTest, QuietWindowBoundary) {
    const QString path = dir.write("Scan.pdf", "%PDF-1.4\n%%EOF\n");
    const double changed = changedAt(path);
    for (const auto& [age, changing] : {std::pair{2.9, true}, {3.0, false}, {0.0, true}, {60.0, false}}) {
        FakeClock clock(changed + age);
        const auto result = ImportService::waitForBatch({path}, 0.0, {}, clock);
        EXPECT_EQ(result.contains(path), changing) << "age " << age;
        EXPECT_EQ(clock.sleeps, 0);
    }
}

TEST_F(StabilityTest, EmptyBatchAndTimeoutZeroNeitherWaitNorTalk) {
    FakeClock clock(1e12);
    int messages = 0;
    const auto count = [&](const QString&) { ++messages; };
    EXPECT_TRUE(ImportService::waitForBatch({}, {}, count, clock).isEmpty());

    const QString path = dir.write("new.pdf", "x");
    clock.set(changedAt(path) + 1);
    EXPECT_EQ(ImportService::waitForBatch({path}, 0.0, count, clock), QSet<QString>{path});
    EXPECT_EQ(clock.sleeps, 0);
    EXPECT_EQ(messages, 0);
}

// A file whose times lie ahead of the clock (a FAT stick written under another time zone, an archive made
// further east) says nothing by them of when it was written: it is quiet once it stayed the same over the
// quiet window, counted from the first pass that saw it, and never waits out the timeout for its date.
TEST_F(StabilityTest, AFileDatedAheadOfTheClockIsQuietOnceItStayedTheSameOverTheQuietWindow) {
    const QString path = dir.write("future.jpg", "x");
    const timespec dayAhead[2] = {{0, UTIME_OMIT}, {time(nullptr) + 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), dayAhead, 0), 0);
    FakeClock clock(changedAt(path) - 86400 + 500);  // long after its writing, a day before its own time
    const double start = clock.now();
    QStringList messages;
    const auto result = ImportService::waitForBatch(
        {path}, {}, [&](const QString& m) { messages << m; }, clock);
    EXPECT_TRUE(result.isEmpty());
    // The quiet window in steps of 0.2 s, and no more.
    EXPECT_NEAR(clock.now() - start, ImportService::quietWindow, 0.2 + 1e-9);
    EXPECT_EQ(messages, QStringList{"Warte auf Abschluss des Schreibvorgangs …"});

    // Its last change is when the caller first saw it as it is.
    EXPECT_EQ(ImportService::lastChange(path, clock, start), start);
}

TEST_F(StabilityTest, SignatureChangeHoldsFileBackAndDeletedFileDropsOut) {
    const QString a = dir.write("a.pdf", "a");
    const QString b = dir.write("b.pdf", "b");
    const QString c = dir.write("c.pdf", "c");
    const double start = std::max({changedAt(a), changedAt(b), changedAt(c)}) + 1;
    FakeClock clock(start);
    double changeAt = 0;
    clock.onSleep = [&](int sleeps) {
        if (sleeps == 5) {  // b grows; its own times stay in the past of the fake clock
            append(b, "more");
            changeAt = clock.now();
        }
        if (sleeps == 6) QFile::remove(c);
    };
    QStringList messages;
    const auto result = ImportService::waitForBatch(
        {a, b, c}, {}, [&](const QString& m) { messages << m; }, clock);
    EXPECT_TRUE(result.isEmpty());
    // b counted as changed at the pass after it grew and kept the batch for 3 s more.
    EXPECT_GE(clock.now(), changeAt + 3.0 - 1e-6);
    EXPECT_LT(clock.now(), changeAt + 3.5);
    EXPECT_EQ(messages, QStringList{"Warte auf 3 Dateien, die noch geschrieben werden …"});
}

TEST_F(StabilityTest, BatchStillChangingAtTimeoutGivesTheChangingOnes) {
    const QString steady = dir.write("steady.png", "s");
    const QString growing = dir.write("growing.png", "g");
    FakeClock clock(changedAt(growing) + 1);
    clock.onSleep = [&](int) { append(growing, "x"); };
    const auto result = ImportService::waitForBatch({steady, growing}, 5.0, {}, clock);
    EXPECT_EQ(result, QSet<QString>{growing});
}

TEST_F(StabilityTest, AStopEndsTheWaitAsItsTimeLimitDoes) {
    const QString growing = dir.write("growing.png", "g");
    FakeClock clock(changedAt(growing) + 1);
    clock.onSleep = [&](int) { append(growing, "x"); };
    const auto result =
        ImportService::waitForBatch({growing}, {}, {}, clock, [&] { return clock.sleeps >= 2; });
    EXPECT_EQ(result, QSet<QString>{growing});
    EXPECT_EQ(clock.sleeps, 2);
}

TEST_F(StabilityTest, EndMarkers) {
    const QByteArray pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'p') + "IEND\xAE\x42\x60\x82";
    const QByteArray jpeg =
        QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(100, 'j') + QByteArray("\xFF\xD9", 2);
    const struct {
        const char* name;
        QByteArray bytes;
        bool incomplete;
    } cases[] = {
        {"whole.pdf", pdf, false},
        {"UPPER.PDF", pdf.left(pdf.size() - 7), true},
        {"cut.pdf", pdf.left(20), true},
        {"eof-2000-before-end.pdf", pdf + QByteArray(2000, ' '), false},
        {"eof-far-before-end.pdf", pdf + QByteArray(2100, ' '), true},
        {"whole.png", png, false},
        {"cut.png", png.left(60), true},
        {"iend-far-before-end.png", png + QByteArray(65, 0), true},
        {"whole.jpg", jpeg, false},
        {"whole.jpeg", jpeg + QByteArray(10, 0), false},
        {"cut.jpeg", jpeg.left(50), true},
        {"one-byte.jpg", QByteArray(1, '\xFF'), true},
        {"empty.pdf", QByteArray(), false},
        {"empty.png", QByteArray(), false},
        {"scan.tif", QByteArray(50, 't'), false},
        {"notes.txt", QByteArray("no marker"), false},
    };
    for (const auto& c : cases) {
        const QString path = dir.write(c.name, c.bytes);
        EXPECT_EQ(ImportService::looksIncomplete(path), c.incomplete) << c.name;
    }
    EXPECT_FALSE(ImportService::looksIncomplete(dir.file("missing.pdf")));
}

TEST_F(StabilityTest, SpecialFilesNeitherBlockNorCountAsIncomplete) {
    const QString fifo = dir.file("pipe.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = dir.file("zero.pdf");
    ASSERT_TRUE(QFile::link("/dev/zero", zeroLink));
    const QString folder = dir.file("folder.pdf");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {fifo, zeroLink, folder})
        EXPECT_FALSE(ImportService::looksIncomplete(path)) << qPrintable(path);
}
