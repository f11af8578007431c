/*
 * Exercises groups, which the code calls folders, together with the rules, tags and bookmarks
 * stored beside them. Documents are inserted as rows with a chosen state and group, the library
 * then creates, renames, deletes or counts, and the tests read the outcome back through its
 * queries. Where the library's own calls would not give the needed data, such as a loop of parents
 * or tied sort indexes, the tests write it with SQL.
 */
#include <gtest/gtest.h>

#include <map>

#include "LibraryRows.h"
#include "storage/Library.h"
#include "support/TempDir.h"

using namespace tessora;
using test::DocumentRow;

namespace {

struct LibraryGroupsTest : ::testing::Test {
    test::TempDir dir;
    Library library{dir.file("Bibliothek")};

    qint64 add(DocumentRow row) { return test::insertRow(library, row); }
    // Searches the general scope first and then the trash, so a test can follow a document
    // wherever a deletion left it. Each scope is read up to 1000 documents; an ID found in neither
    // gives a default document.
    LibraryDocument row(qint64 id) {
        const auto rows = library.documents(LibraryScope::all(), DocumentSort::addedDesc, 1000);
        for (const auto& d : rows)
            if (d.id == id) return d;
        for (const auto& d : library.documents(LibraryScope::trash(), DocumentSort::addedDesc, 1000))
            if (d.id == id) return d;
        return {};
    }
    // Returns the kind of the LibraryError that the body throws. Exceptions of other types pass
    // through and fail the test by themselves.
    LibraryError::Kind failure(const std::function<void()>& body) {
        try {
            body();
        } catch (const LibraryError& error) {
            return error.kind();
        }
        // ADD_FAILURE records the failure but does not leave the function, so some kind must still
        // be returned. The test fails whichever kind the caller expects.
        ADD_FAILURE() << "no LibraryError";
        return LibraryError::Kind::database;
    }
    qint64 count(const QString& table) {
        return library.db().scalarInt("SELECT COUNT(*) FROM " + table).value_or(-1);
    }
};

}  // namespace

TEST_F(LibraryGroupsTest, CreatesWithSortIndexesTrimmedNamesAndUniqueNamesPerParent) {
    // Sort indexes count separately under each parent: the two top groups get 0 and 1, and the
    // first child of "Privat" starts at 0 again.
    const qint64 first = library.createFolder(" \tSteuern\n ", std::nullopt);
    const qint64 second = library.createFolder("Privat", std::nullopt);
    const qint64 child = library.createFolder("Versicherung", second);
    EXPECT_EQ(library.folder(first)->name, "Steuern");
    EXPECT_EQ(library.folder(first)->sortIndex, 0);
    EXPECT_EQ(library.folder(second)->sortIndex, 1);
    EXPECT_EQ(library.folder(child)->sortIndex, 0);
    EXPECT_EQ(library.folder(child)->parentID, second);

    EXPECT_EQ(failure([&] { library.createFolder("steuern", std::nullopt); }),
              LibraryError::Kind::duplicateFolder);
    try {
        // The message quotes the name as typed but trimmed, so it says "STEUERN" and not the
        // stored "Steuern".
        library.createFolder("STEUERN ", std::nullopt);
        ADD_FAILURE() << "a name taken under the same parent was accepted";
    } catch (const LibraryError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "Eine Gruppe namens „STEUERN“ existiert an dieser Stelle bereits.");
    }
    // The same name is free under another parent.
    EXPECT_NO_THROW(library.createFolder("Steuern", second));
    EXPECT_EQ(failure([&] { library.createFolder(" \n", std::nullopt); }), LibraryError::Kind::invalidName);

    // Renaming: same rules; the sort index stays; an unknown id changes nothing.
    EXPECT_EQ(failure([&] { library.renameFolder(second, "STEUERN"); }), LibraryError::Kind::duplicateFolder);
    EXPECT_EQ(failure([&] { library.renameFolder(second, ""); }), LibraryError::Kind::invalidName);
    library.renameFolder(second, " Familie ");
    EXPECT_EQ(library.folder(second)->name, "Familie");
    EXPECT_EQ(library.folder(second)->sortIndex, 1);
    EXPECT_NO_THROW(library.renameFolder(999, "Neu"));
    EXPECT_FALSE(library.folder(999));

    // Finding ignores the case of ASCII letters only, and takes the parent into account.
    EXPECT_EQ(library.findFolder("STEUERN", std::nullopt)->id, first);
    EXPECT_EQ(library.findFolder("versicherung", second)->id, child);
    EXPECT_FALSE(library.findFolder("Versicherung", std::nullopt));
    const qint64 umlaut = library.createFolder("Äpfel", std::nullopt);
    EXPECT_EQ(library.findFolder("Äpfel", std::nullopt)->id, umlaut);
    EXPECT_FALSE(library.findFolder("äpfel", std::nullopt));
    // Refused names and lookups without a result are not recorded as read errors.
    EXPECT_FALSE(library.lastError());
}

