// What a run cut short leaves in a library, and how the next opening settles it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/Leftovers.h"
#include "platform/RegularFile.h"
#include "platform/Uuid.h"
#include "storage/FileStoreError.h"
#include "storage/Library.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

struct InterruptedTest : ::testing::Test {
    test::TempDir dir;
    QString root = dir.file("Bibliothek");
    std::unique_ptr<Library> library = std::make_unique<Library>(root);

    QString files() const { return root + "/Files"; }
    QString folderOf(const QString& uuid) const { return files() + "/" + uuid.left(2) + "/" + uuid; }

    // A document with its stored file "brief.pdf", as an import leaves it.
    std::pair<qint64, QString> add(const QByteArray& bytes = "%PDF gespeichert") {
        const QString uuid = uuid::newText();
        library->files().store(dir.write("quelle.pdf", bytes), uuid, "brief.pdf");
        DocumentDraft draft;
        draft.uuid = uuid;
        draft.name = "Brief";
        draft.filename = "brief.pdf";
        draft.ext = "pdf";
        draft.size = bytes.size();
        return {library->addDocument(draft, {}, 0), uuid};
    }
    // Closes the library as a killed process would leave it, and opens it again.
    void reopen() {
        library.reset();
        library = std::make_unique<Library>(root);
    }
    qint64 documents() { return library->db().scalarInt("SELECT COUNT(*) FROM documents").value_or(-1); }
    // Every entry below the store, hidden ones included, relative to it, sorted and joined by ", ".
    std::string storeEntries() const {
        QStringList found;
        QDirIterator it(files(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) found << QDir(files()).relativeFilePath(it.next());
        found.sort();
        return found.join(", ").toStdString();
    }
};

}  // namespace

