#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QUrl>

namespace tessora::paths {

// The bytes the kernel takes for a path. A path read from the system keeps its bytes through
// fromNative even where they are not valid UTF-8: each byte of an invalid sequence is held as one of
// the code points U+DC80 to U+DCFF (lone low surrogates, which valid UTF-8 never decodes to), and
// native gives that byte back, so such a name reaches the very same file again. Everything else is
// UTF-8 both ways.
QByteArray native(const QString& path);
QString fromNative(const QByteArray& bytes);
// A name or path for people and for the library's rows: every byte kept from an invalid sequence
// shown as U+FFFD.
QString readable(const QString& path);

// The path of a local file's URL ("file:///…") with the very bytes of its percent-encoding (as
// fromNative holds them); QUrl::toLocalFile decodes them as UTF-8 and loses those that are not.
QString localFile(const QUrl& url);

// The absolute path with every symbolic link, "." and ".." resolved (realpath(3)); absent when
// something along it does not exist or cannot be reached, and then `error`, when given, holds the
// errno value of why (ENOENT for nothing there or a link to nothing, ELOOP for links in a circle, …).
std::optional<QString> canonical(const QString& path, int* error = nullptr);

// Where a symbolic link points, as an absolute path (a relative target taken from the link's folder);
// empty when `link` is no link or cannot be read.
QString linkTarget(const QString& link);
// What stands at `path` where a folder should be, as a German clause without a full stop: "An seiner
// Stelle liegt eine Datei", "… eine Verknüpfung, deren Ziel „…“ es nicht gibt", "… eine Verknüpfung,
// die im Kreis auf sich selbst verweist", "… eine Verknüpfung, deren Ziel „…“ kein Ordner ist", or
// "… etwas anderes als ein Ordner"; empty when nothing is there or a folder (also through a link).
QString inPlaceOfFolder(const QString& path);

// The absolute form of a path as the kernel would reach it: symbolic links and ".." are resolved
// along the part of the path that exists, and the rest (which cannot hold links) is cleaned.
QString resolved(const QString& path);

// The path with the home folder written as "~" ("/home/anna/Dokumente" -> "~/Dokumente").
QString abbreviatedHome(const QString& path);
// The path so abbreviated in German quotes, as a message names it ("„~/Dokumente“").
QString quoted(const QString& path);

// True when `path` equals `folder` or lies below it (compared component by component).
bool isSameOrInside(const QString& path, const QString& folder);

// True when the path names a folder or a symbolic link to one.
bool isDirectory(const QString& path);

// The folder itself when it is one, else the nearest folder above it that is; the home folder when
// none is (a relative or empty path, or one whose every folder is gone).
QString nearestExistingFolder(const QString& path);

// True when something (also a dangling symbolic link) is at the path; links are not followed.
bool existsAt(const QString& path);

// Renames an entry to a name that must not exist yet, never replacing what appeared there meanwhile.
// Returns 0, or the errno value of the failure (EEXIST when the name is taken).
int renameWithoutReplacing(const QString& from, const QString& to);

// Creates the folder with every missing parent. Each folder it creates gets `mode` exactly (regardless
// of the umask), or the default mode when absent; existing folders stay as they are. Throws
// FileSystemError for the first folder that cannot be created; where a symbolic link stands in its place
// (to nothing, in a circle, to a file), the text names the link, where it leads and what to do.
void createFolders(const QString& path, std::optional<mode_t> mode = std::nullopt);

// The names in a folder, hidden ones included. Throws FileSystemError when it cannot be read.
QStringList entries(const QString& folder);

// Copies a file, a symbolic link (as a link) or a folder with everything in it to `to`, which must not
// exist; modes are kept, other special files are left out, and entries inside a folder that vanish while
// it is copied are skipped. Throws FileSystemError naming the entry that could not be copied; what was
// copied before stays. Once `stopWanted` says yes (asked before each entry and each piece of a few
// megabytes of a file) the copy ends with a FileSystemError of code ECANCELED, the file being copied
// removed again.
void copyEntry(const QString& from, const QString& to, const std::function<bool()>& stopWanted = {});

// Removes a file, a link or a folder with everything in it, also folders whose mode forbids writing;
// links are removed, never followed. Best effort: what cannot be removed stays, and so does what is left
// once `stopWanted` says yes (asked before each entry).
void removeTree(const QString& path, const std::function<bool()>& stopWanted = {});

}  // namespace tessora::paths
