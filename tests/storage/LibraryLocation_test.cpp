/*
 * Checks how a folder is judged as the place for a library and how its folders are created there.
 * The check takes a path and a function that names the file system of a folder, and returns the
 * resolved path, what was found in the folder, and lists of errors and warnings. The tests vary
 * one input at a time: the path's names, links, contents, file system type and write access. Whole
 * lists are compared, so an extra message fails a test as surely as a missing one.
 */
#include "storage/LibraryLocation.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/FileSystemError.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

// The expected messages are compared word for word, so a change of wording in the program has to
// be repeated here.
const QString notAFolder = "Der Pfad ist kein Ordner.";
const QString systemFolder = "Bitte wählen Sie keinen System- oder Programmordner.";
const QString applicationFolder = "Die Bibliothek darf nicht im Programmordner liegen.";
const QString cloudFolder =
    "Cloud-Ordner (iCloud, Dropbox, OneDrive, Google Drive) sind für die Datenbank nicht geeignet. Bitte "
    "wählen Sie einen lokalen Ordner.";
const QString networkFolder =
    "Netzwerkordner werden nicht unterstützt. Bitte wählen Sie einen lokalen Ordner.";
const QString remainsWarning =
    "Der Ordner enthält bereits Dateien aus einer früheren oder unvollständigen Bibliothek. Bitte einen "
    "leeren Ordner wählen oder die Datenbank reparieren.";

// A local file system for every folder, so the tests do not depend on where the temporary folder lives.
std::optional<QString> local(const QString&) { return QStringLiteral("ext4"); }

LibraryLocationCheck checked(const QString& folder) { return LibraryLocation::check(folder, local); }

// Lists write probes left behind in a folder. QDir::Hidden is needed because the names begin with
// a dot; without it the list would be empty even if a probe had stayed.
QStringList writeTestFiles(const QString& folder) {
    return QDir(folder).entryList({".tessora-write-test-*"}, QDir::Files | QDir::Hidden);
}

// A folder in which nobody may write: a read-only bind mount for root (whom modes do not stop),
// mode 0555 for everybody else.
class ReadOnlyFolder {
public:
    // Takes effect for as long as the object lives. A failure is not thrown but kept in ok_, which
    // the caller has to ask before relying on the folder.
    explicit ReadOnlyFolder(const QString& path) : path_(path) {
        QDir().mkpath(path);
        if (::geteuid() != 0) {
            ok_ = ::chmod(QFile::encodeName(path).constData(), 0555) == 0;
            return;
        }
        const QByteArray native = QFile::encodeName(path);
        // The folder is bound to itself first, because Linux ignores MS_RDONLY on the call that
        // makes a bind mount. The remount then makes this one mount read-only and leaves the file
        // system around it writable.
        mounted_ = ::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) == 0;
        // mounted_ is kept apart from ok_: if the remount fails, the bind mount exists all the
        // same and has to be undone.
        ok_ = mounted_ &&
              ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    // The mount goes first, as a chmod on a read-only mount would fail. MNT_DETACH takes it out of
    // the tree even if something still has it in use. The mode 0755 lets the owner write again;
    // the folder itself stays.
    ~ReadOnlyFolder() {
        const QByteArray native = QFile::encodeName(path_);
        if (mounted_) ::umount2(native.constData(), MNT_DETACH);
        ::chmod(native.constData(), 0755);
    }
    bool ok() const { return ok_; }

private:
    QString path_;
    bool mounted_ = false;
    bool ok_ = false;
};

}  // namespace

TEST(LibraryLocationTest, DefaultAndLegacyFolders) {
    EXPECT_EQ(LibraryLocation::defaultURL(), QDir::homePath() + "/Documents/tessora");
    EXPECT_EQ(LibraryLocation::legacyURL(), QDir::homePath() + "/.local/share/tessora");
}

