/*
 * Judges whether a folder can hold a library, and creates the folders of a new one. check()
 * resolves the proposed path first and collects errors from one test after another instead of
 * stopping at the first; only an existing path that is not a folder ends it early. The file-system
 * type and write tests go to the folder itself or, while it does not exist, to its nearest
 * existing ancestor. The type comes through a replaceable reader, by default from the process's
 * mount table. check() is not a pure read: it briefly creates a test file.
 */
#include "storage/LibraryLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/Leftovers.h"
#include "platform/Paths.h"

namespace tessora::LibraryLocation {

namespace {

// hasForeignEntries spells this name out again, with its "-wal" and "-shm" companions. Change them
// together, or a library's own database counts as a foreign entry.
const QString databaseName = QStringLiteral("tessora.sqlite");

// Top-level folders of the operating system and its programs.
const QStringList systemFolders = {
    "/System", "/Library", "/Applications", "/usr", "/bin", "/sbin", "/private", "/dev",  "/cores",
    "/etc",    "/boot",    "/proc",         "/sys", "/run", "/var",  "/opt",     "/snap",
};

// Removable media are mounted below /run on many distributions, and some keep the home folders
// below /var: neither is a system folder for a library.
bool isUserArea(const QString& path) {
    if (paths::isSameOrInside(path, QStringLiteral("/run/media"))) return true;
    // Resolved because check() passes a resolved path: with "/home" linked to "/var/home", an
    // unresolved "/home/a" would not match "/var/home/a/Documents".
    const QString home = paths::resolved(QDir::homePath());
    // A home folder of "/" is ruled out, since every absolute path lies inside it and no system
    // folder would be refused any more.
    return home != QLatin1String("/") && paths::isSameOrInside(path, home);
}

bool isSystemPath(const QString& path) {
    if (path == QLatin1String("/")) return true;
    // Must come before the loop: "/run/media/a/Disk" also lies inside "/run" and would be refused
    // there.
    if (isUserArea(path)) return false;
    for (const QString& folder : systemFolders)
        if (paths::isSameOrInside(path, folder)) return true;
    // "/lib", "/lib32", "/lib64", "/libexec" …
    return path.section(QLatin1Char('/'), 1, 1).startsWith(QLatin1String("lib"));
}

bool isInsideApplication(const QString& path) {
    // The folder of the program is known only once the application object exists; before that the
    // test reports false.
    if (!QCoreApplication::instance()) return false;
    const QString application = QDir::cleanPath(QCoreApplication::applicationDirPath());
    return !application.isEmpty() && paths::isSameOrInside(path, application);
}

// Folders kept in sync with a cloud service, as parts of a lower-case path.
const QStringList cloudMarkers = {
    "/library/mobile documents/",
    "/icloud drive/",
    "/dropbox",
    "/onedrive",
    "/google drive",
    "/googledrive",
    "/google-drive",
    "/nextcloud",
    "/owncloud",
    "/pcloud",
    "/megasync",
};

bool isCloudPath(const QString& path) {
    const QString lower = path.toLower();
    for (const QString& marker : cloudMarkers)
        if (lower.contains(marker)) return true;
    // The added slash lets the sync folder itself match: "/home/a/MEGA" becomes "/home/a/mega/".
    // The slash at the end of the marker keeps "/home/a/megaphone" out, which a plain "/mega"
    // would catch.
    return (lower + QLatin1Char('/')).contains(QLatin1String("/mega/"));  // MEGA's sync folder
}

bool existsAt(const QString& path) { return QFileInfo::exists(path); }

// Climbs one parent at a time: with only "/home/a" present, "/home/a/new/sub" goes to
// "/home/a/new" and then "/home/a". The test for "/" ends the climb at the root, which has no
// parent.
QString nearestExistingAncestor(QString path) {
    while (path != QLatin1String("/") && !existsAt(path)) path = QFileInfo(path).path();
    return path;
}

bool canWriteInto(const QString& folder) {
    const QString name = leftovers::writeTest.newName();
    QFile file(folder + QLatin1Char('/') + name);
    // Creating a real file also catches what permission bits do not show, such as a read-only
    // mount. NewOnly makes the open fail if the name is taken, so an existing file is never
    // truncated or removed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    file.close();
    file.remove();
    return true;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool hasForeignEntries(const QString& folder) {
    static const QStringList allowed = {".DS_Store",          "tessora.sqlite", "tessora.sqlite-wal",
                                        "tessora.sqlite-shm", "Files",          "Import",
                                        ".tessora.lock"};
    // "Files" and "Import" are accepted by name alone here; check() looks into them separately, so
    // empty ones do not make the folder non-empty.
    for (const QString& entry : entries(folder))
        if (!allowed.contains(entry)) return true;
    return false;
}

bool isNonEmptyFolder(const QString& path) { return QFileInfo(path).isDir() && !entries(path).isEmpty(); }

}  // namespace

QString defaultURL() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) documents = QDir::homePath() + QStringLiteral("/Documents");
    return documents + QStringLiteral("/tessora");
}

QString legacyURL() {
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/tessora");
}

