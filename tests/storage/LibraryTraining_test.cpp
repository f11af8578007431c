/*
 * Checks what Library::trainingData() collects from a library with known rows: the filed documents
 * that have a group, their term frequencies, and maps of the terms and groups. A test fills a
 * fresh library through the fixture's helpers, reads one TrainingData and compares it with the ids
 * the helpers returned. The last two tests cover the two ways a read can fail, and a read made
 * while another thread holds the library's connection.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "LibraryRows.h"
#include "storage/Library.h"
#include "support/TempDir.h"

using namespace tessora;
using test::DocumentRow;

namespace {

// The member order matters: library takes its path from dir, so dir must be built first, and it is
// destroyed last.
struct LibraryTrainingTest : ::testing::Test {
    test::TempDir dir;
    Library library{dir.file("Bibliothek")};

    qint64 add(DocumentRow row) { return test::insertRow(library, row); }
    // The result of run() serves as the new term's id, both in feature() and as a key of the
    // expected maps.
    qint64 term(const QString& text) { return library.db().run("INSERT INTO terms(term) VALUES(?)", {text}); }
    void feature(qint64 document, qint64 termID, qint64 tf) {
        library.db().run("INSERT INTO features(document_id, term_id, tf) VALUES(?,?,?)",
                         {document, termID, tf});
    }
};

}  // namespace

TEST_F(LibraryTrainingTest, TakesFiledGroupedDocumentsWithTheirFeaturesAndEveryTermAndGroup) {
    const qint64 top = library.createFolder("Privat", std::nullopt);
    const qint64 sub = library.createFolder("Versicherung", top);
    const qint64 unused = library.createFolder("Leer", std::nullopt);
    const qint64 miete = term("miete"), strom = term("strom"), spare = term("b:nie benutzt");

    // Inserted first but put in the later group, so the expected order (Police, Vertrag, Ohne
    // Merkmale) follows neither the groups nor the names.
    const qint64 later = add({.name = "Police", .state = "filed", .folder = sub});
    const qint64 first = add({.name = "Vertrag", .state = "filed", .folder = top});
    const qint64 bare = add({.name = "Ohne Merkmale", .state = "filed", .folder = top});
    // From here on each row misses one condition: not filed, in the trash, without a group, or
    // excluded from training.
    const qint64 inbox = add({.folder = top});
    const qint64 trashed = add({.state = "trash", .folder = top});
    const qint64 noGroup = add({.state = "filed"});
    const qint64 excluded = add({.state = "filed", .folder = top, .trainingExcluded = true});
    feature(first, strom, 2);
    feature(first, miete, 5);
    feature(later, miete, 1);
    // The left-out documents get features too, so terms read without regard to their document
    // would show up.
    for (qint64 other : {inbox, trashed, noGroup, excluded}) feature(other, strom, 9);

    const TrainingData data = library.trainingData();
    // An assertion, because the lines below index the vector.
    ASSERT_EQ(data.documents.size(), 3u);
    EXPECT_EQ(data.documents[0].id, later);
    EXPECT_EQ(data.documents[0].folderID, sub);
    EXPECT_EQ(data.documents[0].name, "Police");
    EXPECT_EQ(data.documents[0].terms, (std::vector<TermFrequency>{{qint32(miete), 1}}));
    EXPECT_EQ(data.documents[1].id, first);
    // Only the number is compared, which leaves the order of the terms open.
    EXPECT_EQ(data.documents[1].terms.size(), 2u);
    EXPECT_EQ(data.documents[2].id, bare);
    // A document without features stays in the list; a plain inner join with features would drop
    // it.
    EXPECT_TRUE(data.documents[2].terms.empty());

    EXPECT_EQ(data.termStrings.size(), 3);
    // No document uses this term, yet the map has it, as folderNames has the empty group "Leer".
    EXPECT_EQ(data.termStrings.value(qint32(spare)), "b:nie benutzt");
    EXPECT_EQ(data.folderNames,
              (QHash<qint64, QString>{{top, "Privat"}, {sub, "Versicherung"}, {unused, "Leer"}}));
    EXPECT_EQ(data.folderPaths.value(sub), "Privat › Versicherung");
    EXPECT_EQ(data.folderPaths.size(), 3);
    EXPECT_FALSE(library.lastError());
}

TEST_F(LibraryTrainingTest, WithoutFiledDocumentsTheMapsAreStillFull) {
    const qint64 group = library.createFolder("Steuern", std::nullopt);
    // Without a state the row is not filed, so it is no training document.
    add({.folder = group});
    term("steuer");
    const TrainingData data = library.trainingData();
    EXPECT_TRUE(data.documents.empty());
    EXPECT_EQ(data.termStrings.size(), 1);
    EXPECT_EQ(data.folderNames.size(), 1);
    EXPECT_EQ(data.folderPaths.value(group), "Steuern");
}

TEST_F(LibraryTrainingTest, FailedStatementsThrowWhileFailedPathsOnlyRecordTheirError) {
    const qint64 group = library.createFolder("Steuern", std::nullopt);
    add({.state = "filed", .folder = group});
    // The group paths read a column that the name list does not.
    library.db().exec("ALTER TABLE folders DROP COLUMN color_hex;");
    // Only the paths fail here, so the call returns the rest and leaves the reason in lastError().
    const TrainingData data = library.trainingData();
    EXPECT_EQ(data.documents.size(), 1u);
    EXPECT_EQ(data.folderNames.size(), 1);
    EXPECT_TRUE(data.folderPaths.isEmpty());
    EXPECT_TRUE(library.lastError());

    // Cleared first, so the last check shows that the throwing call records nothing itself.
    library.clearLastError();
    library.close();
    EXPECT_THROW(library.trainingData(), SQLiteError);
    EXPECT_FALSE(library.lastError());
}

TEST_F(LibraryTrainingTest, TheReadLeavesTheLibrarysConnectionFreeForOtherThreads) {
    const qint64 group = library.createFolder("Steuern", std::nullopt);
    add({.name = "Bescheid", .state = "filed", .folder = group});
    // While another thread works on the library's connection, the training data are still read, as
    // committed before. (The read is waited for only after the connection is free again.)
    std::future<TrainingData> read;
    // If the read needed this lock, the wait would end after 20 seconds with a timeout, and the
    // test would fail instead of hanging. The future lives outside the callback because one from
    // std::async waits in its destructor, which in here would mean waiting with the lock held.
    const std::future_status status = library.db().withLock([&] {
        read = std::async(std::launch::async, [&] { return library.trainingData(); });
        return read.wait_for(std::chrono::seconds(20));
    });
    EXPECT_EQ(status, std::future_status::ready);
    const TrainingData data = read.get();
    ASSERT_EQ(data.documents.size(), 1u);
    EXPECT_EQ(data.documents[0].name, "Bescheid");
    EXPECT_EQ(data.folderPaths.value(group), "Steuern");
}