TEST(LibraryLocationTest, FolderPaths) {
    test::TempDir dir;
    // The check resolves links, so the expected paths have to start from the resolved temporary
    // folder as well.
    const QString tmp = QFileInfo(dir.path()).canonicalFilePath();
    const QString app = QDir::cleanPath(QCoreApplication::applicationDirPath());
    struct Case {
        QString path;
        QStringList errors;  // besides a missing write permission, which depends on the user
    };
    // The near misses matter as much as the hits. System folders are matched by whole names, so
    // "/Applications2" passes. Cloud names ignore case ("ONEDRIVE") and may carry a suffix
    // ("Dropbox-Archiv"), yet "Megatron" is not taken for "MEGA". "Mobile Documents" itself
    // passes, while the folder below it does not.
    const Case cases[] = {
        {"/", {systemFolder}},
        {"/Applications/Bibliothek", {systemFolder}},
        {"/usr/local/x", {systemFolder}},
        {"/etc/tessora", {systemFolder}},
        {"/lib64/x", {systemFolder}},
        {"/var/lib/tessora", {systemFolder}},
        {"/Applications2", {}},
        {"/Library2/x", {}},
        {"/run/media/anna/USB/tessora", {}},
        {QDir::homePath() + "/Library/tessora", {}},
        {tmp + "/Library/Mobile Documents", {}},
        {tmp + "/Library/Mobile Documents/com~apple~CloudDocs/x", {cloudFolder}},
        {tmp + "/Dropbox", {cloudFolder}},
        {tmp + "/Dropbox-Archiv/2024", {cloudFolder}},
        {tmp + "/ONEDRIVE", {cloudFolder}},
        {tmp + "/Nextcloud/Dokumente", {cloudFolder}},
        {tmp + "/pCloudDrive/x", {cloudFolder}},
        {tmp + "/MEGA", {cloudFolder}},
        {tmp + "/Megatron", {}},
        {tmp + "/Bibliothek", {}},
        {tmp + "/a/../Bibliothek", {}},
    };
    for (const Case& c : cases) {
        LibraryLocationCheck result = checked(c.path);
        // Only the end of the message is fixed, since the folder's path stands before it. Root may
        // write below "/usr" where others may not, so the message would make the result depend on
        // who runs the test.
        result.errors.removeIf([](const QString& e) { return e.endsWith("fehlt die Schreibberechtigung."); });
        EXPECT_EQ(result.errors, c.errors) << c.path.toStdString();
    }
    // The ".." is resolved although the folder "a" does not exist.
    EXPECT_EQ(checked(tmp + "/a/../Bibliothek").url, tmp + "/Bibliothek");
    // The build may live below a system folder, so only this error is asked for.
    EXPECT_TRUE(checked(app + "/Bibliothek").errors.contains(applicationFolder));
    // The program folder itself is refused like anything below it. Adding "2" gives a sibling
    // whose path merely begins with the same characters, and that one must pass.
    EXPECT_TRUE(checked(app).errors.contains(applicationFolder));
    EXPECT_FALSE(checked(app + "2").errors.contains(applicationFolder));
}

TEST(LibraryLocationTest, AFolderReachedThroughALinkIsTestedAtItsTarget) {
    test::TempDir dir;
    ASSERT_TRUE(QFile::link("/usr/share", dir.file("share")));
    const LibraryLocationCheck result = checked(dir.file("share/tessora"));
    // The link is replaced by its target and the rest of the path is kept: "share/tessora" becomes
    // "/usr/share/tessora". Judged by the link's own path, the folder would look like any other in
    // the temporary folder.
    EXPECT_EQ(result.url, "/usr/share/tessora");
    EXPECT_TRUE(result.errors.contains(systemFolder));

    ASSERT_TRUE(QDir().mkpath(dir.file("real")));
    ASSERT_TRUE(QFile::link(dir.file("real"), dir.file("Dropbox")));
    EXPECT_TRUE(checked(dir.file("Dropbox")).errors.isEmpty());  // its target has no cloud name
}

TEST(LibraryLocationTest, AFileIsOnlyNotAFolder) {
    test::TempDir dir;
    const QString file = dir.write("notes.txt", "x");
    // "/etc/passwd" lies in a system folder too, but a path that is a file gets this one error and
    // no further ones.
    for (const QString& path : {file, QStringLiteral("/etc/passwd")}) {
        const LibraryLocationCheck result = checked(path);
        EXPECT_TRUE(result.exists);
        EXPECT_FALSE(result.isExistingLibrary);
        EXPECT_FALSE(result.isNonEmpty);
        EXPECT_EQ(result.errors, QStringList{notAFolder});
        EXPECT_TRUE(result.warnings.isEmpty());
    }
}

TEST(LibraryLocationTest, AMissingFolderIsProbedInItsNearestAncestor) {
    test::TempDir dir;
    const LibraryLocationCheck result = checked(dir.file("neu/tiefer/Bibliothek"));
    EXPECT_FALSE(result.exists);
    EXPECT_FALSE(result.isNonEmpty);
    EXPECT_FALSE(result.isExistingLibrary);
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_TRUE(result.warnings.isEmpty());
    // Asking about a folder must not create it or its parents, and a probe written to the ancestor
    // must be gone again.
    EXPECT_FALSE(QFileInfo::exists(dir.file("neu")));
    EXPECT_TRUE(writeTestFiles(dir.path()).isEmpty());
}

