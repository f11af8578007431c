#include "platform/WorkFolder.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/TemporaryFile.h"
#include "platform/Uuid.h"
#include "support/Printers.h"
#include "support/TempDir.h"

using namespace tessora;

// What a run cut short left goes; what a running one holds, and every name not of the pattern, stays. A
// folder of the pattern goes only when it holds the marker or nothing: one of the user's that happens to
// carry such a name stays with what it holds.
TEST(WorkFolderTest, OnlyAbandonedEntriesOfThePatternAreRemoved) {
    test::TempDir dir;
    const QString prefix = ".tessora-export-";
    const QString marker = QString::fromLatin1(leftovers::markerName);
    const QString uuid = uuid::newText();
    const WorkFolder running(dir.path(), prefix);
    dir.write(QFileInfo(running.path()).fileName() + "/Teil.pdf", "x");
    TemporaryFile writing(dir.path(), prefix + uuid::newText() + ".pdf");
    using Kind = WorkFolder::Kind;
    struct Entry {
        QStringList files;
        std::optional<Kind> removedBy;
    };
    const QString abandoned = prefix + uuid::newText(), users = prefix + uuid::newText();
    const std::vector<Entry> entries = {
        {{abandoned + "/" + marker, abandoned + "/Posteingang/Brief.pdf"}, Kind::folders},
        {{prefix + uuid::newText() + "/"}, Kind::folders},      // an empty one
        {{users + "/Brief.pdf", users + "/Ablage/Rechnung.pdf"}, std::nullopt},
        {{prefix + uuid::newText()}, Kind::files},              // an abandoned file
        {{prefix + uuid::newText() + ".pdf"}, Kind::files},     // the same with a suffix
        {{prefix + "Urlaub.pdf"}, std::nullopt},
        {{prefix + uuid + "x"}, std::nullopt},
        {{"tessora-Export-1.2.25, 10-00/metadaten.csv"}, std::nullopt},
        {{"Mein" + prefix + uuid::newText()}, std::nullopt},
    };
    for (const Entry& entry : entries)
        for (const QString& file : entry.files)
            ASSERT_TRUE(file.endsWith('/') ? QDir().mkpath(dir.file(file)) : !dir.write(file, "x").isEmpty());

    for (const Kind kind : {Kind::folders, Kind::files}) {
        WorkFolder::removeAbandoned(dir.path(), prefix, kind);
        for (const Entry& entry : entries) {
            const bool gone = entry.removedBy && (*entry.removedBy == Kind::folders || kind == Kind::files);
            const QString& first = entry.files.front();
            EXPECT_EQ(QFileInfo::exists(dir.file(first.section('/', 0, 0))), !gone)
                << first.toStdString() << " after the sweep of " << int(kind);
            if (!gone) {
                for (const QString& file : entry.files)
                    EXPECT_TRUE(QFileInfo::exists(dir.file(file))) << file.toStdString();
            }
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
    EXPECT_FALSE(QFileInfo::exists(dir.file("Sicherung/") + leftovers::markerName));
    const QString abandoned = dir.file(".tessora-backup-" + uuid::newText());
    ASSERT_TRUE(QDir().mkpath(abandoned + "/Teil"));
    dir.write(QFileInfo(abandoned).fileName() + "/" + leftovers::markerName, "");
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
    EXPECT_EQ(QDir(WorkFolder::registryFolder())
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QFileInfo(away).fileName(), QFileInfo(running.path()).fileName()}));
    QFile::remove(away);
}

// A folder left to the next start (by a run stopped at the program's end) stays with its note; a sweep that
// is stopped itself leaves what it did not remove still marked, and the next sweep takes the rest.
TEST(WorkFolderTest, ALeftFolderGoesAtTheNextSweepsAlsoWhenOneIsStopped) {
    test::TempDir dir;
    QString left;
    {
        WorkFolder work(dir.path(), ".tessora-export-");
        left = work.path();
        for (int i = 0; i < 20; ++i)
            dir.write(QFileInfo(left).fileName() + QString("/contents/Dokument %1.pdf").arg(i), "x");
        work.leave();
    }
    const QString note = WorkFolder::registryFolder() + "/" + QFileInfo(left).fileName();
    ASSERT_TRUE(QFileInfo::exists(left + "/contents/Dokument 3.pdf"));
    ASSERT_TRUE(QFileInfo(note).isSymLink());

    int asked = 0;
    WorkFolder::removeAbandonedListed([&] { return ++asked > 5; });
    EXPECT_GT(asked, 5);
    EXPECT_TRUE(QFileInfo::exists(left + "/" + leftovers::markerName));
    EXPECT_TRUE(QFileInfo(note).isSymLink());

    WorkFolder::removeAbandonedListed();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_FALSE(QFileInfo(note).isSymLink());
}