TEST_F(LibraryGroupsTest, DeletingATopGroupSendsAllLevelsToTheInbox) {
    const qint64 top = library.createFolder("Oben", std::nullopt);
    const qint64 mid = library.createFolder("Mitte", top);
    const qint64 low = library.createFolder("Unten", mid);
    const qint64 other = library.createFolder("Andere", std::nullopt);
    library.addRule(low, {"Miete"});
    library.addRule(other, {"Strom"});
    const qint64 a = add({.state = "filed", .folder = top});
    const qint64 b = add({.state = "filed", .folder = mid});
    const qint64 c = add({.state = "filed", .folder = low});
    const qint64 t = add({.state = "trash", .folder = low});
    const qint64 kept = add({.state = "filed", .folder = other});

    // Removes three levels at once. A top group has no parent to take the documents, so those of
    // every level go to the inbox.
    library.deleteFolder(top);
    for (qint64 id : {a, b, c}) {
        const LibraryDocument d = row(id);
        EXPECT_EQ(d.state, DocumentState::inbox);
        EXPECT_FALSE(d.folderID);
        // Inserted rows carry 1000 as their modification time, as the kept document below shows,
        // so a value this large proves that the deletion stamped the row.
        EXPECT_GT(d.modifiedAt, 1'000'000);
    }
    // A document in the trash stays there and loses only its group; otherwise deleting a group
    // would bring it back.
    EXPECT_EQ(row(t).state, DocumentState::trash);
    EXPECT_FALSE(row(t).folderID);
    EXPECT_EQ(row(kept).folderID, other);
    EXPECT_EQ(row(kept).modifiedAt, 1000);
    EXPECT_EQ(library.allFolders().size(), 1u);
    // The rule of "Unten" went with its group, and only the rule of the untouched group is left.
    ASSERT_EQ(library.rules().size(), 1u);
    EXPECT_EQ(library.rules()[0].folderID, other);

    // Deleting an unknown group is an error, while renaming one is silently ignored.
    EXPECT_EQ(failure([&] { library.deleteFolder(top); }), LibraryError::Kind::notFound);
}

TEST_F(LibraryGroupsTest, DeletingASubgroupFilesItsDocumentsIntoTheParent) {
    const qint64 top = library.createFolder("Privat", std::nullopt);
    const qint64 mid = library.createFolder("Auto", top);
    const qint64 low = library.createFolder("Werkstatt", mid);
    const qint64 a = add({.state = "inbox", .folder = mid});
    const qint64 b = add({.state = "filed", .folder = low});
    const qint64 t = add({.state = "trash", .folder = mid});
    library.deleteFolder(mid);
    // This document was in the inbox although it had a group. Moving it into the parent makes it
    // filed.
    EXPECT_EQ(row(a).state, DocumentState::filed);
    EXPECT_EQ(row(a).folderID, top);
    // "Werkstatt" lies below the deleted group and goes with it, so its document lands in
    // "Privat", the parent of the group that was deleted.
    EXPECT_EQ(row(b).folderID, top);
    EXPECT_EQ(row(t).state, DocumentState::trash);
    EXPECT_EQ(row(t).folderID, top);
    EXPECT_EQ(library.allFolders().size(), 1u);
}

TEST_F(LibraryGroupsTest, DeletingAGroupInALoopOfParentsEnds) {
    // A damaged file: two groups that name each other as parent.
    const qint64 a = library.createFolder("A", std::nullopt);
    const qint64 b = library.createFolder("B", a);
    // Now A lies under B and B under A. A walk down the tree that does not notice groups it has
    // already visited would go A, B, A, B without end.
    library.db().run("UPDATE folders SET parent_id = ? WHERE id = ?", {b, a});
    const qint64 doc = add({.state = "filed", .folder = b});
    library.deleteFolder(a);
    EXPECT_EQ(count("folders"), 0);
    // A does have a parent here, but that parent is deleted as well, so the document must not be
    // filed into it.
    EXPECT_FALSE(row(doc).folderID);
}

