#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

#include "platform/FolderIdentity.h"
#include "storage/FileStoreError.h"

namespace tessora {

class TemporaryFile;

class RegularFile;

// The bytes of every document of a library: below the store's root one prefix folder named by the first
// two characters of the document folder's name, in it the document folder named by the document's uuid,
// in that the stored file under its cleaned name, and beside it the copy taken before an OCR rewrite
// ("original-" and the cleaned name). Folders get mode 0700, files 0600, each from its first moment.
// Every write goes to a temporary file in the hidden work folder ".tessora-work" of the root that is
// renamed into place only when it is complete, so a failed or interrupted write never damages what is
// stored and leaves nothing in the document folders. The work folder also holds the markers of
// document folders whose rows are not settled (an import that has not committed its row, a removal that
// may have deleted it); such folders never count as document files, and the opening of the library
// finishes or undoes what they began (finishUnfinishedWork).
// The store keeps no state besides its root and a count of the document folders it made: every
// operation works on the file system directly, on the caller's thread. Paths are file-system paths.
class FileStore {
public:
    // Creates the root (and missing parents) with mode 0700 when missing and sets 0700 on it. Throws
    // FileSystemError when it cannot be created.
    explicit FileStore(const QString& root);

    const QString& root() const { return root_; }

    // Path of the stored file of a document, whether it exists or not.
    QString url(const QString& uuid, const QString& filename) const;
    // That path when anything exists there.
    std::optional<QString> existingFile(const QString& uuid, const QString& filename) const;

    // Copies a file in (following symbolic links) and returns the stored file's path; an earlier stored
    // file is replaced only by a complete copy. Throws FileStoreError naming the source as passed:
    // unreadable for a missing source or one that is no regular file, createFailed for the rest.
    QString store(const QString& source, const QString& uuid, const QString& filename);
    // The same from a file the caller has opened and tested, read from its start; errors carry `name`.
    // Once `stopWanted` says yes (asked every few megabytes) it ends with createFailed (ECANCELED),
    // nothing stored.
    QString store(const RegularFile& source, const QString& name, const QString& uuid,
                  const QString& filename, const std::function<bool()>& stopWanted = {});
    // Deletes the document folder with everything in it, and its markers; failures are ignored.
    void remove(const QString& uuid);

    // Marks the document folder of `uuid` as one whose row is not committed yet, copied from the file
    // at `source` (which stays untouched until then): called before the folder is created, undone by
    // finishAdding() once the row is committed (or by remove()). 0, or the errno value of the failure
    // when the marker cannot be written.
    int beginAdding(const QString& uuid, const QString& source);
    void finishAdding(const QString& uuid);
    // Marks an existing document folder as one whose row is about to be deleted; remove() drops the
    // marker with the folder. Failures are ignored.
    void beginRemoving(const QString& uuid);
    // True when the work folder exists: an operation may have been interrupted.
    bool hasUnfinishedWork() const;
    // Finishes what interrupted operations left, at the opening of the library: a marked folder that
    // no row names is removed, unless an import marked it, it holds a visible file and the import's
    // source is gone: then it is moved into "Orphaned" as the only copy left. Every marker is dropped,
    // and every temporary or staged file of the work folder except those named in `keptStaged`. The
    // work folder goes when nothing is left in it. `knownUUIDs` gives the uuid texts of all rows; it is
    // called once, at the first marker, and what it throws is thrown. The number of folders moved.
    qint64 finishUnfinishedWork(const std::function<QSet<QString>()>& knownUUIDs,
                                const QSet<QString>& keptStaged);

    // A complete copy of a file (opened and tested by the caller, read from its start) or of bytes in
    // the work folder, hidden, under a new name ending in `suffix`; its path. It waits there to be put
    // in place of a stored file. Throws FileStoreError naming `name`; a copy from a file stops as
    // store() does.
    QString stage(const RegularFile& source, const QString& name, const QString& suffix,
                  const std::function<bool()>& stopWanted = {});
    QString stage(const QByteArray& bytes, const QString& name, const QString& suffix);
    // Renames a staged file over the stored file of a document (creating its folder when missing).
    // Throws FileStoreError::createFailed naming the stored file.
    void putInPlace(const QString& staged, const QString& uuid, const QString& filename);
    // Deletes a staged file; failures are ignored.
    static void discard(const QString& staged);
    // The path of a staged file by its name.
    QString stagedPath(const QString& name) const;
    // The hidden work folder, created when missing: where a write that replaces a stored file keeps its
    // temporary file (the kinds of platform/Leftovers.h that live there), so that the next opening
    // removes what an interrupted one left. Throws FileSystemError.
    QString workFolder() const;

    // Moves the document folders whose names are UUIDs of no known document into "Orphaned" and returns
    // how many moved. `knownUUIDs` are the texts of the database's uuid column, in whatever case.
    qint64 quarantineOrphans(const QSet<QString>& knownUUIDs);
    // The same over the folders documentFolders() listed earlier; a listed folder gone since is skipped,
    // one made since is not looked at.
    qint64 quarantineOrphans(const QSet<QString>& knownUUIDs, const QStringList& folders);
    // Of the folders documentFolders() listed, those whose names are UUIDs of no known document.
    static QStringList unknownFolders(const QSet<QString>& knownUUIDs, const QStringList& folders);
    // Moves the folders unknownFolders() found into "Orphaned", as quarantineOrphans() does.
    qint64 quarantineUnknown(const QStringList& unknown);
    // How many document folders this store has made (stored or put-in-place files whose folder was
    // missing or not): a listing taken before it made none is still complete.
    qint64 foldersMade() const { return foldersMade_.load(); }
    // The folders below the store root `root` that the quarantine looks at, as "prefix/name": those of
    // the two-character prefix folders whose names are UUIDs. Reads only the file system, so it may run
    // on any thread.
    static QStringList documentFolders(const QString& root);
    // True when the root holds a document folder or file (see hasAnyFiles).
    bool hasAnyDocumentFiles() const;

