/*
 * Checks what importing a whole folder tree leaves behind: groups that mirror the folders,
 * documents filed in them, and the counts in the returned report. Each test writes a real tree
 * into the fixture's directory, sends it through importTree(), and reads the result back from the
 * database with groups() and filed(). The library lives on between the calls of one test, so a
 * repeated import has to find the groups and contents of the earlier one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FakeClock.h"
#include "ImportFixture.h"
#include "import/ImportService.h"
#include "storage/Library.h"
#include "support/Printers.h"

using namespace tessora;
using test::ImportFixture;

namespace {

struct FolderTreeTest : ImportFixture {
    // Far enough ahead that every file written by the test has settled: no waiting.
    test::FakeClock clock{ImportClock::system().now() + 60};

    ImportReport importTree(const QString& folder, std::shared_ptr<ImportFollowUp> list = {},
                            bool removeOriginals = false, const std::function<bool()>& isCancelled = {}) {
        // Each call builds its own service, so a repeated import can recognise earlier files and
        // groups only by what the library holds. With an empty list there is no follow-up to hand
        // the originals to.
        ImportService service(library, std::move(list), clock);
        return service.importFolderTree(folder, removeOriginals, {}, isCancelled);
    }
    // Every group as "parent path/name", each before its subgroups, siblings in their stored order.
    QStringList groups() {
        struct Row {
            qint64 id;
            std::optional<qint64> parent;
            QString name;
        };
        // Reads the table once and nests it in memory. The order by sort_index, with the id
        // deciding ties, carries over to the siblings because below() scans the rows front to back
        // at each level.
        const std::vector<Row> rows =
            library->db().query("SELECT id, parent_id, name FROM folders ORDER BY sort_index, id", {},
                                [](const SQLiteStatement& s) {
                                    return Row{s.columnInt(0), s.columnOptionalInt(1), s.columnText(2)};
                                });
        QStringList result;
        // A std::function, since the lambda has to call itself through the captured name. It
        // starts with std::nullopt, which equals the parent of a top-level row; "Rechnungen" then
        // hands down the prefix "Rechnungen/", and its child 2023 comes out as "Rechnungen/2023".
        std::function<void(std::optional<qint64>, const QString&)> below = [&](std::optional<qint64> parent,
                                                                               const QString& prefix) {
            for (const Row& row : rows) {
                if (row.parent != parent) continue;
                result << prefix + row.name;
                below(row.id, prefix + row.name + "/");
            }
        };
        below(std::nullopt, {});
        return result;
    }
    // Every document as "group name: document name", sorted.
    QStringList filed() {
        QStringList result;
        // The state follows in brackets, as in "2023: Januar (filed)". The LEFT JOIN keeps a
        // document without a group in the result, so it would upset the expected list instead of
        // going unnoticed.
        for (const QString& row :
             library->db().query("SELECT f.name || ': ' || d.name || ' (' || d.state || ')' FROM documents d "
                                 "LEFT JOIN folders f ON f.id = d.folder_id",
                                 {}, [](const SQLiteStatement& s) { return s.columnText(0); }))
            result << row;
        // The query sets no order, so the expected lists have to be written in sorted order too.
        result.sort();
        return result;
    }
};

}  // namespace

TEST_F(FolderTreeTest, FoldersBecomeGroupsAndFilesAreFiledInThem) {
    const QString root = dir.file("Rechnungen");
    dir.write("Rechnungen/Brief.txt", "Brief an die Stadtwerke");
    dir.write("Rechnungen/2023/Januar.txt", "Rechnung Januar");
    dir.write("Rechnungen/2023/Strom/Zähler.txt", "Zählerstand Strom");
    dir.write("Rechnungen/10 Zehn/a.txt", "zehn");
    dir.write("Rechnungen/2 Zwei/b.txt", "zwei");
    dir.write("Rechnungen/.versteckt/geheim.txt", "versteckt");
    dir.write("Rechnungen/.Notiz.txt", "versteckt");
    // Folders with such endings each get a group, but the files inside are not imported and
    // Contents gives no subgroup.
    dir.write("Rechnungen/Präsentation.key/Inhalt.txt", "im Paket");
    dir.write("Rechnungen/Vorschau.app/Contents/Info.txt", "im Paket");
    ASSERT_TRUE(QDir().mkpath(root + "/leer"));
    // Followed links would show in the counts: Verweis.txt as a duplicate of Brief.txt,
    // Ordnerverweis as a ninth group.
    ASSERT_TRUE(QFile::link(root + "/Brief.txt", root + "/Verweis.txt"));
    ASSERT_TRUE(QFile::link(root + "/2023", root + "/Ordnerverweis"));

    // The trailing slash must not cost the top group its name; the second import below passes the
    // same path without it.
    const ImportReport report = importTree(root + "/");

    // Eight is the root, its six visible subfolders and Strom within 2023; the five files are
    // Brief, Januar, Zähler, a and b.
    EXPECT_EQ(report.foldersCreated, 8);
    EXPECT_EQ(report.importedIDs.size(), 5u);
    EXPECT_EQ(report.duplicates, 0);
    EXPECT_TRUE(report.failed.empty());
    EXPECT_FALSE(report.cancelled);
    // Siblings stand in numeric order, not character by character: 2, 10, 2023, and then the names
    // that begin with letters.
    const QStringList expectedGroups = {
        "Rechnungen",
        "Rechnungen/2 Zwei",
        "Rechnungen/10 Zehn",
        "Rechnungen/2023",
        "Rechnungen/2023/Strom",
        "Rechnungen/leer",
        "Rechnungen/Präsentation.key",
        "Rechnungen/Vorschau.app",
    };
    EXPECT_EQ(groups(), expectedGroups);
    const QStringList expectedDocuments = {
        "10 Zehn: a (filed)",        "2 Zwei: b (filed)",     "2023: Januar (filed)",
        "Rechnungen: Brief (filed)", "Strom: Zähler (filed)",
    };
    EXPECT_EQ(filed(), expectedDocuments);

    // The same tree again: no new groups, every file already present.
    const ImportReport again = importTree(root);
    EXPECT_EQ(again.foldersCreated, 0);
    EXPECT_EQ(again.duplicates, 5);
    EXPECT_TRUE(again.importedIDs.empty());
    EXPECT_EQ(again.summary(), "5 bereits vorhanden");
    EXPECT_EQ(groups(), expectedGroups);
    EXPECT_EQ(documentCount(), 5);
}

TEST_F(FolderTreeTest, ExistingGroupIsReusedAndAnEmptyFolderStillGivesItsGroup) {
    // The group differs from the folder in case only. It is matched all the same, and keeps its
    // own spelling and id.
    const qint64 existing = library->createFolder("rechnungen", std::nullopt);
    ASSERT_TRUE(QDir().mkpath(dir.file("Rechnungen")));
    const ImportReport reused = importTree(dir.file("Rechnungen"));
    EXPECT_EQ(reused.foldersCreated, 0);
    EXPECT_EQ(groups(), QStringList{"rechnungen"});
    EXPECT_EQ(library->findFolder("Rechnungen", std::nullopt)->id, existing);

    ASSERT_TRUE(QDir().mkpath(dir.file("Leer")));
    const ImportReport empty = importTree(dir.file("Leer"));
    EXPECT_EQ(empty.foldersCreated, 1);
    EXPECT_EQ(empty.summary(), "Nichts zu importieren");

    // The path does not exist, yet its group is still created; the failure names just the last
    // part of the path.
    const ImportReport unreadable = importTree(dir.file("fehlt"));
    EXPECT_EQ(unreadable.foldersCreated, 1);
    ASSERT_EQ(unreadable.failed.size(), 1u);
    EXPECT_EQ(unreadable.failed[0], (ImportReport::Failure{"fehlt", "Ordner konnte nicht gelesen werden"}));
}

TEST_F(FolderTreeTest, CancelledWalkImportsNothingAndOriginalsGoByTheRules) {
    dir.write("Ablage/a.txt", "eins");
    dir.write("Ablage/b/c.txt", "zwei");
    int asked = 0;
    // The first question is answered with no and the second with yes, so the cancellation falls
    // inside the run and not before it.
    const ImportReport cancelled = importTree(dir.file("Ablage"), {}, false, [&] { return ++asked >= 2; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.importedIDs.empty());
    EXPECT_EQ(documentCount(), 0);

    // With a follow-up list the originals wait for the end of their watch; without one they go at once.
    const ImportReport handedOn = importTree(dir.file("Ablage"), followUp, true);
    EXPECT_EQ(handedOn.importedIDs.size(), 2u);
    EXPECT_TRUE(QFile::exists(dir.file("Ablage/a.txt")));
    for (const ImportFollowUp::Entry& entry : followUp->snapshot().first) EXPECT_TRUE(entry.removeOriginal);

    // A fresh folder is needed, because the contents of Ablage are already in the library and
    // would count as duplicates.
    dir.write("Sofort/d.txt", "drei");
    const ImportReport trashedNow = importTree(dir.file("Sofort"), {}, true);
    EXPECT_EQ(trashedNow.importedIDs.size(), 1u);
    EXPECT_TRUE(trashedNow.warnings.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("Sofort/d.txt")));
}

// Groups are created under the trimmed folder names; a second import of the same tree finds them there.
TEST_F(FolderTreeTest, FolderNamesWithBlanksAroundFindTheirGroupsAgain) {
    const QString root = dir.file(" Akten ");
    dir.write(" Akten / Steuer /2023.txt", "Steuerbescheid 2023");
    ASSERT_EQ(importTree(root).foldersCreated, 2);
    EXPECT_EQ(groups(), (QStringList{"Akten", "Akten/Steuer"}));

    dir.write(" Akten / Steuer /2024.txt", "Steuerbescheid 2024");
    // The lookup has to trim as the creation does: searching for " Steuer " would miss the stored
    // "Steuer". Of the two files now in the folder, 2023.txt is the duplicate and 2024.txt the new
    // document.
    const ImportReport again = importTree(root);
    EXPECT_EQ(again.foldersCreated, 0);
    EXPECT_TRUE(again.failed.empty());
    EXPECT_EQ(again.importedIDs.size(), 1u);
    EXPECT_EQ(again.duplicates, 1);
    EXPECT_EQ(groups(), (QStringList{"Akten", "Akten/Steuer"}));
    EXPECT_EQ(filed(), (QStringList{"Steuer: 2023 (filed)", "Steuer: 2024 (filed)"}));
}
