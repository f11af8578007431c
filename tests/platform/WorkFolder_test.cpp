#include "platform/WorkFolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "platform/TemporaryFile.h"
#include "platform/Uuid.h"
#include "support/Printers.h"
#include "support/TempDir.h"

using namespace tessora;

// What a run cut short left goes; what a running one holds, and every name not of the pattern, stays.
TEST(WorkFolderTest, OnlyAbandonedEntriesOfThePatternAreRemoved) {
    test::TempDir dir;
    const QString prefix = ".tessora-export-";
    const QString uuid = uuid::newText();
    const WorkFolder running(dir.path(), prefix);
    dir.write(QFileInfo(running.path()).fileName() + "/Teil.pdf", "x");
    TemporaryFile writing(dir.path(), prefix + uuid::newText() + ".pdf");
    using Kind = WorkFolder::Kind;
    struct Entry {
        QString name;
        std::optional<Kind> removedBy;
    };
    const std::vector<Entry> entries = {
        {prefix + uuid::newText() + "/Posteingang/Brief.pdf", Kind::folders},  // an abandoned folder
        {prefix + uuid::newText(), Kind::files},                               // an abandoned file
        {prefix + uuid::newText() + ".pdf", Kind::files},                      // the same with a suffix
        {prefix + "Urlaub.pdf", std::nullopt},
        {prefix + uuid + "x", std::nullopt},
        {"tessora-Export-1.2.25, 10-00/metadaten.csv", std::nullopt},
        {"Mein" + prefix + uuid::newText(), std::nullopt},
    };
    for (const Entry& entry : entries) ASSERT_FALSE(dir.write(entry.name, "x").isEmpty());

    for (const Kind kind : {Kind::folders, Kind::files}) {
        WorkFolder::removeAbandoned(dir.path(), prefix, kind);
        for (const Entry& entry : entries) {
            const bool gone = entry.removedBy && (*entry.removedBy == Kind::folders || kind == Kind::files);
            EXPECT_EQ(QFileInfo::exists(dir.file(entry.name.section('/', 0, 0))), !gone)
                << entry.name.toStdString() << " after the sweep of " << int(kind);
        }
    }
    EXPECT_TRUE(QFileInfo::exists(running.path() + "/Teil.pdf"));
    EXPECT_TRUE(QFileInfo::exists(writing.path()));
}

// A finished run's folder takes its final name, never over what is there; an unfinished one goes, and
// what a killed run left goes when the next folder of its prefix is made.
TEST(WorkFolderTest, AFolderMovesToItsNameOrGoes) {
    test::TempDir dir;
    QString left;
    {
        WorkFolder work(dir.path(), ".tessora-backup-");
        left = work.path();
        dir.write("Besetzt/x", "x");
        EXPECT_EQ(work.moveTo(dir.file("Besetzt")), EEXIST);
        EXPECT_EQ(work.moveTo(dir.file("Sicherung")), 0);
    }
    EXPECT_TRUE(QFileInfo(dir.file("Sicherung")).isDir());
    const QString abandoned = dir.file(".tessora-backup-" + uuid::newText());
    ASSERT_TRUE(QDir().mkpath(abandoned + "/Teil"));
    {
        const WorkFolder unfinished(dir.path(), ".tessora-backup-");
        EXPECT_FALSE(QFileInfo::exists(abandoned));
        left = unfinished.path();
    }
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Besetzt", "Sicherung"}));
}

// A folder that a killed run left is found wherever it lies, by the note each folder leaves in the
// user's list; a running one, and a note whose folder is on a drive that is away, stay.
TEST(WorkFolderTest, TheListFindsAbandonedFoldersAnywhere) {
    test::TempDir dir;
    QDir().mkpath(dir.file("Ziel"));
    // A run in a process of its own that dies without cleaning up.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const WorkFolder killed(dir.file("Ziel"), ".tessora-restore-");
        const QByteArray path = QFile::encodeName(killed.path());
        [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], path.constData(), size_t(path.size()));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray leftPath(4096, '\0');
    const ssize_t length = ::read(pipeEnds[0], leftPath.data(), size_t(leftPath.size()));
    ::close(pipeEnds[0]);
    ASSERT_GT(length, 0);
    leftPath.truncate(length);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QString left = QFile::decodeName(leftPath);
    dir.write(QFileInfo(left).fileName().prepend("Ziel/") + "/Bibliothek/library.sqlite", "x");

    const WorkFolder running(dir.path(), ".tessora-restore-");
    const QString away = WorkFolder::registryFolder() + "/.tessora-export-" + uuid::newText();
    ASSERT_TRUE(QFile::link("/nicht/eingehängt/.tessora-export-1", away));
    const QString gone = WorkFolder::registryFolder() + "/.tessora-backup-" + uuid::newText();
    ASSERT_TRUE(QFile::link(dir.file("Ziel/.tessora-backup-weg"), gone));

    WorkFolder::removeAbandonedListed();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(running.path()));
    EXPECT_TRUE(QFileInfo(away).isSymLink());
    EXPECT_FALSE(QFileInfo(gone).isSymLink());
    EXPECT_EQ(QDir(WorkFolder::registryFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QFileInfo(away).fileName(), QFileInfo(running.path()).fileName()}));
    QFile::remove(away);
}
