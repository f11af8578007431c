#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <thread>

#include "platform/FileSystemError.h"
#include "platform/Leftovers.h"
#include "platform/Uuid.h"
#include "platform/WorkFolder.h"
#include "storage/Library.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

struct LibraryBackupTest : ::testing::Test {
    test::TempDir dir;
    QString root = dir.file("Bibliothek");
    std::unique_ptr<Library> library = std::make_unique<Library>(root);

    // Stores a file and then its document with text, tags and features, as an import does.
    QString add(DocumentState state = DocumentState::inbox) {
        const QString uuid = uuid::newText();
        const QString source = dir.write("quelle/" + uuid + ".pdf", uuid.toUtf8());
        library->files().store(source, uuid, "brief.pdf");
        DocumentDraft draft;
        draft.uuid = uuid;
        draft.name = "Brief";
        draft.filename = "brief.pdf";
        draft.ext = "pdf";
        draft.state = state;
        draft.text = "Rechnung Nummer " + uuid;
        draft.tags = {"Steuer"};
        library->addDocument(draft, {{"rechnung", 2}, {"nummer", 1}}, 3);
        return uuid;
    }

    // The entries of a folder without the live journal files of an open database.
    static QStringList entries(const QString& folder) {
        QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeIf([](const QString& n) { return n.endsWith("-wal") || n.endsWith("-shm"); });
        return names;
    }

    QString errorOf(const QString& target) {
        try {
            library->makeBackup(target);
        } catch (const UserError& error) {
            return error.errorDescription();
        }
        return "no error";
    }
};

}  // namespace

// The lock and the journals belong to a running library, not to its content: a backup leaves them out,
// and opens as a library all the same. So does the marker of a working folder that a restore from a
// backup whose run was cut short brought into the library: a backup is no working folder.
TEST_F(LibraryBackupTest, ABackupHoldsTheLibrarysContentOnly) {
    const QString uuid = add();
    dir.write("Bibliothek/Import/scan.pdf", "scan");
    dir.write(QStringLiteral("Bibliothek/") + leftovers::markerName, "");
    const QString target = dir.file("Sicherung");
    library->makeBackup(target);
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name),
              (QStringList{"Files", "Import", "tessora.sqlite"}));
    library.reset();
    Library copy(target);
    EXPECT_EQ(copy.document(1)->uuid, uuid);
    copy.db().quickCheck();
}