TEST(LibraryLocationTest, Contents) {
    // In all the cases the warning follows from the other two: it comes when the folder is not
    // empty and is no library.
    struct Case {
        const char* name;
        QStringList files;    // written with one byte each
        QStringList folders;  // created empty
        bool nonEmpty;
        bool library;
        bool warning;
    };
    // A library is recognised by a file named exactly "tessora.sqlite". Its own database files,
    // the lock, ".DS_Store" and empty "Files" and "Import" folders do not make a folder non-empty,
    // so a fresh library counts as both existing and empty. A single file inside "Files" or
    // "Import" does, even a hidden one in "Files".
    const Case cases[] = {
        {"empty", {}, {}, false, false, false},
        {"only .DS_Store and an empty Import", {".DS_Store"}, {"Import"}, false, false, false},
        {"a fresh library",
         {"tessora.sqlite", "tessora.sqlite-wal", ".tessora.lock"},
         {"Files", "Import"},
         false,
         true,
         false},
        {"a hidden file in Files", {"Files/.hidden"}, {}, true, false, true},
        {"a file left in Import", {"tessora.sqlite", "Import/scan.pdf"}, {}, true, true, false},
        {"a complete library", {"tessora.sqlite", "Files/AB/AB12/brief.pdf"}, {"Import"}, true, true, false},
        {"a library without its database", {"Files/AB/AB12/brief.pdf"}, {"Import"}, true, false, true},
        {"an unrelated document", {"Rechnung.pdf"}, {}, true, false, true},
        {"an unrelated folder", {}, {"Fotos"}, true, false, true},
        {"names compared exactly", {"Tessora.sqlite"}, {}, true, false, true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        for (const QString& f : c.files) dir.write(f, "x");
        for (const QString& f : c.folders) QDir().mkpath(dir.file(f));
        const LibraryLocationCheck result = checked(dir.path());
        EXPECT_TRUE(result.exists) << c.name;
        EXPECT_EQ(result.isNonEmpty, c.nonEmpty) << c.name;
        EXPECT_EQ(result.isExistingLibrary, c.library) << c.name;
        EXPECT_EQ(result.warnings, c.warning ? QStringList{remainsWarning} : QStringList{}) << c.name;
        EXPECT_TRUE(result.errors.isEmpty()) << c.name;
        // A probe left behind would itself be an entry in a folder that was just reported as
        // empty.
        EXPECT_TRUE(writeTestFiles(dir.path()).isEmpty()) << c.name;
    }
}

TEST(LibraryLocationTest, NetworkVolumes) {
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "9p", "ceph", "davfs",
                             "fuse.gvfsd-fuse", "fuse.rclone"})
        EXPECT_TRUE(LibraryLocation::isNetworkFileSystem(type)) << type;
    // "fuse.portal" shows that the prefix "fuse." alone does not make a type a network one; the
    // part after it decides.
    for (const char* type : {"ext4", "btrfs", "xfs", "tmpfs", "overlay", "fuse.portal", "vfat", "zfs"})
        EXPECT_FALSE(LibraryLocation::isNetworkFileSystem(type)) << type;

    test::TempDir dir;
    QStringList probed;
    // Notes each folder it is asked about, so the test can see where the check looks as well as
    // what it makes of the answer.
    const auto network = [&](const QString& folder) -> std::optional<QString> {
        probed << folder;
        return QStringLiteral("nfs4");
    };
    const QString tmp = QFileInfo(dir.path()).canonicalFilePath();
    // One error does not hide the next: the cloud name and the network type are both reported, in
    // this order. The name counts although "Dropbox" does not exist yet.
    EXPECT_EQ(LibraryLocation::check(dir.file("Dropbox/neu"), network).errors,
              (QStringList{cloudFolder, networkFolder}));
    EXPECT_EQ(probed, QStringList{tmp});  // the nearest existing ancestor

    // A type that cannot be read is no ground for refusing the folder.
    const auto unreadable = [](const QString&) { return std::optional<QString>(); };
    EXPECT_TRUE(LibraryLocation::check(dir.path(), unreadable).errors.isEmpty());
}

