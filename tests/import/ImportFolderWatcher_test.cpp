#include "import/ImportFolderWatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "support/TempDir.h"

using namespace tessora;

namespace {

constexpr int debounce = 300;

// Runs the event loop for the given time.
void spin(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the condition holds or the limit has passed.
bool spinUntil(const std::function<bool()>& condition, int limitMilliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < limitMilliseconds) spin(20);
    return condition();
}

struct WatcherTest : ::testing::Test {
    test::TempDir dir;
    QString folder = dir.file("Import");
    ImportFolderWatcher watcher{debounce};
    int calls = 0;

    void SetUp() override {
        QDir().mkpath(folder);
        watcher.onEvent = [this] { ++calls; };
    }
    // Waits out a full debounce after the last call, so that a further call would have come.
    void settle() { spin(3 * debounce); }
};

}  // namespace

TEST_F(WatcherTest, BurstOfChangesGivesOneCall) {
    watcher.start(folder);
    for (int i = 0; i < 10; ++i) {
        dir.write(QString("Import/Scan %1.pdf").arg(i), "%PDF-1.4\n");
        spin(20);
    }
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    settle();
    EXPECT_EQ(calls, 1);

    // A later change is a new burst.
    QFile::remove(dir.file("Import/Scan 3.pdf"));
    ASSERT_TRUE(spinUntil([&] { return calls > 1; }));
    settle();
    EXPECT_EQ(calls, 2);
}

TEST_F(WatcherTest, EachChangeRestartsTheDelay) {
    watcher.start(folder);
    // Changes a third of the delay apart: the delay never runs out while they go on.
    for (int i = 0; i < 6; ++i) {
        dir.write("Import/growing.pdf", QByteArray(100 * (i + 1), 'x'));
        spin(debounce / 3);
    }
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    settle();
    EXPECT_EQ(calls, 1);
}

TEST_F(WatcherTest, NoCallAfterStopOrRelease) {
    watcher.start(folder);
    dir.write("Import/a.pdf", "x");
    spin(50);  // the event is read, the call is pending
    watcher.stop();
    dir.write("Import/b.pdf", "x");
    settle();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(watcher.isWatching());
    watcher.stop();  // harmless twice

    auto released = std::make_unique<ImportFolderWatcher>(debounce);
    released->onEvent = [this] { ++calls; };
    released->start(folder);
    dir.write("Import/c.pdf", "x");
    spin(50);
    released.reset();
    settle();
    EXPECT_EQ(calls, 0);
}

TEST_F(WatcherTest, StopFromInsideTheCallback) {
    watcher.onEvent = [this] {
        ++calls;
        watcher.stop();
    };
    watcher.start(folder);
    dir.write("Import/a.pdf", "x");
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    dir.write("Import/b.pdf", "x");
    settle();
    EXPECT_EQ(calls, 1);
}

TEST_F(WatcherTest, MissingFolderIsNotWatchedUntilStartedAgain) {
    const QString missing = dir.file("Later");
    watcher.start(missing);
    EXPECT_FALSE(watcher.isWatching());
    QDir().mkpath(missing);
    dir.write("Later/a.pdf", "x");
    settle();
    EXPECT_EQ(calls, 0);

    watcher.start(missing);
    EXPECT_TRUE(watcher.isWatching());
    dir.write("Later/b.pdf", "x");
    EXPECT_TRUE(spinUntil([&] { return calls == 1; }));
}

TEST_F(WatcherTest, FolderDeletedAndCreatedAgainIsWatchedAgain) {
    watcher.start(folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));  // the deletion is a change too
    settle();
    const int afterDeletion = calls;

    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(spinUntil([&] { return calls > afterDeletion; }));  // the new folder is a change
    settle();
    const int afterCreation = calls;

    dir.write("Import/new.pdf", "x");
    ASSERT_TRUE(spinUntil([&] { return calls > afterCreation; }));
    settle();
    EXPECT_EQ(calls, afterCreation + 1);

    // A folder moved away is no longer ours: changes in it are not reported, the new one's are.
    ASSERT_TRUE(QDir().rename(folder, dir.file("Elsewhere")));
    settle();
    const int afterMove = calls;
    dir.write("Elsewhere/other.pdf", "x");
    settle();
    EXPECT_EQ(calls, afterMove);
    ASSERT_TRUE(QDir().mkpath(folder));
    dir.write("Import/again.pdf", "x");
    EXPECT_TRUE(spinUntil([&] { return calls > afterMove; }));
}

// The folder's path stops leading to the folder watched, by the folder's own going or by its parent's
// (the library folder moved away, deleted, or replaced): the owner is told, once the events are read, and
// not when a file merely changes in the folder.
TEST_F(WatcherTest, TheFolderOrItsParentGoingIsTold) {
    const struct {
        const char* name;
        std::function<void(const QString& library)> go;
    } ways[] = {
        {"the folder moved",
         [](const QString& library) { QDir().rename(library + "/Import", library + "/Alt"); }},
        {"the folder deleted", [](const QString& library) { QDir(library + "/Import").removeRecursively(); }},
        {"the parent moved", [](const QString& library) { QDir().rename(library, library + "-verschoben"); }},
        {"the parent deleted", [](const QString& library) { QDir(library).removeRecursively(); }},
        {"the parent replaced",
         [](const QString& library) {
             QDir().rename(library, library + "-verschoben");
             QDir().mkpath(library + "/Import");
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const QString library = dir.file(QString("Bibliothek %1").arg(way.name));
        ASSERT_TRUE(QDir().mkpath(library + "/Import"));
        int gone = 0;
        ImportFolderWatcher watching(debounce);
        watching.onFolderGone = [&] { ++gone; };
        watching.start(library + "/Import");
        dir.write(QString("Bibliothek %1/Import/scan.pdf").arg(way.name), "%PDF-1.4\n");
        settle();
        EXPECT_EQ(gone, 0);

        way.go(library);
        EXPECT_TRUE(spinUntil([&] { return gone > 0; }));
    }
}