TEST_F(LibraryBackupTest, AVerifiedCopyWhileAnotherThreadKeepsImporting) {
    for (int i = 0; i < 20; ++i) add(i % 5 == 0 ? DocumentState::trash : DocumentState::inbox);
    dir.write("Bibliothek/Import/scan.pdf", "scan");
    dir.write("Bibliothek/notiz.txt", "eigene Datei");

    std::atomic<bool> stop{false};
    std::atomic<int> imported{0};
    std::thread importer([&] {
        while (!stop) {
            add();
            ++imported;
        }
    });
    while (imported < 5) std::this_thread::yield();
    const QString target = dir.file("Sicherung");
    library->makeBackup(target);
    stop = true;
    importer.join();

    QStringList content = entries(root);
    content.removeAll(".tessora.lock");  // the running library's, not the backup's
    EXPECT_EQ(entries(target), content);
    EXPECT_TRUE(QFile::exists(target + "/Import/scan.pdf"));
    EXPECT_TRUE(QFile::exists(target + "/notiz.txt"));
    EXPECT_TRUE(
        QDir(dir.path()).entryList({".*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "no working folder left beside the backup";
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    Library copy(target);
    copy.db().quickCheck();
    const auto rows =
        copy.db().query("SELECT uuid, filename FROM documents", {},
                        [](const SQLiteStatement& s) { return std::pair(s.columnText(0), s.columnText(1)); });
    EXPECT_GE(rows.size(), 25u);
    for (const auto& [uuid, filename] : rows) {
        QFile stored(copy.files().url(uuid, filename));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << uuid.toStdString();
        EXPECT_EQ(stored.readAll(), uuid.toUtf8());
        EXPECT_EQ(stored.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    }
    EXPECT_EQ(copy.db().scalarInt("SELECT COUNT(*) FROM documents WHERE state = 'trash'"), 4);
    // The full-text index came along with its rows.
    EXPECT_EQ(copy.db().scalarInt("SELECT COUNT(*) FROM documents_fts"), qint64(rows.size()));
    EXPECT_EQ(copy.db().scalarInt("SELECT COUNT(*) FROM features"), 2 * qint64(rows.size()));
    EXPECT_EQ(copy.db().scalarInt("SELECT COUNT(*) FROM document_tags"), qint64(rows.size()));
}

TEST_F(LibraryBackupTest, Refusals) {
    add();
    const QString exists = "Datenbankfehler: Sicherungsziel existiert bereits.";
    const QString inside = "Datenbankfehler: Sicherung darf nicht in der Bibliothek liegen.";
    QDir().mkpath(dir.file("leer"));
    dir.write("datei", "x");
    ASSERT_TRUE(QFile::link(dir.file("nirgends"), dir.file("toter-link")));
    ASSERT_TRUE(QFile::link(root + "/Import", dir.file("abkürzung")));
    ASSERT_TRUE(QFile::link(root, dir.file("bibliothek-link")));
    const std::pair<QString, QString> cases[] = {
        {dir.file("leer"), exists},
        {dir.file("datei"), exists},
        {dir.file("toter-link"), exists},
        {root, exists},
        {root + "/Sicherung", inside},
        {root + "/Files/neu/Sicherung", inside},
        {dir.file("abkürzung/Sicherung"), inside},
        {dir.file("abkürzung/../Sicherung"), inside},  // ".." from inside the library
        {dir.file("bibliothek-link"), exists},
        {dir.file("bibliothek-link/../Bibliothek/x"), inside},
        {dir.file("fehlt/../Bibliothek/x"), inside},
    };
    const QStringList before =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList libraryBefore = entries(root);
    for (const auto& [target, error] : cases) EXPECT_EQ(errorOf(target), error) << target.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(entries(root), libraryBefore);
    EXPECT_TRUE(QDir(root + "/Import").isEmpty());

    // A sibling whose name only begins with the library's name is outside it.
    library->makeBackup(root + "-Kopie");
    EXPECT_TRUE(QFile::exists(root + "-Kopie/tessora.sqlite"));
}

TEST_F(LibraryBackupTest, AFileTheLibraryLacksIsNamedNotAFailure) {
    add();
    const QString uuid = add(DocumentState::trash);
    QFile::remove(library->files().url(uuid, "brief.pdf"));
    EXPECT_EQ(library->makeBackup(dir.file("Sicherung")), QStringList{"Brief"});
    Library copy(dir.file("Sicherung"));
    EXPECT_EQ(copy.db().scalarInt("SELECT COUNT(*) FROM documents"), 2);
    EXPECT_TRUE(
        QDir(dir.path()).entryList({".*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(LibraryBackupTest, ATargetWithoutItsParentFailsAtTheCopy) {
    add();
    EXPECT_THROW(library->makeBackup(dir.file("fehlt/Sicherung")), FileSystemError);
    EXPECT_FALSE(QFileInfo::exists(dir.file("fehlt")));
}

// A backup cut short leaves its working folder, with its marker, beside the target; the next backup into
// that folder removes it, but never a running backup's folder, a folder of that name without the marker
// or anything that is not of its kind.
TEST_F(LibraryBackupTest, StaleWorkingFoldersOfBackupsCutShortGo) {
    add();
    const QString stale = dir.file("Ziel/.tessora-backup-" + uuid::newText());
    const QString running = dir.file("Ziel/.tessora-backup-" + uuid::newText());
    dir.write(QDir(dir.path()).relativeFilePath(stale) + "/tessora.sqlite", "halb");
    dir.write(QDir(dir.path()).relativeFilePath(stale) + "/" + leftovers::markerName, "");
    dir.write(QDir(dir.path()).relativeFilePath(running) + "/tessora.sqlite", "halb");
    const QStringList others = {".tessora-backup-kein-uuid", ".tessora-backup-" + uuid::newText() + "-x",
                                ".tessora-backup-" + uuid::newText(), "Eigene Sicherung"};
    for (const QString& name : others) dir.write("Ziel/" + name + "/inhalt", "vom Benutzer");
    dir.write("Ziel/.tessora-backup-" + uuid::newText(), "eine Datei");
    const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    library->makeBackup(dir.file("Ziel/Sicherung"));
    ::close(held);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(running + "/tessora.sqlite"));
    for (const QString& name : others) EXPECT_TRUE(QFileInfo::exists(dir.file("Ziel/" + name + "/inhalt")));
    QStringList left = entries(dir.file("Ziel"));
    left.removeIf([](const QString& name) { return !name.startsWith(".tessora-backup-"); });
    EXPECT_EQ(left.size(), 5);  // the running one, the three that are no working folders, the file
}

// A backup stopped because the program ends stops soon, also in the middle of a large file, and makes
// no backup: what it copied so far is left, marked, to the next start's sweep (removing it would take
// as long as the copy), which removes it.
TEST_F(LibraryBackupTest, AStoppedBackupLeavesItsCopyToTheStartsSweep) {
    add();
    // A large file of the library that takes no room on the disk.
    constexpr qint64 large = qint64(4) << 30;
    QDir().mkpath(root + "/Files/Orphaned/alt");
    QFile file(root + "/Files/Orphaned/alt/gross.pdf");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(large));
    file.close();
    QDir().mkpath(dir.file("Ziel"));
    // Its copy in the backup's working folder, once the copy is inside it.
    const auto copied = [&] {
        for (const QString& name :
             QDir(dir.file("Ziel")).entryList({".tessora-backup-*"}, QDir::Dirs | QDir::Hidden))
            if (const QFileInfo copy(dir.file("Ziel/" + name + "/contents/Files/Orphaned/alt/gross.pdf"));
                copy.exists())
                return copy.size();
        return qint64(0);
    };
    std::atomic<qint64> seen{0};
    const auto stopWanted = [&] {
        seen = std::max(seen.load(), copied());
        return seen > 0;
    };

    const QString target = dir.file("Ziel/Sicherung");
    EXPECT_THROW(library->makeBackup(target, stopWanted), UserError);
    EXPECT_LT(seen, large);
    EXPECT_FALSE(QFileInfo::exists(target));
    const QStringList left = entries(dir.file("Ziel"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].startsWith(".tessora-backup-"));
    EXPECT_TRUE(QFileInfo::exists(dir.file("Ziel/" + left[0] + "/") + leftovers::markerName));

    WorkFolder::removeAbandonedListed();
    EXPECT_EQ(entries(dir.file("Ziel")), QStringList());
    EXPECT_TRUE(QFileInfo::exists(root + "/Files/Orphaned/alt/gross.pdf"));
}