// The system's reading takes the type of the innermost mount point holding a folder from the mount
// table; one that covers no such point (as in a chroot) gives none.
TEST(LibraryLocationTest, FileSystemTypesFromTheMountTable) {
    // Each line holds the device, mount point, type and options, separated by spaces. A space
    // inside a mount point is therefore written as \040 and has to be decoded before paths are
    // compared.
    const QByteArray table =
        "/dev/vda1 / ext4 rw,relatime 0 0\n"
        "proc /proc proc rw 0 0\n"
        "server:/export /home/anna/Netz nfs4 rw 0 0\n"
        "/dev/sdb1 /media/anna/USB\\040Stick vfat rw 0 0\n"
        "tmpfs /home/anna/Netz/tmp tmpfs rw 0 0\n"
        "sshfs#anna@host: /home/anna/Netz/tmp fuse.sshfs rw 0 0\n";
    // For "/home/anna/Netz/Akten/2024" both "/" and "/home/anna/Netz" fit, and the longer one
    // wins, giving nfs4. A mount point fits only up to a path separator, which is why
    // "/home/anna/Netzwerk" falls back to "/" and ext4.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"/home/anna", "ext4"},
        {"/home/anna/Netz", "nfs4"},
        {"/home/anna/Netz/Akten/2024", "nfs4"},
        {"/home/anna/Netzwerk", "ext4"},  // a sibling whose name only begins like the mount point
        {"/media/anna/USB Stick/Scans", "vfat"},
        {"/home/anna/Netz/tmp/x", "fuse.sshfs"},  // the later of two mounts on one point
    };
    for (const auto& [folder, type] : cases)
        EXPECT_EQ(LibraryLocation::fileSystemTypeIn(table, folder), type) << folder;
    // This table has no line for "/", so nothing covers the folder and the answer is empty rather
    // than a guess.
    EXPECT_EQ(LibraryLocation::fileSystemTypeIn("server:/x /srv nfs rw 0 0\n", "/home/anna"), std::nullopt);
    EXPECT_EQ(LibraryLocation::fileSystemTypeIn("", "/home/anna"), std::nullopt);
}

TEST(LibraryLocationTest, AFolderWithoutWriteAccess) {
    // Lies in the home folder because the expected message shortens that part of the path to "~".
    const QString folder = QDir::homePath() + "/Nur lesen";
    // Has to stay alive until the last check, since its destructor makes the folder writable
    // again.
    ReadOnlyFolder readOnly(folder);
    // Making the mount can be forbidden even to root, for example in a container; the checks below
    // would then fail without saying anything about the library.
    if (!readOnly.ok()) GTEST_SKIP() << "cannot make a read-only folder here";
    EXPECT_EQ(checked(folder).errors, QStringList{"Im Ordner „~/Nur lesen“ fehlt die Schreibberechtigung."});
    // A missing folder below it is probed in it.
    EXPECT_EQ(checked(folder + "/neu").errors,
              QStringList{"Im Ordner „~/Nur lesen“ fehlt die Schreibberechtigung."});
}

TEST(LibraryLocationTest, CreateStructure) {
    test::TempDir dir;
    const QString root = dir.file("a/b/Bibliothek");
    LibraryLocation::createStructure(root);
    for (const QString& folder : {dir.file("a"), dir.file("a/b"), root, root + "/Files", root + "/Import"}) {
        struct stat info {};
        // stat is used to compare all the mode bits, including the special ones in 07777. The
        // parents "a" and "a/b" are checked too: folders made on the way must be just as private
        // as the library itself.
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0) << folder.toStdString();
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder.toStdString();
    }

    // Existing folders keep their mode; missing ones are added.
    ASSERT_TRUE(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup));
    QDir(root + "/Import").removeRecursively();
    LibraryLocation::createStructure(root);
    EXPECT_TRUE(QFileInfo(root + "/Import").isDir());
    // The root was given mode 0750 above; had the second call set 0700 again, the group's read
    // permission would be gone.
    EXPECT_EQ(QFileInfo(root).permissions() & QFileDevice::ReadGroup, QFileDevice::ReadGroup);

    // The first failure ends it: "Files" taken by a file stops before "Import".
    const QString other = dir.file("other");
    QDir().mkpath(other);
    dir.write("other/Files", "x");
    EXPECT_THROW(LibraryLocation::createStructure(other), FileSystemError);
    EXPECT_FALSE(QFileInfo::exists(other + "/Import"));
}

TEST(LibraryLocationTest, ErrorTexts) {
    const LibraryLocationError noWrite = LibraryLocationError::noWriteAccess("~/Bibliothek");
    EXPECT_EQ(noWrite.kind(), LibraryLocationError::Kind::noWriteAccess);
    EXPECT_EQ(noWrite.errorDescription(), "Im Ordner „~/Bibliothek“ kann nicht geschrieben werden.");
    // The text of an invalid location is passed on unchanged, while the other kinds bring their
    // own sentence. The one for missing write access is worded differently from the message the
    // check gives.
    EXPECT_EQ(LibraryLocationError::invalid("Text").errorDescription(), "Text");
    EXPECT_EQ(LibraryLocationError::noLibraryConfigured().errorDescription(),
              "Es ist noch keine Bibliothek eingerichtet.");
}
