#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/UserError.h"

namespace tessora {

// The check of a proposed library folder.
struct LibraryLocationCheck {
    QString url;  // the proposed folder, absolute with symbolic links resolved; every test uses it
    bool exists = false;
    bool isExistingLibrary = false;  // the folder holds "tessora.sqlite"
    bool isNonEmpty = false;         // entries beyond a library's own, or "Files"/"Import" not empty
    QStringList errors;              // reasons why the folder cannot be used, in the order of the tests
    QStringList warnings;            // notices that do not forbid the folder by themselves
};

// The error of the decisions where a library may live.
class LibraryLocationError : public UserError {
public:
    enum class Kind { noWriteAccess, invalid, noLibraryConfigured };

    // `path` as it is to be shown (the home folder written as "~" where the caller wants it).
    static LibraryLocationError noWriteAccess(const QString& path) {
        return {Kind::noWriteAccess,
                QStringLiteral("Im Ordner „") + path + QStringLiteral("“ kann nicht geschrieben werden.")};
    }
    static LibraryLocationError invalid(const QString& text) { return {Kind::invalid, text}; }
    static LibraryLocationError noLibraryConfigured() {
        return {Kind::noLibraryConfigured, QStringLiteral("Es ist noch keine Bibliothek eingerichtet.")};
    }

    Kind kind() const noexcept { return kind_; }

private:
    LibraryLocationError(Kind kind, const QString& text) : UserError(text), kind_(kind) {}
    Kind kind_;
};

// Where a library folder may live: the proposed default and legacy folders, the check of a proposed
// folder, and the folder structure of a new library.
namespace LibraryLocation {

// The file-system type of the volume holding a folder ("ext4", "nfs4", "fuse.sshfs" …), absent when
// it cannot be read.
using FileSystemTypeReader = std::function<std::optional<QString>(const QString& folder)>;

// "tessora" in the user's documents folder.
QString defaultURL();
// "tessora" in the user's data folder, the location of older versions.
QString legacyURL();

// Tests a proposed folder; never throws.
LibraryLocationCheck check(const QString& folder);
// The same with the file-system types read by `fileSystemType`.
LibraryLocationCheck check(const QString& folder, const FileSystemTypeReader& fileSystemType);

// Creates the folder, then "Files" and "Import" inside it, each new folder with mode 0700. Throws
// FileSystemError at the first folder that cannot be created.
void createStructure(const QString& folder);

// The file-system type of the volume holding an absolute, resolved folder by a mount table in the
// form of /proc/self/mounts: that of the longest mount point that is the folder or one of its
// parents; absent when the table covers no such point.
std::optional<QString> fileSystemTypeIn(const QByteArray& mountTable, const QString& folder);
// The system's reading of the file-system type, from the process's mount table.
std::optional<QString> systemFileSystemType(const QString& folder);
// Whether a file-system type names a network or remote file system.
bool isNetworkFileSystem(const QString& type);

}  // namespace LibraryLocation

}  // namespace tessora