// An import killed before its row was committed: its folder never makes the library look like an
// incomplete copy, and the next opening removes it, since its source is still where it was; only a
// copy whose source has gone meanwhile is kept in "Orphaned", and counted with the orphans.
TEST_F(InterruptedTest, AnImportCutShortNeverMakesTheLibraryRefuseToOpen) {
    struct Case {
        const char* name;
        bool sourceGone;
        std::function<void(const QString& uuid, const QString& source)> leave;
        QStringList after;  // the store's entries after the next opening ("U" for the uuid)
        qint64 orphans;
    };
    const auto copy = [&](const QString& uuid, const QString& source) {
        library->files().store(source, uuid, "scan.pdf");
    };
    const std::vector<Case> cases = {
        {"a complete copy of a source still there", false, copy, {"UU"}, 0},
        {"a complete copy whose source has gone",
         true,
         copy,
         {"Orphaned", "Orphaned/U", "Orphaned/U/scan.pdf", "UU"},
         1},
        {"an empty document folder",
         true,
         [&](const QString& uuid, const QString&) { QDir().mkpath(folderOf(uuid)); },
         {"UU"},
         0},
        {"nothing but the marker", true, [](const QString&, const QString&) {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(files()).removeRecursively();
        reopen();
        const QString uuid = uuid::newText();
        const QString source = dir.write("Quellen/scan.pdf", "%PDF");
        ASSERT_EQ(library->files().beginAdding(uuid, source), 0);
        c.leave(uuid, source);
        EXPECT_FALSE(FileStore::hasAnyFiles(files()));
        if (c.sourceGone) QFile::remove(source);
        reopen();  // no row and files in the store, yet it opens
        EXPECT_EQ(documents(), 0);
        QStringList expected;
        for (const QString& entry : c.after)
            expected << QString(entry).replace("UU", uuid.left(2)).replace("U", uuid);
        expected.sort();
        EXPECT_EQ(storeEntries(), expected.join(", ").toStdString());
        EXPECT_EQ(library->quarantineOrphanedFiles(), c.orphans);
        EXPECT_EQ(library->quarantineOrphanedFiles(), 0) << "counted once";
    }

    // A committed import whose marker was not dropped yet keeps its folder in place.
    const auto [id, uuid] = add();
    ASSERT_EQ(library->files().beginAdding(uuid, dir.file("quelle.pdf")), 0);
    reopen();
    EXPECT_EQ(readAll(folderOf(uuid) + "/brief.pdf"), "%PDF gespeichert");
    EXPECT_FALSE(QFileInfo::exists(files() + "/.tessora-work"));
}

// The working files of a probe of the database and of an annotation write that died with their
// process go at the next opening; nothing else in the folder is touched.
TEST_F(InterruptedTest, WorkingFilesOfRunsCutShortGoAtTheNextOpening) {
    add();
    const QString probe = root + "/.tessora-probe-" + uuid::newText();
    const QStringList left = {probe + "/probe.sqlite", probe + "/" + leftovers::markerName,
                              files() + "/.tessora-work/.tessora-annotation-" + uuid::newText() + ".pdf"};
    const QStringList kept = {root + "/.tessora-probe-Notizen/x", root + "/Eigenes/.tessora-probe-x"};
    library.reset();
    for (const QString& path : left + kept) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    reopen();
    for (const QString& path : left) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(QDir(root).entryList({".tessora-probe-*"}, QDir::AllEntries | QDir::Hidden),
              QStringList{".tessora-probe-Notizen"});
    for (const QString& path : kept) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(documents(), 1);
}

TEST_F(InterruptedTest, ARemovalCutShortIsFinishedOrUndoneByTheRow) {
    // The row is gone, the folder's removal never came: the last document of the library.
    const auto [removed, removedUUID] = add();
    ASSERT_TRUE(library->deletePermanently(removed));
    reopen();
    EXPECT_EQ(documents(), 0);
    EXPECT_FALSE(QFileInfo::exists(folderOf(removedUUID)));

    // The folder was marked, the row's deletion never came: the document stays whole.
    const auto [kept, keptUUID] = add();
    library->files().beginRemoving(keptUUID);
    reopen();
    EXPECT_EQ(documents(), 1);
    EXPECT_EQ(readAll(folderOf(keptUUID) + "/brief.pdf"), "%PDF gespeichert");
    EXPECT_TRUE(FileStore::hasAnyFiles(files()));
    EXPECT_FALSE(QFileInfo::exists(files() + "/.tessora-work"));
}

// A library whose database file is lost is refused as an incomplete copy, and its unsettled folders
// are left as they are: they are settled only against the database that knows them.
TEST_F(InterruptedTest, AnOpeningThatIsRefusedSettlesNothing) {
    add();
    const auto [id, uuid] = add();
    ASSERT_EQ(library->files().beginAdding(uuid, dir.file("quelle.pdf")), 0);  // committed, marker kept
    library.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(root + "/tessora.sqlite" + suffix);

    EXPECT_THROW(Library{root}, LibraryError);
    EXPECT_EQ(readAll(folderOf(uuid) + "/brief.pdf"), "%PDF gespeichert");
    EXPECT_FALSE(QFileInfo::exists(files() + "/Orphaned"));
}

// The row of a replacement is committed before its file takes the stored file's place; a run cut
// short between the two leaves the rest to the next opening.
TEST_F(InterruptedTest, AReplacementWhoseRowIsCommittedIsFinishedAtTheNextOpening) {
    const auto [id, uuid] = add("%PDF alt");
    FileStore& store = library->files();
    ASSERT_TRUE(store.backup(uuid, "brief.pdf"));
    const QString stored = folderOf(uuid) + "/brief.pdf";
    const auto setSize = [&](qint64 size) {
        library->db().run("UPDATE documents SET size = ? WHERE id = ?", {size, id});
    };

    // A failing row change discards the staged file and leaves everything as it was.
    QString staged = store.stage(QByteArray("%PDF neu"), "brief.pdf", ".pdf");
    EXPECT_THROW(library->replaceStoredFile(id, {uuid, "brief.pdf"}, staged, true,
                                            [&] {
                                                setSize(99);
                                                throw FileStoreError::unstable("brief.pdf");
                                            }),
                 FileStoreError);
    EXPECT_FALSE(QFileInfo::exists(staged));
    EXPECT_EQ(readAll(stored), "%PDF alt");
    EXPECT_EQ(library->document(id)->size, 8);  // the row as before

    // The rename fails after the commit (something stands in the way), as if the run was killed there.
    staged = store.stage(QByteArray("%PDF neu!"), "brief.pdf", ".pdf");
    ASSERT_TRUE(QFile::rename(stored, stored + ".beiseite"));
    dir.write("Bibliothek/Files/" + uuid.left(2) + "/" + uuid + "/brief.pdf/im-weg", "x");
    EXPECT_THROW(library->replaceStoredFile(id, {uuid, "brief.pdf"}, staged, true, [&] { setSize(9); }),
                 FileStoreError);
    QDir(stored).removeRecursively();
    ASSERT_TRUE(QFile::rename(stored + ".beiseite", stored));
    EXPECT_EQ(library->document(id)->size, 9);
    EXPECT_EQ(readAll(stored), "%PDF alt");  // file and row disagree until the next opening

    reopen();
    EXPECT_EQ(readAll(stored), "%PDF neu!");
    EXPECT_EQ(library->document(id)->size, 9);
    EXPECT_FALSE(QFileInfo::exists(folderOf(uuid) + "/original-brief.pdf"));          // dropped with it
    EXPECT_EQ(library->db().scalarInt("SELECT COUNT(*) FROM meta").value_or(-1), 1);  // created_at
    EXPECT_EQ(storeEntries(),
              (QStringList{uuid.left(2), uuid.left(2) + "/" + uuid, uuid.left(2) + "/" + uuid + "/brief.pdf"})
                  .join(", ")
                  .toStdString());

    // A replacement that went through leaves no note and nothing in the work folder.
    staged = library->files().stage(QByteArray("%PDF dritte"), "brief.pdf", ".pdf");
    library->replaceStoredFile(id, {uuid, "brief.pdf"}, staged, false, [&] { setSize(11); });
    EXPECT_EQ(readAll(stored), "%PDF dritte");
    EXPECT_EQ(library->db().scalarInt("SELECT COUNT(*) FROM meta").value_or(-1), 1);
}

// A document deleted for good while its new file was made (a text without terms writes no features
// that would fail for the missing row): its folder does not come back with the new file.
TEST_F(InterruptedTest, AReplacementOfADocumentDeletedMeanwhileBringsNothingBack) {
    const auto [id, uuid] = add();
    const QString staged = library->files().stage(QByteArray("%PDF neu"), "brief.pdf", ".pdf");
    const auto file = library->deletePermanently(id);
    ASSERT_TRUE(file);
    library->files().remove(file->uuid);
    try {
        library->replaceStoredFile(id, *file, staged, false, [&] {
            library->db().run("UPDATE documents SET size = 8 WHERE id = ?", {id});
        });
        ADD_FAILURE() << "no error";
    } catch (const LibraryError& error) {
        EXPECT_EQ(error.kind(), LibraryError::Kind::notFound);
    }
    EXPECT_FALSE(QFileInfo::exists(folderOf(uuid)));
    EXPECT_FALSE(QFileInfo::exists(staged));
    EXPECT_EQ(library->db().scalarInt("SELECT COUNT(*) FROM meta").value_or(-1), 1);  // created_at
}

// A replacement runs whole inside the guard it is given, or not at all: one the guard leaves out
// deletes its staged file and changes nothing, also when the guard fails before it runs it.
TEST_F(InterruptedTest, AReplacementRunsInsideItsGuardOrNotAtAll) {
    const auto [id, uuid] = add("%PDF alt");
    const QString stored = folderOf(uuid) + "/brief.pdf";
    const auto setSize = [&](qint64 size) {
        library->db().run("UPDATE documents SET size = ? WHERE id = ?", {size, id});
    };
    struct Case {
        const char* name;
        StoredFileGuard guard;
        bool replaced;
    };
    bool insideGuard = false;
    const Case cases[] = {
        {"left out", [](qint64, const std::function<void()>&) {}, false},
        {"failing", [](qint64, const std::function<void()>&) { throw FileStoreError::unstable("brief.pdf"); },
         false},
        {"run",
         [&](qint64 documentID, const std::function<void()>& replace) {
             EXPECT_EQ(documentID, id);
             insideGuard = true;
             replace();
             insideGuard = false;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString staged = library->files().stage(QByteArray("%PDF neu"), "brief.pdf", ".pdf");
        bool replaced = false;
        try {
            replaced = library->replaceStoredFile(
                id, {uuid, "brief.pdf"}, staged, false,
                [&] {
                    EXPECT_TRUE(insideGuard);
                    setSize(42);
                },
                c.guard);
        } catch (const FileStoreError&) {
        }
        EXPECT_EQ(replaced, c.replaced);
        EXPECT_FALSE(QFileInfo::exists(staged));
        EXPECT_EQ(readAll(stored), c.replaced ? "%PDF neu" : "%PDF alt");
        EXPECT_EQ(library->document(id)->size, c.replaced ? 42 : 8);
        EXPECT_EQ(library->db().scalarInt("SELECT COUNT(*) FROM meta").value_or(-1), 1);  // created_at
    }
}

// Temporary files of interrupted writes go at the next opening; what the user put into the store's
// folders stays.
TEST_F(InterruptedTest, LeftoversOfInterruptedWritesGoAndNothingElse) {
    const auto [id, uuid] = add();
    const QString work = files() + "/.tessora-work";
    for (const char* name : {".tessora-store-1", ".tessora-backup-2", ".tessora-ocr-3.pdf", "staged-4.pdf"})
        dir.write(QStringLiteral("Bibliothek/Files/.tessora-work/") + name, "halb");
    dir.write("Bibliothek/Files/" + uuid.left(2) + "/" + uuid + "/.notiz", "vom Benutzer");
    dir.write("Bibliothek/Files/.versteckt", "vom Benutzer");
    reopen();
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_EQ(readAll(folderOf(uuid) + "/.notiz"), "vom Benutzer");
    EXPECT_EQ(readAll(files() + "/.versteckt"), "vom Benutzer");
    EXPECT_EQ(readAll(folderOf(uuid) + "/brief.pdf"), "%PDF gespeichert");
}