// The list's notes are only ever the program's own: a note that an earlier release's copied library,
// an edit or damage made to point elsewhere leads the sweep nowhere. A folder goes only when the note's
// absolute, clean target carries the note's name, which is a working folder's, and holds the marker
// (or nothing); the notes of all other targets are dropped, also of a target that is a link or a file,
// which the next start would otherwise look at again.
TEST(WorkFolderTest, TheListLeadsOnlyToWorkingFoldersThatCarryTheMarker) {
    test::TempDir dir;
    const QString marker = QString::fromLatin1(leftovers::markerName);
    // What stands at the note's target.
    enum class Made { folder, linkToFolder, file };
    struct Case {
        const char* what;
        QString note;    // the note's name
        QString target;  // the link's text
        QString folder;  // the folder it reaches, relative to the test's folder
        QStringList files;
        bool removed;
        Made made = Made::folder;
    };
    const auto named = [](const char* prefix) { return QString::fromLatin1(prefix) + uuid::newText(); };
    const QString marked = named(".tessora-backup-"), empty = named(".tessora-export-");
    const QString unmarked = named(".tessora-restore-"), library = named(".tessora-adoption-");
    const QString relative = named(".tessora-backup-"), unclean = named(".tessora-probe-");
    const QString other = named(".tessora-export-"), otherTarget = named(".tessora-export-");
    const QString foreign = named(".tessora-table-");
    const QString linked = named(".tessora-backup-"), file = named(".tessora-export-");
    const std::vector<Case> cases = {
        {"a working folder with the marker", marked, dir.file(marked), marked, {marker, "Teil/x"}, true},
        {"an empty working folder", empty, dir.file(empty), empty, {}, true},
        {"a user's folder",
         named(".tessora-backup-"),
         dir.file("Dokumente"),
         "Dokumente",
         {"Brief.pdf"},
         false},
        {"a user's folder under its own name",
         "Dokumente",
         dir.file("Dokumente"),
         "Dokumente",
         {"Brief.pdf"},
         false},
        {"a library opened where a working folder was",
         library,
         dir.file(library),
         library,
         {"tessora.sqlite", ".tessora.lock", "Files/AB/x"},
         false},
        {"the right name without the marker",
         unmarked,
         dir.file(unmarked),
         unmarked,
         {"Bibliothek/x"},
         false},
        {"a relative path", relative, "Ablage/" + relative, "Ablage/" + relative, {marker}, false},
        {"a path through \"..\"", unclean, dir.file("Ablage/../" + unclean), unclean, {marker}, false},
        {"another working folder's name", other, dir.file(otherTarget), otherTarget, {marker}, false},
        {"a temporary file's name", foreign, dir.file(foreign), foreign, {marker}, false},
        {"a link to a marked folder under the right name",
         linked,
         dir.file(linked),
         "Ablage",
         {marker, "Brief.pdf"},
         false,
         Made::linkToFolder},
        {"a file under the right name", file, dir.file(file), file, {}, false, Made::file},
    };
    QDir().mkpath(WorkFolder::registryFolder());
    std::vector<QString> reached;
    for (const Case& c : cases) {
        const QString& folder = c.folder;
        if (c.made == Made::file) {
            dir.write(folder, "Brief");
        } else {
            QDir().mkpath(dir.file(folder));
            for (const QString& file : c.files) dir.write(folder + "/" + file, "x");
        }
        if (c.made == Made::linkToFolder) {
            ASSERT_TRUE(QFile::link(dir.file(folder), c.target)) << c.what;
        }
        reached.push_back(dir.file(folder));
        ASSERT_TRUE(QFile::link(c.target, WorkFolder::registryFolder() + "/" + c.note)) << c.what;
    }
    // A relative note would be read against the working directory.
    const QString working = QDir::currentPath();
    QDir::setCurrent(dir.path());
    WorkFolder::removeAbandonedListed();
    QDir::setCurrent(working);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(QFileInfo::exists(reached[i]), !cases[i].removed) << cases[i].what;
        if (!cases[i].removed) {
            for (const QString& file : cases[i].files)
                EXPECT_TRUE(QFileInfo::exists(reached[i] + "/" + file)) << cases[i].what;
        }
        EXPECT_FALSE(QFileInfo(WorkFolder::registryFolder() + "/" + cases[i].note).isSymLink())
            << cases[i].what;
    }
}