TEST_F(LibraryGroupsTest, SubtreeCountsTheDocumentsOutsideTheTrashPerGroup) {
    const qint64 top = library.createFolder("Privat", std::nullopt);
    const qint64 mid = library.createFolder("Auto", top);
    const qint64 low = library.createFolder("Werkstatt", mid);
    const qint64 other = library.createFolder("Arbeit", std::nullopt);
    add({.state = "filed", .folder = low});
    add({.state = "inbox", .folder = low});
    add({.state = "trash", .folder = mid});
    add({.state = "filed", .folder = other});

    std::map<qint64, qint64> counts;
    for (const auto& group : library.folderSubtree(mid)) counts[group.id] = group.documentsOutsideTrash;
    // Each group counts its own documents only: "Auto" holds just one in the trash and gives 0,
    // "Werkstatt" has one filed and one in the inbox and gives 2. Summed over the subtree, "Auto"
    // would show 2.
    EXPECT_EQ(counts, (std::map<qint64, qint64>{{mid, 0}, {low, 2}}));
    // The group asked for is part of its own subtree.
    EXPECT_EQ(library.folderSubtree(top).size(), 3u);
    // The group created last has the highest ID, so the next number belongs to none.
    EXPECT_TRUE(library.folderSubtree(other + 1).empty());
}

TEST_F(LibraryGroupsTest, TreeCountsSortsAndPaths) {
    const qint64 privat = library.createFolder("Privat", std::nullopt);
    const qint64 versicherung = library.createFolder("Versicherung", privat);
    const qint64 zebra = library.createFolder("Zebra", std::nullopt);
    const qint64 aepfel = library.createFolder("Äpfel", std::nullopt);
    // With equal sort indexes the name decides, which exposes how the flat list and the tree order
    // an umlaut.
    library.db().run("UPDATE folders SET sort_index = 5 WHERE id IN (?, ?)", {zebra, aepfel});
    for (int i = 0; i < 2; ++i) add({.state = "filed", .folder = privat});
    for (int i = 0; i < 3; ++i) add({.state = "filed", .folder = versicherung});
    add({.state = "inbox", .folder = privat});
    add({.state = "trash", .folder = versicherung});

    QStringList flat;
    for (const LibraryFolder& f : library.allFolders())
        if (!f.parentID) flat << f.name;
    // The flat list puts "Äpfel" after "Zebra", since Ä lies beyond the ASCII letters; the tree
    // below sorts it before.
    EXPECT_EQ(flat, (QStringList{"Privat", "Zebra", "Äpfel"}));

    const auto tree = library.folderTree();
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0].folder.name, "Privat");
    EXPECT_EQ(tree[1].folder.name, "Äpfel");
    EXPECT_EQ(tree[2].folder.name, "Zebra");
    // Only filed documents count: the one in the inbox is left out here, and the trashed one is
    // missing from the child's 3. The total adds both levels, 2 + 3 = 5.
    EXPECT_EQ(tree[0].folder.documentCount, 2);
    EXPECT_EQ(tree[0].folder.totalCount, 5);
    ASSERT_EQ(tree[0].children.size(), 1u);
    EXPECT_EQ(tree[0].children[0].folder.totalCount, 3);

    const auto paths = library.folderPathMap();
    EXPECT_EQ(paths.value(versicherung), "Privat › Versicherung");
    EXPECT_EQ(paths.size(), 4);
    // A group read on its own carries no counts.
    EXPECT_EQ(library.folder(privat)->documentCount, 0);
}

