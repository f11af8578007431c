/*
 * Checks that TermCache follows the database's transactions: entries inserted in one can be found
 * at once, stay after a commit and vanish after a rollback. Ids beyond the 32-bit signed range are
 * left out on loading.
 */
#include "storage/TermCache.h"

#include <gtest/gtest.h>

#include "storage/Database.h"
#include "storage/TermFeatures.h"
#include "support/TempDir.h"

using namespace tessora;

TEST(TermCacheTest, EntriesOfATransactionCountOnlyOnceItCommits) {
    test::TempDir dir;
    Database db(dir.file("t.sqlite"));
    db.run("INSERT INTO terms(term) VALUES('alt')");
    db.run("INSERT INTO terms(id, term) VALUES(2147483648, 'zu gross')");
    TermCache cache;
    cache.load(db);
    EXPECT_EQ(cache.find("alt"), 1);
    EXPECT_FALSE(cache.find("zu gross").has_value());  // never narrowed
    EXPECT_EQ(cache.size(), 1);

    EXPECT_THROW(db.transaction([&] {
        cache.insert(db, "verworfen", 7);
        EXPECT_EQ(cache.find("verworfen"), 7);  // usable inside its own transaction
        throw std::runtime_error("rollback");
    }),
                 std::runtime_error);
    EXPECT_FALSE(cache.find("verworfen").has_value());

    db.transaction([&] {
        cache.insert(db, "eins", 8);
        cache.insert(db, "zwei", 9);
    });
    EXPECT_EQ(cache.find("eins"), 8);
    EXPECT_EQ(cache.find("zwei"), 9);
    cache.insert(db, "ohne", 10);  // outside a transaction the row is committed already
    // 'alt' from loading, 'eins' and 'zwei' from the committed transaction and 'ohne' make 4;
    // 'verworfen' and 'zu gross' do not count.
    EXPECT_EQ(cache.size(), 4);

    EXPECT_EQ(termIDFromStored(2147483647), 2147483647);
    EXPECT_FALSE(termIDFromStored(2147483648).has_value());
}