#ifdef SYS_flock
// Makes the calling process die at its next call of any of the system calls.
bool dieAtSystemCalls(const std::vector<long>& numbers) {
    std::vector<sock_filter> filter;
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const long number : numbers) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(number), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Wherever a run is killed while its working folder is being made, the next start's sweep leaves
// nothing behind: no folder, no note.
TEST(WorkFolderTest, AKillWhileTheFolderIsMadeLeavesNothingTheStartKeeps) {
    struct Step {
        const char* what;
        std::vector<long> calls;
    };
    std::vector<Step> steps = {
        {"at the note", {SYS_symlinkat}}, {"at the folder", {SYS_mkdirat}}, {"at the lock", {SYS_flock}}};
#ifdef SYS_symlink
    steps[0].calls.push_back(SYS_symlink);
    steps[1].calls.push_back(SYS_mkdir);
#endif
    QDir().mkpath(WorkFolder::registryFolder());
    for (const Step& step : steps) {
        test::TempDir dir;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!dieAtSystemCalls(step.calls)) ::_exit(3);
            const WorkFolder killed(dir.path(), ".tessora-backup-");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "no system call filter here";
        ASSERT_TRUE(WIFSIGNALED(status)) << step.what;

        WorkFolder::removeAbandonedListed();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList())
            << step.what;
        for (const QFileInfo& note :
             QDir(WorkFolder::registryFolder())
                 .entryInfoList(QDir::System | QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot))
            EXPECT_FALSE(note.symLinkTarget().startsWith(dir.path())) << step.what;
    }
}

// Wherever a run is killed while its complete folder takes its final name, the next start leaves either
// nothing or the whole folder under that name, without the marker: never a hidden copy that no sweep
// removes, nor a finished folder that carries the marker on.
TEST(WorkFolderTest, AKillWhileTheFolderTakesItsNameLeavesNothingHidden) {
    struct Step {
        const char* what;
        std::vector<long> calls;
    };
    std::vector<Step> steps = {{"at the rename", {SYS_renameat2, SYS_renameat}},
                               {"at the removal of the marker", {SYS_unlinkat}}};
#ifdef SYS_rename
    steps[0].calls.push_back(SYS_rename);
    steps[1].calls.push_back(SYS_unlink);
#endif
#ifdef SYS_rmdir
    steps.push_back({"at the removal of the working folder", {SYS_rmdir}});
#endif
    const QStringList content = {"tessora.sqlite", "Files/AB/Brief.pdf", "Import/Scan.pdf"};
    QDir().mkpath(WorkFolder::registryFolder());
    for (const Step& step : steps) {
        test::TempDir dir;
        const QString target = dir.file("tessora-Sicherung-1.2.25, 10-00");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            WorkFolder killed(dir.path(), ".tessora-backup-");
            for (const QString& file : content) {
                const QString path = killed.contents() + "/" + file;
                QDir().mkpath(QFileInfo(path).path());
                QFile written(path);
                if (!written.open(QIODevice::WriteOnly) || written.write("x") != 1) ::_exit(4);
                written.close();
            }
            if (!dieAtSystemCalls(step.calls)) ::_exit(3);
            killed.moveTo(target);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "no system call filter here";
        ASSERT_TRUE(WIFSIGNALED(status)) << step.what << ", status " << status;

        WorkFolder::removeAbandonedListed();
        const QStringList left =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (left.isEmpty()) continue;
        EXPECT_EQ(left.join(" | "), QFileInfo(target).fileName()) << step.what;
        for (const QString& file : content)
            EXPECT_TRUE(QFileInfo::exists(target + "/" + file)) << step.what << ": " << file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target + "/" + leftovers::markerName)) << step.what;
    }
}
#endif