std::optional<QString> fileSystemTypeIn(const QByteArray& mountTable, const QString& folder) {
    // Blanks, tabs, line breaks and backslashes of a mount point stand as octal escapes ("\040").
    const auto unescaped = [](const QByteArray& field) {
        QByteArray out;
        for (qsizetype i = 0; i < field.size(); ++i) {
            bool octal = false;
            // Three characters must follow the backslash and read as an octal number. In
            // "My\040Disk" the digits 040 give 32, a blank; skipping three more characters then
            // continues at "D". Anything else is copied as it stands.
            const int code =
                field[i] == '\\' && i + 3 < field.size() ? field.mid(i + 1, 3).toInt(&octal, 8) : 0;
            if (octal) {
                out += char(code);
                i += 3;
            } else {
                out += field[i];
            }
        }
        return QString::fromUtf8(out);
    };
    std::optional<QString> type;
    // Starts below any real length so that the first covering mount point is taken. For "/home/a",
    // the points "/" (ext4) and "/home" (nfs4) both cover the folder; the longer "/home" wins
    // whatever the order of the lines.
    qsizetype longest = -1;
    for (const QByteArray& line : mountTable.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3) continue;
        const QString point = unescaped(fields[1]);
        // A later mount on the same point hides the earlier one.
        if (paths::isSameOrInside(folder, point) && point.size() >= longest) {
            longest = point.size();
            type = QString::fromUtf8(fields[2]);
        }
    }
    return type;
}

std::optional<QString> systemFileSystemType(const QString& folder) {
    QFile table(QStringLiteral("/proc/self/mounts"));
    // A system without this table, such as macOS, gives no type, and check() then reports no
    // network error.
    if (!table.open(QIODevice::ReadOnly)) return std::nullopt;
    return fileSystemTypeIn(table.readAll(), paths::resolved(folder));
}

bool isNetworkFileSystem(const QString& type) {
    static const QStringList prefixes = {"nfs", "smb", "cifs"};
    static const QStringList names = {"9p",   "afs",       "ceph",   "davfs",     "glusterfs",  "lustre",
                                      "gpfs", "beegfs",    "ncpfs",  "sshfs",     "gvfsd-fuse", "rclone",
                                      "s3fs", "ceph-fuse", "davfs2", "curlftpfs", "webdav"};
    QString name = type.toLower();
    // Drops the five characters of "fuse." so that "fuse.sshfs" is looked up as "sshfs". The
    // prefixes also cover variants such as "nfs4"; the other names must match whole.
    if (name.startsWith(QLatin1String("fuse."))) name = name.mid(5);
    for (const QString& prefix : prefixes)
        if (name.startsWith(prefix)) return true;
    return names.contains(name);
}

LibraryLocationCheck check(const QString& folder) { return check(folder, systemFileSystemType); }

LibraryLocationCheck check(const QString& folder, const FileSystemTypeReader& fileSystemType) {
    LibraryLocationCheck result;
    result.url = paths::resolved(folder);
    const QFileInfo info(result.url);
    result.exists = info.exists();
    if (result.exists && !info.isDir()) {
        result.errors << QStringLiteral("Der Pfad ist kein Ordner.");
        return result;
    }

    if (isSystemPath(result.url))
        result.errors << QStringLiteral("Bitte wählen Sie keinen System- oder Programmordner.");
    if (isInsideApplication(result.url))
        result.errors << QStringLiteral("Die Bibliothek darf nicht im Programmordner liegen.");
    if (isCloudPath(result.url))
        result.errors << QStringLiteral(
            "Cloud-Ordner (iCloud, Dropbox, OneDrive, Google Drive) sind für die Datenbank nicht geeignet. "
            "Bitte wählen Sie einen lokalen Ordner.");

    // A folder yet to be created has no volume or access rights of its own, so the ancestor it
    // would be created under stands in for it.
    const QString probe = result.exists ? result.url : nearestExistingAncestor(result.url);
    if (const auto type = fileSystemType(probe); type && isNetworkFileSystem(*type))
        result.errors << QStringLiteral(
            "Netzwerkordner werden nicht unterstützt. Bitte wählen Sie einen lokalen Ordner.");

    if (!canWriteInto(probe))
        result.errors << QStringLiteral("Im Ordner „%1“ fehlt die Schreibberechtigung.")
                             .arg(paths::abbreviatedHome(probe));

    const QString database = result.url + QLatin1Char('/') + databaseName;
    if (result.exists) {
        result.isNonEmpty = hasForeignEntries(result.url) ||
                            isNonEmptyFolder(result.url + QStringLiteral("/Files")) ||
                            isNonEmptyFolder(result.url + QStringLiteral("/Import"));
        // A library in use is non-empty too, as its "Files" holds documents. Only the missing
        // database turns such content into a warning.
        if (result.isNonEmpty && !existsAt(database))
            result.warnings << QStringLiteral(
                "Der Ordner enthält bereits Dateien aus einer früheren oder unvollständigen Bibliothek. "
                "Bitte einen leeren Ordner wählen oder die Datenbank reparieren.");
    }
    result.isExistingLibrary = existsAt(database);
    return result;
}

void createStructure(const QString& folder) {
    constexpr mode_t privateFolder = 0700;
    paths::createFolders(folder, privateFolder);
    paths::createFolders(folder + QStringLiteral("/Files"), privateFolder);
    paths::createFolders(folder + QStringLiteral("/Import"), privateFolder);
}

}  // namespace tessora::LibraryLocation
