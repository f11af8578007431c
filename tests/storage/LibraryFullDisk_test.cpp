/*
 * Opens libraries on small mounted file systems that were filled to a chosen remainder, and checks
 * what still works. Each test builds its library while there is room, closes it by leaving a
 * scope, fills the disk and opens the same folder again. Where the small file system cannot be
 * mounted, the tests are skipped.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "platform/Paths.h"
#include "storage/Library.h"
#include "storage/LibraryOpeningError.h"
#include "support/SmallFileSystem.h"

using namespace tessora;

namespace {

// A text of many distinct words, so that its full-text entry needs far more room than is left.
QString manyWords() {
    QStringList words;
    // 1000003 is prime, so the products leave a different remainder for each i below it and no
    // word repeats. i = 1 gives "wort7919", which a test searches for; i = 127 gives 1005713 and
    // wraps to "wort5710".
    for (int i = 0; i < 30000; ++i) words << QStringLiteral("wort%1").arg(i * 7919 % 1000003);
    return words.join(' ');
}

void addLetter(Library& library, const QString& text) {
    library.db().run(
        "INSERT INTO documents(uuid, name, filename, state, added_at, modified_at, text) "
        "VALUES('0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9', 'Stromrechnung', 'a.pdf', 'inbox', 0, 0, ?)",
        {text});
}

TEST(LibraryFullDiskTest, ANearlyFullDiskOpensWithTheIndexItHadAndTheNextOpeningRebuildsIt) {
    test::SmallFileSystem disk(8 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const QString root = disk.path() + QStringLiteral("/Bibliothek");
    {
        Library library(root);
        addLetter(library, manyWords());
    }
    const auto finds = [](Library& library, const QString& word) {
        return library.search(word, 10, SearchFilter::all).size() == 1;
    };

    // 40 KiB is enough to open the library but not to write a new index for 30000 words. The old
    // index must then survive the failed rebuild, which the two searches show.
    disk.fillLeaving(40 << 10);
    {
        Library library(root);
        EXPECT_TRUE(library.db().fullTextRebuildFailed());
        EXPECT_TRUE(finds(library, "Stromrechnung"));
        EXPECT_TRUE(finds(library, "wort7919"));
        // The schema version is current even though the rebuild failed, so the version alone does
        // not tell whether the index is still due.
        EXPECT_EQ(library.db().scalarInt("PRAGMA user_version"), Database::userVersion);
    }

    disk.empty();
    Library library(root);
    EXPECT_FALSE(library.db().fullTextRebuildFailed());
    EXPECT_TRUE(finds(library, "wort7919"));
}

TEST(LibraryFullDiskTest, AFullDiskOpensALibraryWhoseLogHasItsIndexWritingNothingItHolds) {
    test::SmallFileSystem disk(4 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const QString root = disk.path() + QStringLiteral("/Bibliothek");
    const QString database = root + QStringLiteral("/tessora.sqlite");
    // Another reader keeps the log and its index beside the file, as they are after an import that
    // filled the disk while the library was open.
    sqlite3* reader = nullptr;
    {
        Library library(root);
        addLetter(library, manyWords());
        ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &reader), SQLITE_OK);
        // sqlite3_open reads nothing from the file yet. Only this query attaches the connection to
        // the log; without it the library would be the last one to close, and SQLite would remove
        // the log and its index.
        ASSERT_EQ(sqlite3_exec(reader, "SELECT COUNT(*) FROM documents;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ASSERT_TRUE(QFile::exists(database + "-shm"));

    disk.fillLeaving(0);
    {
        Library library(root);
        EXPECT_TRUE(library.db().fullTextRebuildFailed());
        EXPECT_EQ(library.search("Stromrechnung", 10, SearchFilter::all).size(), 1u);
        EXPECT_EQ(library.db().scalarInt("PRAGMA application_id"), Database::applicationID);
    }
    // Closed only now, because the log has to stay in place during the opening above.
    sqlite3_close(reader);
}

TEST(LibraryFullDiskTest, ADiskTooFullToOpenSaysSoAndTheLibraryOpensOnceSpaceIsFreed) {
    test::SmallFileSystem disk(4 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const QString root = disk.path() + QStringLiteral("/Bibliothek");
    {
        // No other connection is open here, so closing removes the log and its index, and the next
        // opening has to create both again.
        Library library(root);
        addLetter(library, "Strom");
    }

    // Less than the log's index needs.
    disk.fillLeaving(8 << 10);
    // SQLite creates the log's index in blocks of 32 KiB, and only 8 KiB are left.
    try {
        Library library(root);
        ADD_FAILURE() << "opened";
    } catch (const LibraryOpeningError& error) {
        EXPECT_EQ(error.kind(), LibraryOpeningError::Kind::diskFull) << error.detail().toStdString();
        EXPECT_TRUE(error.errorDescription().startsWith(
            "Nicht genügend freier Speicherplatz: Die Bibliothek „" + paths::abbreviatedHome(root) +
            "“ kann nicht geöffnet werden, weil ihr Datenträger voll ist. Bitte geben Sie dort "
            "Speicherplatz frei und öffnen Sie die Bibliothek dann erneut"))
            << error.errorDescription().toStdString();
    }

    disk.empty();
    Library library(root);
    EXPECT_EQ(library.search("Strom", 10, SearchFilter::all).size(), 1u);
}

}  // namespace