    // Takes the pre-OCR copy; absent when the stored file is missing. An existing copy is reused when it
    // is a regular file of the stored file's (non-zero) size, else FileStoreError::createFailed. Other
    // failures throw FileSystemError.
    std::optional<QString> backup(const QString& uuid, const QString& filename);
    // The pre-OCR copy's path when it exists.
    std::optional<QString> existingBackup(const QString& uuid, const QString& filename) const;
    // Puts a copy's bytes in place of the stored file; the copy stays. Throws FileStoreError.
    void restore(const QString& backup, const QString& uuid, const QString& filename);
    // Puts an existing pre-OCR copy back over the stored file; true when that happened.
    bool recoverInterruptedOCR(const QString& uuid, const QString& filename);
    // Deletes the pre-OCR copy; failures are ignored.
    void removeBackup(const QString& uuid, const QString& filename);
    // Puts new bytes (a rewritten PDF) in place of the stored file. Throws FileStoreError::createFailed.
    void replace(const QString& uuid, const QString& filename, const QByteArray& bytes);

    // SHA-256 of a file's content, 64 lower-case hexadecimal characters. Throws FileSystemError when
    // the file cannot be opened (or is no regular file) or read, or when `stopWanted` says yes (as
    // below).
    static QString hash(const QString& path, const std::function<bool()>& stopWanted = {});
    // Sets up the digest ahead of a first hash, which would otherwise wait for the crypto library's
    // own set-up. Any thread.
    static void prepareHashing();
    // The same for a file the caller has opened, read from its start; errors name `path`. Once
    // `stopWanted` says yes (asked between pieces of 64 KiB) the reading ends with a FileSystemError.
    static QString hash(const RegularFile& file, const QString& path,
                        const std::function<bool()>& stopWanted = {});
    // The cleaned file name: bytes of a name that was not valid UTF-8 become U+FFFD (paths::readable),
    // control characters, "/" and ":" become "-", blanks around go, nothing (or
    // "." or "..") becomes "Dokument"; at most 200 characters and at most 246 bytes of UTF-8 (so that
    // "original-" and the name fit one file-system name), the extension kept. A stored file is found
    // under the sanitized name of its row's file name (url), so the rule stays what it was for the
    // files stored before portableName.
    static QString sanitize(const QString& name);
    // The name the store gives a new file and an export its copy: the sanitized name, made valid on
    // every file system a library and its copies commonly live on (platform/PortableNames.h), within
    // the same limits; "Frage?.txt" becomes "Frage-.txt". Its own sanitized name is itself.
    static QString portableName(const QString& name);
    // True when a two-character folder inside `folder` holds an entry named by a UUID that is a file or a
    // folder with a visible entry and is not marked as unsettled; hidden entries and folders that cannot
    // be listed count as nothing.
    static bool hasAnyFiles(const QString& folder);

    static constexpr qsizetype maxNameCharacters = 200;
    static constexpr qsizetype maxNameBytes = 246;  // 255 less the 9 bytes of "original-"

private:
    // Creates a folder of the store with its missing parents (mode 0700), but never the library folder
    // that holds the store; throws FileSystemError.
    void makeFolders(const QString& folder) const;
    // The document folder's name: a UUID's canonical text, else its letters, digits and hyphens (at most
    // 36), else a new random UUID.
    static QString safeComponent(const QString& uuid);

    // Where one document's files go: its folder and its stored file.
    struct Location {
        QString folder;
        QString file;
    };
    // The document folder (prefix folder, then the folder itself) for a folder name, absent when it would
    // not lie inside the root.
    std::optional<QString> documentFolder(const QString& component) const;
    Location locate(const QString& uuid, const QString& filename) const;
    static QString backupPath(const Location& at, const QString& filename);
    // A complete file in the work folder written by `fill`; its path. Throws FileStoreError naming
    // `name`.
    QString staged(const QString& name, const QString& suffix,
                   const std::function<void(TemporaryFile&)>& fill) const;
    QString markerPath(const QString& prefix, const QString& component) const;
    // Creates the marker `prefix` + `component` in the work folder, holding `content`; 0, or the errno
    // value of the failure.
    int createMarker(const QString& prefix, const QString& component, const QByteArray& content = {}) const;
    // Whether the work folder of the store root `folder` marks the document folder `entry`.
    static bool isUnsettled(const QString& folder, const QString& entry);
    // The names of the document folders of uuid texts.
    static QSet<QString> folderNames(const QSet<QString>& uuids);
    // Moves a folder into "Orphaned" (made when missing) under `name`, never over an entry of that
    // name; false when it stays where it is.
    bool moveToOrphaned(const QString& folder, const QString& name) const;

    QString root_;
    // The folder that holds the store (the library folder); folders are made only while it is there.
    FolderIdentity holder_;
    std::atomic<qint64> foldersMade_{0};
};

}  // namespace tessora
