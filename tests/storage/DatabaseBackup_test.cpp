/*
 * Checks that a backup made from a live connection is a complete database of its own, and that one
 * which cannot be made throws. In the first test a writer thread commits rows in pairs while the
 * main thread copies, so a torn copy would show as an unpaired row. The second test tries targets
 * that must be refused and a source that is already closed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <atomic>
#include <thread>

#include "storage/Database.h"
#include "support/TempDir.h"

using namespace tessora;

TEST(DatabaseBackupTest, CopiesOneConsistentStateWhileAnotherThreadWrites) {
    test::TempDir dir;
    Database db(dir.file("live.sqlite"));
    db.exec("CREATE TABLE pairs (a INTEGER NOT NULL, b INTEGER NOT NULL);");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (qint64 i = 0; !stop; ++i)
            db.transaction([&] {
                // Both rows share one transaction, so every committed state has an even row count
                // and as many zeros as ones in b.
                db.run("INSERT INTO pairs (a, b) VALUES (?, 0)", {i});
                db.run("INSERT INTO pairs (a, b) VALUES (?, 1)", {i});
            });
    });
    while (db.scalarInt("SELECT COUNT(*) FROM pairs").value_or(0) < 200) std::this_thread::yield();
    // The writer is still running here, because stop is set only afterwards. The 200 rows already
    // seen are the lower bound for the copy.
    db.backupTo(dir.file("copy.sqlite"));
    stop = true;
    writer.join();

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("copy.sqlite")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Database copy(dir.file("copy.sqlite"));
    copy.quickCheck();
    // The fallback of -1 makes a failed count miss the bound below.
    const qint64 rows = copy.scalarInt("SELECT COUNT(*) FROM pairs").value_or(-1);
    EXPECT_GE(rows, 200);
    EXPECT_EQ(rows % 2, 0);  // never half a transaction
    EXPECT_EQ(copy.scalarInt("SELECT COUNT(*) FROM pairs WHERE b = 0"),
              copy.scalarInt("SELECT COUNT(*) FROM pairs WHERE b = 1"));
}

TEST(DatabaseBackupTest, NeverOverwritesAFile) {
    test::TempDir dir;
    Database db(dir.file("live.sqlite"));
    const QString existing = dir.write("copy.sqlite", "keep");
    EXPECT_THROW(db.backupTo(existing), SQLiteError);
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");

    EXPECT_THROW(db.backupTo(dir.file("missing/copy.sqlite")), SQLiteError);
    db.close();
    EXPECT_THROW(db.backupTo(dir.file("after-close.sqlite")), SQLiteError);
    EXPECT_FALSE(QFile::exists(dir.file("after-close.sqlite")));
}
