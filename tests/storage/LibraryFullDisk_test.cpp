#include <gtest/gtest.h>

#include "storage/Library.h"
#include "support/SmallFileSystem.h"

using namespace tessora;

namespace {

// A text of many distinct words, so that its full-text entry needs far more room than is left.
QString manyWords() {
    QStringList words;
    for (int i = 0; i < 30000; ++i) words << QStringLiteral("wort%1").arg(i * 7919 % 1000003);
    return words.join(' ');
}

TEST(LibraryFullDiskTest, ANearlyFullDiskOpensWithTheIndexItHadAndTheNextOpeningRebuildsIt) {
    test::SmallFileSystem disk(8 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const QString root = disk.path() + QStringLiteral("/Bibliothek");
    {
        Library library(root);
        library.db().run(
            "INSERT INTO documents(uuid, name, filename, state, added_at, modified_at, text) "
            "VALUES('0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9', 'Stromrechnung', 'a.pdf', 'inbox', 0, 0, ?)",
            {manyWords()});
    }
    const auto finds = [](Library& library, const QString& word) {
        return library.search(word, 10, SearchFilter::all).size() == 1;
    };

    disk.fillLeaving(40 << 10);
    {
        Library library(root);
        EXPECT_TRUE(library.db().fullTextRebuildFailed());
        EXPECT_TRUE(finds(library, "Stromrechnung"));
        EXPECT_TRUE(finds(library, "wort7919"));
        EXPECT_EQ(library.db().scalarInt("PRAGMA user_version"), Database::userVersion);
    }

    disk.empty();
    Library library(root);
    EXPECT_FALSE(library.db().fullTextRebuildFailed());
    EXPECT_TRUE(finds(library, "wort7919"));
}

}  // namespace
