/*
 * Pins how Database behaves on one SQLite connection: nested transactions, callbacks after a
 * transaction, value conversion, error contents, waiting between threads and the closed state. The
 * fixture gives each test a new file with the table t, so row ids start at 1 and counts are exact.
 * The thread test uses flags to fix the order in which its two threads reach the connection.
 */
#include "storage/Database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/TempDir.h"

using namespace tessora;

namespace {

struct DatabaseTest : ::testing::Test {
    test::TempDir dir;
    // Must stay below dir: its initializer uses dir, and members are destroyed in reverse order,
    // so the connection goes before the folder object does.
    std::unique_ptr<Database> db = std::make_unique<Database>(dir.file("t.sqlite"));

    void SetUp() override {
        // NOT NULL on v is used later to provoke a constraint error, while n stays nullable for
        // the round trip of missing values.
        db->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL, n INTEGER);");
    }

    // scalarInt gives an empty optional on an error, so -1 keeps a failed query from passing as an
    // empty table.
    qint64 count() { return db->scalarInt("SELECT COUNT(*) FROM t").value_or(-1); }
    void insert(const QString& v) { db->run("INSERT INTO t (v) VALUES (?)", {v}); }
};

// Unrelated to SQLiteError, so a test can tell an error thrown by a body from one raised by the
// database.
struct Failure : std::runtime_error {
    Failure() : std::runtime_error("body failed") {}
};

}  // namespace

TEST_F(DatabaseTest, NestedTransactionJoinsTheOuterOne) {
    // An error passed up rolls back both levels.
    EXPECT_THROW(db->transaction([&] {
        insert("outer");
        db->transaction([&] {
            insert("inner");
            throw Failure();
        });
    }),
                 Failure);
    EXPECT_EQ(count(), 0);

    // An error handled by the outer body commits everything, including the nested body's changes.
    db->transaction([&] {
        insert("outer");
        try {
            db->transaction([&] {
                insert("inner");
                throw Failure();
            });
        } catch (const Failure&) {
        }
    });
    EXPECT_EQ(count(), 2);
}

TEST_F(DatabaseTest, FailingBeginRunsNoBodyAndLeavesNoTransaction) {
    db->exec("BEGIN;");  // a raw transaction makes BEGIN IMMEDIATE fail at once
    bool ran = false;
    EXPECT_THROW(db->transaction([&] { ran = true; }), SQLiteError);
    EXPECT_FALSE(ran);
    // The raw transaction has to be ended by hand. The next call then commits only if the failed
    // one left no nesting state behind.
    db->exec("ROLLBACK;");
    db->transaction([&] { insert("after"); });
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseTest, AfterTransactionReportsTheOutcomeOfTheOutermostTransaction) {
    std::vector<bool> outcomes;
    db->afterTransaction([&](bool c) { outcomes.push_back(c); });  // none open: at once
    db->transaction([&] {
        // Registered at the inner level, yet held back until the outer body has ended, since only
        // then is the outcome known.
        db->transaction([&] { db->afterTransaction([&](bool c) { outcomes.push_back(c); }); });
        EXPECT_EQ(outcomes.size(), 1u);  // not before the outermost end
    });
    EXPECT_THROW(db->transaction([&] {
        db->afterTransaction([&](bool c) { outcomes.push_back(c); });
        throw Failure();
    }),
                 Failure);
    // In order: true for the call with no transaction open, true for the commit, false for the
    // rollback.
    EXPECT_EQ(outcomes, (std::vector<bool>{true, true, false}));
}

TEST_F(DatabaseTest, RunManyWithoutTransactionKeepsRowsBeforeAFailure) {
    db->runMany("INSERT INTO t (v) VALUES (?)", {});
    EXPECT_EQ(count(), 0);
    // The third row repeats id 1 and breaks the primary key. By then the first two rows are
    // committed one by one, which leaves a count of 2.
    EXPECT_THROW(db->runMany("INSERT INTO t (id, v) VALUES (?, ?)", {{1, "a"}, {2, "b"}, {1, "duplicate"}}),
                 SQLiteError);
    EXPECT_EQ(count(), 2);
}

TEST_F(DatabaseTest, RunReturnsTheLatestInsertRowID) {
    insert("a");
    const qint64 second = db->run("INSERT INTO t (v) VALUES ('b')");
    EXPECT_EQ(second, 2);
    // An UPDATE inserts nothing, so the connection's last row id is still the 2 of the insert
    // before it.
    EXPECT_EQ(db->run("UPDATE t SET v = 'c' WHERE id = 1"), second);
}