TEST_F(LibraryGroupsTest, TagCountsMatchTheJoinOfEveryTaggedRowOnTieHeavyData) {
    // Many tags with equal counts, names that differ only beyond ASCII letter case or by case alone,
    // tags carried only by trash documents and a tag no document carries.
    const QStringList names{"a", "B", "b2", "Ärger", "ärger", "Z", "z1", "Öl", "öl", "ß", "nur Papierkorb"};
    int n = 0;
    for (const char* state : {"inbox", "filed", "trash", "filed", "trash", "inbox"})
        for (int copies = 0; copies < 3; ++copies) {
            QStringList tags;
            for (int i = 0; i < names.size() - 1; ++i)
                if ((i + n) % 3 != 0) tags << names[i];
            if (QString(state) == "trash") tags << names.last();
            add({.state = state, .tags = tags});
            ++n;
        }
    library.db().run("INSERT INTO tags(name) VALUES('ohne Dokument')");

    // The plain join serves as the reference. Its inner joins drop the tag without a document and
    // the one carried only in the trash, so one name fewer than the list remains. The names differ
    // even under NOCASE, which makes the order unambiguous.
    const auto joined = library.db().query(
        "SELECT t.name, COUNT(dt.document_id) FROM tags t JOIN document_tags dt ON dt.tag_id = t.id "
        "JOIN documents d ON d.id = dt.document_id AND d.state <> 'trash' GROUP BY t.id "
        "ORDER BY t.name COLLATE NOCASE",
        {}, [](const SQLiteStatement& row) { return std::pair(row.columnText(0), row.columnInt(1)); });
    ASSERT_EQ(joined.size(), size_t(names.size() - 1));
    EXPECT_EQ(library.allTags(), joined);
}

TEST_F(LibraryGroupsTest, TagsRulesAndBookmarks) {
    add({.state = "filed", .tags = {"Rechnung", "Strom"}});
    add({.state = "trash", .tags = {"Rechnung", "Alt"}});
    add({.tags = {"arbeit"}});
    const auto tags = library.allTags();
    ASSERT_EQ(tags.size(), 3u);
    // Case is ignored in the order: compared byte by byte, "arbeit" would come last. "Rechnung"
    // counts once because its second document is in the trash, and "Alt" is missing for the same
    // reason.
    EXPECT_EQ(tags[0], std::pair(QString("arbeit"), qint64(1)));
    EXPECT_EQ(tags[1], std::pair(QString("Rechnung"), qint64(1)));
    EXPECT_EQ(tags[2], std::pair(QString("Strom"), qint64(1)));

    const qint64 group = library.createFolder("Wohnung", std::nullopt);
    // Written past addRule to get mixed separators into the column. Reading must split at comma,
    // semicolon and line break and trim each part.
    library.db().run("INSERT INTO rules(folder_id, keywords, enabled, created_at) VALUES(?, ?, 1, 0)",
                     {group, "Miete, Nebenkosten;Strom\n Wasser "});
    // addRule trims the keywords, drops empty ones and joins the rest with a comma and a space.
    const qint64 added = library.addRule(group, {" Gas\n", "", "Heizung"});
    EXPECT_EQ(library.db().query("SELECT keywords FROM rules WHERE id = ?", {added},
                                 [](const SQLiteStatement& s) { return s.columnText(0); }),
              std::vector<QString>{"Gas, Heizung"});
    const auto rules = library.rules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].keywords, (QStringList{"Miete", "Nebenkosten", "Strom", "Wasser"}));
    EXPECT_TRUE(rules[0].enabled);
    // Nothing is left after trimming, so the rule is refused and no row is written.
    EXPECT_EQ(failure([&] { library.addRule(group, {"  ", ""}); }), LibraryError::Kind::invalidName);
    EXPECT_EQ(count("rules"), 2);
    // A rule of a missing group is refused by the database, not as a duplicate name.
    EXPECT_THROW(library.addRule(999, {"x"}), SQLiteError);

    const qint64 doc = add({});
    library.addBookmark(doc, 3, "Summe");
    library.addBookmark(doc, 0, "");
    // A second bookmark with the same page and label is kept as its own entry, hence three marks.
    library.addBookmark(doc, 3, "Summe");
    const auto marks = library.bookmarks(doc);
    ASSERT_EQ(marks.size(), 3u);
    // Bookmarks come back by page, not in the order they were added: page 0 was the second one.
    EXPECT_EQ(marks[0].pageIndex, 0);
    EXPECT_EQ(marks[1].label, "Summe");
    EXPECT_EQ(marks[1].documentID, doc);
    EXPECT_GT(marks[1].createdAt, 1'000'000);
    EXPECT_THROW(library.addBookmark(999, 0, "x"), SQLiteError);
    EXPECT_FALSE(library.lastError());
}
