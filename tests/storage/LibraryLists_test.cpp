/*
 * Checks what a library's reads give back: which documents a scope lists, in which order and up to
 * which limit, and how the counts, duplicate groups and stored files fit those lists. GoogleTest
 * builds the fixture anew for each test, so a test starts with its own library. Rows go in through
 * add, and the ids it returns are compared with the ids read back. The last error matters beside
 * the results, because a failed read looks just like an empty library.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>

#include "LibraryRows.h"
#include "storage/Library.h"
#include "support/TempDir.h"

using namespace tessora;
using test::DocumentRow;
using test::idsOf;

namespace {

// The library is opened on a path inside dir, so dir has to be declared first; it is then also
// destroyed last.
struct LibraryListsTest : ::testing::Test {
    test::TempDir dir;
    Library library{dir.file("Bibliothek")};

    qint64 add(DocumentRow row) { return test::insertRow(library, row); }
    // Gives a set, so these checks say nothing about order, and an id listed twice would go
    // unnoticed. Tests of the order compare lists from idsOf instead.
    QSet<qint64> scope(const LibraryScope& s) {
        const auto ids = idsOf(library.documents(s, DocumentSort::addedDesc, 100));
        return QSet<qint64>(ids.begin(), ids.end());
    }
};

}  // namespace

TEST_F(LibraryListsTest, EmptyLibraryHasNothing) {
    for (const LibraryScope& s : {LibraryScope::inbox(), LibraryScope::all(), LibraryScope::recent(),
                                  LibraryScope::trash(), LibraryScope::folder(1), LibraryScope::tag("x")})
        EXPECT_TRUE(library.documents(s, DocumentSort::nameAsc, 10).empty());
    const LibraryCounts c = library.counts();
    EXPECT_EQ(c.inbox + c.all + c.trash, 0);
    EXPECT_TRUE(c.perFolder.isEmpty());
    EXPECT_TRUE(library.duplicateGroups().empty());
    // Failed reads return empty results too, so only this line shows that the reads above
    // succeeded.
    EXPECT_FALSE(library.lastError());
}

TEST_F(LibraryListsTest, ScopesLeaveTheTrashOutAndCountsFollowThem) {
    const qint64 group = library.createFolder("Steuern", std::nullopt);
    const qint64 sub = library.createFolder("2024", group);
    // Seconds with a fraction: 1'700'000'000'500 ms become 1700000000.5. The real clock is needed
    // here, since documents() is given no time to measure the recent scope from.
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const qint64 inbox = add({.tags = {"Rechnung"}, .addedAt = now});
    const qint64 filed = add({.state = "filed", .folder = group, .tags = {"Ärger"}});
    const qint64 inSub = add({.state = "filed", .folder = sub});
    const qint64 trashed = add({.state = "trash", .folder = group, .tags = {"Rechnung"}, .addedAt = now});
    const qint64 noGroup = add({.state = "filed"});
    // A state the tests use nowhere else as a scope: the row still belongs to the list of all
    // documents and to its group, as only the trash is left out there.
    const qint64 oddState = add({.state = "archiviert", .folder = group});

    EXPECT_EQ(scope(LibraryScope::inbox()), (QSet<qint64>{inbox}));
    EXPECT_EQ(scope(LibraryScope::trash()), (QSet<qint64>{trashed}));
    EXPECT_EQ(scope(LibraryScope::all()), (QSet<qint64>{inbox, filed, inSub, noGroup, oddState}));
    EXPECT_EQ(scope(LibraryScope::recent()), (QSet<qint64>{inbox}));
    // A group's own documents only, not those of its subgroups.
    EXPECT_EQ(scope(LibraryScope::folder(group)), (QSet<qint64>{filed, oddState}));
    // Tags ignore the case of ASCII letters only.
    EXPECT_EQ(scope(LibraryScope::tag("rechnung")), (QSet<qint64>{inbox}));
    EXPECT_TRUE(scope(LibraryScope::tag("ärger")).isEmpty());
    // The capital Ä is the same in both spellings, so only "RGER" has to match "rger".
    EXPECT_EQ(scope(LibraryScope::tag("ÄRGER")), (QSet<qint64>{filed}));

    const LibraryCounts c = library.counts();
    EXPECT_EQ(c.inbox, 1);
    EXPECT_EQ(c.trash, 1);
    EXPECT_EQ(c.all, 5);
    // The group counts 1 although its scope lists two documents: the row with the state
    // "archiviert" is listed but not counted. The trashed row is in neither.
    EXPECT_EQ(c.perFolder, (QHash<qint64, qint64>{{group, 1}, {sub, 1}}));
}

// The window is 2'592'000 seconds long, 30 times 86'400, and its start belongs to it. Counted back
// from 2'000'000'000, a document added at 1'997'408'000 is listed and one added a second earlier
// is not.
TEST_F(LibraryListsTest, RecentWindowIncludesItsFirstSecond) {
    const double now = 2'000'000'000;
    const qint64 edge = add({.addedAt = now - 2'592'000});
    add({.addedAt = now - 2'592'001});
    // Building the query directly lets the test fix the time; with a running clock the edge would
    // move between insert and read.
    const SQLQuery q = Library::documentsQuery(LibraryScope::recent(), DocumentSort::addedDesc, 10, now);
    const auto rows =
        library.db().query(q.sql, q.params, [](const SQLiteStatement& s) { return s.columnInt(0); });
    EXPECT_EQ(rows, std::vector<qint64>{edge});
}

TEST_F(LibraryListsTest, SortsAndLimits) {
    const qint64 b = add({.name = "beta", .addedAt = 3});
    const qint64 a = add({.name = "Alpha", .addedAt = 1});
    const qint64 c = add({.name = "Gamma", .addedAt = 2});
    library.db().run("UPDATE documents SET modified_at = 10 WHERE id = ?", {a});
    auto list = [&](DocumentSort sort, qint64 limit) {
        return idsOf(library.documents(LibraryScope::all(), sort, limit));
    };
    EXPECT_EQ(list(DocumentSort::addedDesc, 10), (QList<qint64>{b, c, a}));
    // Case is ignored: compared by bytes, "Gamma" would come before "beta".
    EXPECT_EQ(list(DocumentSort::nameAsc, 10), (QList<qint64>{a, b, c}));
    EXPECT_EQ(list(DocumentSort::modifiedDesc, 10), (QList<qint64>{a, b, c}));
    EXPECT_EQ(list(DocumentSort::nameAsc, 2), (QList<qint64>{a, b}));

    EXPECT_EQ(documentSort::fromText("nameAsc"), DocumentSort::nameAsc);
    EXPECT_FALSE(documentSort::fromText("NameAsc"));
    // A sort listed in all() whose text does not lead back to it fails here.
    for (DocumentSort s : documentSort::all()) EXPECT_EQ(documentSort::fromText(documentSort::text(s)), s);
}

// Were trashed copies counted, B would have three copies like A, and C would form a group with
// two. A comes first for its size, although B holds the oldest document.
TEST_F(LibraryListsTest, DuplicatesMostCopiesFirstOldestFirstWithoutTrash) {
    const qint64 a3 = add({.hash = "A", .addedAt = 30});
    const qint64 a1 = add({.state = "filed", .hash = "A", .addedAt = 10});
    const qint64 a2 = add({.hash = "A", .addedAt = 20});
    const qint64 b1 = add({.hash = "B", .addedAt = 1});
    const qint64 b2 = add({.hash = "B", .addedAt = 2});
    add({.state = "trash", .hash = "B"});
    add({.hash = "C"});
    add({.state = "trash", .hash = "C"});
    // Two rows without a hash must not pass for copies of each other.
    add({});
    add({});
    const auto groups = library.duplicateGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].hash, "A");
    EXPECT_EQ(idsOf(groups[0].documents), (QList<qint64>{a1, a2, a3}));
    EXPECT_EQ(groups[1].hash, "B");
    EXPECT_EQ(idsOf(groups[1].documents), (QList<qint64>{b1, b2}));
}

TEST_F(LibraryListsTest, FailedReadsGiveEmptyResultsAndRecordTheError) {
    // Two filled rows with one hash, so the empty lists and groups below can only come from the
    // failed reads.
    add({.state = "filed", .hash = "A"});
    add({.hash = "A"});
    library.close();
    EXPECT_TRUE(library.documents(LibraryScope::all(), DocumentSort::addedDesc, 10).empty());
    ASSERT_TRUE(library.lastError());
    EXPECT_EQ(library.lastError(), "Die Bibliothek ist nicht mehr geöffnet.");
    // Without this, the error of the first read would still be there and the check after counts()
    // would prove nothing.
    library.clearLastError();
    EXPECT_EQ(library.counts().all, 0);
    EXPECT_TRUE(library.lastError());
    EXPECT_TRUE(library.duplicateGroups().empty());
    EXPECT_TRUE(library.folderTree().empty());
    EXPECT_TRUE(library.search("x", 10, SearchFilter::all).empty());
    EXPECT_TRUE(library.allTags().empty());
}

TEST_F(LibraryListsTest, StoredFilesFollowTheListOfAllDocuments) {
    const qint64 group = library.createFolder("Steuern", std::nullopt);
    add({.name = "alt", .addedAt = 1});
    add({.name = "neu", .state = "filed", .folder = group, .addedAt = 5});
    add({.name = "weg", .state = "trash", .addedAt = 9});
    add({.name = "anders", .state = "archiviert", .addedAt = 3});
    add({.name = "gleich", .addedAt = 3});
    // The limit of 2 cuts between "anders" and "gleich", both added at 3, so both reads must break
    // the tie alike. "weg" is the newest and would come first if the trash were not left out.
    for (qint64 limit : {2, 10}) {
        std::vector<StoredDocumentFile> expected;
        for (const LibraryDocument& d :
             library.documents(LibraryScope::all(), DocumentSort::addedDesc, limit))
            expected.push_back({d.uuid, d.filename});
        EXPECT_EQ(library.storedFiles(limit), expected) << limit;
    }
    // Keeps the comparison above from passing with two empty lists.
    EXPECT_EQ(library.storedFiles(10).size(), 4u);
}