TEST_F(DatabaseTest, ValuesRoundTripWithTheReadingConventions) {
    // The empty string has to be bound as text, since NULL would break NOT NULL on v. The empty
    // optional is bound as NULL.
    db->run("INSERT INTO t (id, v, n) VALUES (1, ?, ?)", {QString(""), std::optional<qint64>()});
    // The byte FF never occurs in valid UTF-8, so reading 41 FF 42 gives A, the replacement
    // character and B.
    db->run("INSERT INTO t (id, v, n) VALUES (2, CAST(x'41ff42' AS TEXT), 7)");
    db->run("INSERT INTO t (id, v, n) VALUES (3, 'Grüße ⟦x⟧', ?)", {SQLValue::blob(QByteArray())});
    struct Row {
        QString v;
        std::optional<qint64> n;
        bool nIsNull;
    };
    auto rows = db->query("SELECT v, n FROM t ORDER BY id", {}, [](const SQLiteStatement& s) {
        return Row{s.columnText(0), s.columnOptionalInt(1), s.isNull(1)};
    });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].v, QString(""));
    EXPECT_FALSE(rows[0].n.has_value());
    EXPECT_EQ(rows[1].v, QString("A\uFFFDB"));
    EXPECT_EQ(rows[1].n, 7);
    EXPECT_EQ(rows[2].v, QString("Grüße ⟦x⟧"));
    EXPECT_FALSE(rows[2].nIsNull);  // an empty blob is not NULL
    // NULL reads as empty text. A reader that needs the difference has to ask isNull.
    auto nulls = db->query("SELECT NULL", {}, [](const SQLiteStatement& s) { return s.columnText(0); });
    EXPECT_EQ(nulls.front(), QString(""));
}

TEST_F(DatabaseTest, ErrorsCarryCodeContextAndDescription) {
    // 6 + 194 = 200 characters, longer than both context limits below: 120 for query and 80 for
    // exec.
    const QString longSQL = "SELEC " + QString(194, 'x');
    try {
        db->query(longSQL, {}, [](const SQLiteStatement&) { return 0; });
        FAIL();
    } catch (const SQLiteError& e) {
        // SQLite's general error code, here for a syntax error.
        EXPECT_EQ(e.code(), 1);
        EXPECT_EQ(e.context(), longSQL.left(120));
        // SQLite's account stays in the detail; the user reads German words.
        EXPECT_EQ(e.detail(), QString("SQLite-Fehler 1 bei %1: %2").arg(longSQL.left(120), e.message()));
        EXPECT_TRUE(
            e.errorDescription().startsWith("Die Datenbank der Bibliothek meldet einen unerwarteten Fehler"));
    }
    try {
        db->exec(longSQL);
        FAIL();
    } catch (const SQLiteError& e) {
        EXPECT_EQ(e.context(), longSQL.left(80));
    }
    try {
        db->run("  -- nothing", {});
        FAIL();
    } catch (const SQLiteError& e) {
        // Text with nothing but a comment prepares without an error in SQLite, so the exception
        // carries 0 and not an SQLite failure code.
        EXPECT_EQ(e.code(), 0);
    }
    try {
        db->run("INSERT INTO t (v) VALUES (NULL)");
        FAIL();
    } catch (const SQLiteError& e) {
        // SQLite's constraint code. The SQL is valid and fails only when executed, so the context
        // is the step and not the statement text.
        EXPECT_EQ(e.code(), 19);
        EXPECT_EQ(e.context(), "step");
    }
    // Unlike query and run, scalarInt turns an error into an empty optional.
    EXPECT_FALSE(db->scalarInt("SELEKT 1").has_value());
    EXPECT_NO_THROW(db->quickCheck());
}

TEST_F(DatabaseTest, ReaderMayQueryTheSameConnectionAndOtherThreadsWait) {
    insert("a");
    insert("b");
    // The inner query runs while the outer statement is still being read, so the thread holding
    // the connection must be able to enter it again. Ids 1 and 2 give the counts 1 and 2.
    auto nested = db->query("SELECT id FROM t ORDER BY id", {}, [&](const SQLiteStatement& s) {
        return db->scalarInt("SELECT COUNT(*) FROM t WHERE id <= ?", {s.columnInt(0)}).value_or(0);
    });
    EXPECT_EQ(nested, (std::vector<qint64>{1, 2}));

    // inBody says that the transaction is open with its row inserted, release lets it end, and
    // otherDone shows whether the reader got through.
    std::atomic<bool> inBody{false}, release{false}, otherDone{false};
    std::thread writer([&] {
        db->transaction([&] {
            insert("c");
            inBody = true;
            while (!release) std::this_thread::yield();
        });
    });
    while (!inBody) std::this_thread::yield();
    std::thread reader([&] {
        EXPECT_EQ(count(), 3);  // sees the committed transaction, never a half of it
        otherDone = true;
    });
    // Gives the reader time to get through wrongly. A slow machine can hide such a fault here but
    // cannot make correct code fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherDone.load());
    release = true;
    writer.join();
    reader.join();
    EXPECT_TRUE(otherDone.load());
}

TEST_F(DatabaseTest, OperationsAfterCloseFailInOrder) {
    db->close();
    // Closing twice is allowed, and checkpoint on a closed database does nothing that throws.
    db->close();
    EXPECT_NO_THROW(db->checkpoint());
    EXPECT_FALSE(db->isOpen());
    // FAIL leaves only this lambda, so the remaining operations are still tried after one that
    // raised no error.
    auto expectClosed = [](auto&& operation) {
        try {
            operation();
            FAIL() << "no error";
        } catch (const SQLiteError& e) {
            EXPECT_EQ(e.message(), "Datenbank ist geschlossen");
        }
    };
    expectClosed([&] { db->query("SELECT 1", {}, [](const SQLiteStatement& s) { return s.columnInt(0); }); });
    expectClosed([&] { db->run("SELECT 1"); });
    expectClosed([&] { db->runMany("SELECT ?", {{1}}); });
    expectClosed([&] { db->transaction([] {}); });
    expectClosed([&] { db->exec("SELECT 1"); });
    expectClosed([&] { db->quickCheck(); });
    EXPECT_FALSE(db->scalarInt("SELECT 1").has_value());
}
