#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/UserError.h"
#include "storage/Database.h"
#include "storage/FileStore.h"
#include "storage/LibraryError.h"
#include "storage/TermCache.h"

namespace tessora {

// One open library folder: its database "tessora.sqlite", its file store "Files", its import folder
// "Import" and the lock ".tessora.lock" that keeps every other opening out while this one lives. Shared
// by reference (std::shared_ptr<Library>) between the application model and the runs that use it; its
// statements are serialised by the database's lock, so it may be used from several threads at once.
//
// Reading convention: an operation that only reads never throws. When a statement fails it stores the
// error's description in lastError (replacing any earlier text) and answers its empty result (see
// readOrEmpty); a successful read never clears lastError, only its owner does. Operations that change
// data throw and leave lastError alone.
//
// The operations are grouped by subject, each group in its own source file (LibraryDocuments.cpp,
// LibraryGroups.cpp, …); the opening and closing live in Library.cpp.
class Library {
public:
    // Opens the library in `root` (creating the folder and whatever is missing in it). Refuses a folder
    // that another opening holds (LibraryError::locked) and one that looks like an incomplete copy:
    // document files under "Files" with an unreadable or empty database (LibraryError::database).
    // Throws LibraryError, SQLiteError or FileSystemError; a failed opening leaves no descriptor or
    // connection open.
    explicit Library(const QString& root);
    // Closes whatever close() has not closed; the lock file stays.
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Checkpoints and closes the database, then releases the lock (the lock file stays). Afterwards every
    // statement fails: reads give their empty results and set lastError, changes throw. Never called
    // from inside a database operation.
    void close();

    Database& db() const { return *db_; }
    FileStore& files() const { return *files_; }
    // The library folder, absolute, with "." and ".." resolved (symbolic links are kept).
    const QString& rootURL() const { return rootURL_; }
    // The folder's "Import" folder.
    const QString& importURL() const { return importURL_; }

    // The description of the latest failed read, absent when none failed since it was last cleared.
    std::optional<QString> lastError() const;
    void clearLastError();
    // Stores the description of a failed read in lastError.
    void recordFailedRead(const QString& description);

    // Runs a read under the reading convention: a UserError it throws (a failed statement, a
    // LibraryError) goes to lastError and `empty` is answered instead.
    template <typename T, typename Body>
    T readOrEmpty(T empty, Body&& body) {
        try {
            return std::forward<Body>(body)();
        } catch (const UserError& error) {
            recordFailedRead(error.errorDescription());
            return empty;
        }
    }
    // The same with the result type's empty value ({}, 0, false, the empty text or list).
    template <typename Body>
    auto readOrEmpty(Body&& body) -> std::decay_t<std::invoke_result_t<Body&>> {
        using Result = std::decay_t<std::invoke_result_t<Body&>>;
        return readOrEmpty(Result{}, std::forward<Body>(body));
    }

    // Fails with LibraryError::database ("Schema unvollständig: " and the missing names) unless the
    // documents table has every column the document operations read.
    void validateSchema();

    // Moves the document folders of the store that belong to no document (in any state) into
    // "Files/Orphaned"; the number moved. Nothing moves when the documents cannot be read.
    qint64 quarantineOrphanedFiles();

private:
    class LibraryLock;

    // Fills termCache from the table `terms`.
    void loadTermCache();

    // Declared so that the connection closes before the lock is released.
    std::unique_ptr<LibraryLock> libraryLock_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<FileStore> files_;
    QString rootURL_;
    QString importURL_;
    // Term text to its id in `terms`: filled at opening, grown as features are written. Used only under
    // the database's lock (the opening, transaction bodies), so it needs no lock of its own.
    TermCache termCache_;

    mutable std::mutex lastErrorMutex_;
    std::optional<QString> lastError_;
};

}  // namespace tessora
