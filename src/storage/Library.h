#pragma once

#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/FolderIdentity.h"
#include "platform/UserError.h"
#include "storage/Database.h"
#include "storage/DocumentRecords.h"
#include "storage/DocumentSort.h"
#include "storage/FileStore.h"
#include "storage/FolderRecords.h"
#include "storage/LibraryError.h"
#include "storage/LibraryScope.h"
#include "storage/StoredFileGuard.h"
#include "storage/TermCache.h"
#include "storage/TermFeatures.h"
#include "storage/TrainingData.h"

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
    // Finishes or undoes what an interrupted run of its own left (replacements, imports and removals
    // cut short, temporary files). Throws LibraryError, LibraryOpeningError (every database error, an
    // SQLiteError told in German) or FileSystemError; a failed opening leaves no descriptor or connection
    // open. Once `stopWanted` says yes (asked within the opening's statements and its check, and between
    // its steps) the opening ends soon with a LibraryOpeningError, the library as it was (its upgrade is
    // one transaction). Any thread, on which `stopWanted` is asked too, and on a thread of the opening's
    // own.
    explicit Library(const QString& root, const std::function<bool()>& stopWanted = {});
    // Closes whatever close() has not closed; the lock file stays.
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Opens the library copied into `copy` once (which upgrades it to the current schema), checks its
    // integrity (Database::quickCheck) and closes it again. A database error, also of the check, is told
    // as LibraryOpeningError of `folder`, where the copy is to go, and of `original`, the folder it was
    // copied from; throws what the opening throws. `stopWanted` as for the opening, also within the
    // check. Any thread.
    static void checkCopy(const QString& copy, const QString& folder, const QString& original,
                          const std::function<bool()>& stopWanted = {});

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
    // Whether the library folder is still the one opened at its path: false once it was deleted or moved
    // away, or its drive removed (nothing there any more, or another folder in its place). A folder
    // that cannot be looked at for want of rights counts as still there. Any thread.
    bool folderIsThere() const;
    // The library folder as the opening found it, which folderIsThere() compares with what is there now.
    const std::optional<FolderIdentity>& rootIdentity() const { return rootIdentity_; }
    // What became of a folder that is not there: "Der Bibliotheksordner „~/…“ ist nicht mehr da: Er wurde
    // gelöscht, verschoben oder sein Datenträger entfernt."
    QString goneText() const;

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
    // "Files/Orphaned"; the number moved, together with the folders the opening moved there (counted
    // by the first call only). Nothing moves when the documents cannot be read.
    qint64 quarantineOrphanedFiles();

    // Puts a staged file (FileStore::stage) in place of a document's stored file together with the
    // change of its row, so that a kill at any moment leaves file and row in agreement after the next
    // opening: `update` runs in one transaction with a note of the pending replacement, the file is
    // renamed over the stored one only after the commit, then (with `dropBackup`) the pre-OCR copy is
    // deleted and the note goes. When `update` throws, the staged file is deleted, nothing changes and
    // the error is thrown; when the document's row is gone (deleted while the new file was made), the
    // staged file is deleted and LibraryError::notFound is thrown, so that no folder of it comes back;
    // when the rename fails, FileStoreError::createFailed is thrown and the next opening tries again.
    // All of it runs inside `guard` when one is given; when the guard leaves it out, the staged file is
    // deleted, nothing changes and the result is false. Never called inside a transaction.
    bool replaceStoredFile(qint64 documentID, const StoredDocumentFile& file, const QString& staged,
                           bool dropBackup, const std::function<void()>& update,
                           const StoredFileGuard& guard = {});

    // Documents (LibraryDocuments.cpp). Reads follow the reading convention; changes throw.
    // The document, absent when no row has the id.
    std::optional<LibraryDocument> document(qint64 id);
    // The stored text, empty when no row has the id.
    QString documentText(qint64 id);
    // PDFs (extension exactly "pdf") not in the trash with fewer than 100 characters whose OCR status is
    // none of "done", "empty" and "failed"; the newest additions first. A document whose text is still
    // to be read (unreadTextSource()) is not known to be a scan and is left out.
    std::vector<LibraryDocument> documentsNeedingOCR(qint64 limit);
    qint64 countDocumentsNeedingOCR();
    // The text source of a document whose file was not read through when its text was to be taken (the
    // PDF reader ended on it or could not be started, the file could not be opened, a converter could not
    // be started or ran out of time): what it stores as its text, nothing or an earlier content's text,
    // is to be read again. Any read of the file that goes through stores its own source.
    static QString unreadTextSource() { return QStringLiteral("unread"); }
    // The documents outside the trash whose text is to be read again (unreadTextSource()), by id.
    std::vector<LibraryDocument> documentsWithUnreadText();
    // Whether the document's text is to be read again (unreadTextSource()), in any state; false on a
    // failure, lastError untouched.
    bool hasUnreadText(qint64 documentID);
    // Whether a document not in the trash has the content hash; false on a failure, lastError untouched.
    bool contentHashExists(const QString& contentHash);
    // Whether a document in any state has the source and source id; false on a failure, lastError untouched.
    bool sourceExists(const QString& source, const QString& sourceID);

    // Inserts the document with its tags and features in one transaction; the new id. A taken uuid or
    // source id fails with the SQLiteError of code 19.
    qint64 addDocument(const DocumentDraft& draft, const TermCounts& terms, qint64 tokenCount);
    // Replaces the stored file's values, the text and the features; the OCR columns start afresh.
    void replaceContent(qint64 documentID, qint64 size, const QString& contentHash, qint64 pageCount,
                        const QString& text, const std::optional<QString>& textSource,
                        const TermCounts& terms, qint64 tokenCount);
    // The same for a new content whose text could not be read: the stored text, its features and page
    // count stay, the text source becomes unreadTextSource().
    void replaceContentUnread(qint64 documentID, qint64 size, const QString& contentHash);
    // Replaces the text, its page count (the file's: 0 for all but PDFs) and the features, as read from
    // the stored file; the modification time and the OCR columns stay.
    void storeText(qint64 documentID, const QString& text, const std::optional<QString>& source,
                   qint64 pageCount, const TermCounts& terms, qint64 tokenCount);
    // Gives a document without a document date `date` (seconds since 1970), as the import gives a new one
    // the creation date its file names; a date the document has stays. The modification time stays.
    void takeDocumentDate(qint64 documentID, double date);
    // Stores group and state as given; the previous placement, absent when no row has the id.
    std::optional<DocumentPlacement> move(qint64 documentID, std::optional<qint64> folderID,
                                          DocumentState state);
    // The same only while the document lies at `from`, the look and the move in one transaction;
    // whether it moved (not for an unknown id). What the user did to it meanwhile stays.
    bool moveFrom(qint64 documentID, const DocumentPlacement& from, std::optional<qint64> folderID,
                  DocumentState state);
    void setTags(qint64 documentID, const QStringList& tags);
    // Only the state changes: the group stays for restore().
    void trash(qint64 documentID);
    // Files the document into its group again, or returns it to the inbox when it has none; a document
    // not in the trash stays as it is.
    void restore(qint64 documentID);
    // Fails with LibraryError::invalidName when the trimmed name is empty.
    void rename(qint64 documentID, const QString& name);
    void setComment(qint64 documentID, const QString& comment);
    void setFlag(qint64 documentID, bool flagged);
    // Clamped to 0 … 5.
    void setRating(qint64 documentID, qint64 rating);
    // Deletes the row with its features, tag links and bookmarks; the stored file's uuid and name, absent
    // when no row had the id. The caller removes the file after this has returned; until then the
    // document folder is marked, so that the next opening removes it should that not happen.
    std::optional<StoredDocumentFile> deletePermanently(qint64 documentID);
    // The one write of a document's OCR columns outside the OCR's own results: the status with `error`
    // as its reason ("" for none), now as its time and no confidence. One statement.
    void setOCRStatus(qint64 documentID, const QString& status, const QString& error = {});
    // The same without a reason for every document of the list, in one transaction.
    void setOCRStatusBatch(const std::vector<qint64>& documentIDs, const QString& status);
    // Stores the recognised text and features and marks the document "done".
    void finishOCR(qint64 documentID, const QString& text, const QString& textSource, const TermCounts& terms,
                   qint64 tokenCount, qint64 pageCount, qint64 size, double confidence);

    // Term features (LibraryFeatures.cpp). The stored features of a document, ascending by term id.
    std::vector<TermFrequency> features(qint64 documentID);

    // Copies the library into the new folder `target` and verifies the copy: its database opens and
    // passes the quick check, and every document row finds its stored file. The database is copied as one
    // consistent state (online backup), then everything else but the lock and the database's journals
    // (the copy holds the library's content only); all of it goes into a hidden sibling of the
    // target that takes the target's name only when verified, and is removed on any failure; working
    // folders of backups cut short in the target's parent folder (those no running backup holds) are
    // removed before it starts. Refuses a target that exists or that lies, as reached through links and
    // "..", in the library (LibraryError::database). Throws LibraryError, SQLiteError or FileSystemError.
    // A document whose file the library itself lacks keeps its row in the copy and is no failure of
    // it: the answer names those documents (in the order of their ids); a file the library has and the
    // copy lacks fails the backup. A library folder that is gone (folderIsThere) before or while it is
    // copied fails it with goneText(), as a UserError: it has no files left to copy. Once `stopWanted`
    // says yes (asked between pieces of a few megabytes of what is copied and within the copied
    // database's check) the backup ends soon with the error of the step it was at, and its hidden folder
    // is left to the next start's sweep (WorkFolder::leave), as removing it would take as long as the
    // copy did.
    QStringList makeBackup(const QString& target, const std::function<bool()>& stopWanted = {});

    // Document lists, counts and duplicates (LibraryLists.cpp). The documents of a scope in an order,
    // at most `limit`.
    std::vector<LibraryDocument> documents(const LibraryScope& scope, DocumentSort sort, qint64 limit);
    // The statement of documents(), with `now` in seconds since 1970 for the recent scope.
    static SQLQuery documentsQuery(const LibraryScope& scope, DocumentSort sort, qint64 limit, double now);
    // The number of documents of a scope, all of them (0 when the read fails).
    qint64 documentCount(const LibraryScope& scope);
    // The stored files of the documents of documents(all, addedDesc, limit), in that order: what the
    // test for missing files needs of them, without reading whole rows. Read on a connection of its own,
    // so that other reads need not wait for it (what it sees is what was committed when it began).
    std::vector<StoredDocumentFile> storedFiles(qint64 limit);
    // Documents per state and filed documents directly in each group.
    LibraryCounts counts();
    // Content hashes held by two or more documents not in the trash, the most copies first.
    std::vector<DuplicateGroup> duplicateGroups();

    // Full-text search (LibrarySearch.cpp): the best `limit` hits not in the trash, with their snippets.
    std::vector<SearchHit> search(const QString& text, qint64 limit, SearchFilter filter);
    // The MATCH text of the typed text's positive part, absent when nothing usable is left.
    static std::optional<QString> ftsQuery(const QString& text);
    // The cleaned terms of the typed exclusions ("-word"), in the order typed.
    static QStringList negativeTerms(const QString& text);

    // Groups, tags, rules and bookmarks (LibraryGroups.cpp). Group names are unique under one parent,
    // ignoring the case of ASCII letters; blank names throw LibraryError::invalidName, taken ones
    // LibraryError::duplicateFolder.
    std::vector<LibraryFolder> allFolders();
    std::optional<LibraryFolder> folder(qint64 id);
    std::optional<LibraryFolder> findFolder(const QString& name, std::optional<qint64> parentID);
    qint64 createFolder(const QString& name, std::optional<qint64> parentID);
    void renameFolder(qint64 id, const QString& name);
    // Deletes the group with its subgroups and rules in one transaction; their documents go to the
    // parent group, or to the inbox for a top-level group. LibraryError::notFound for an unknown id.
    void deleteFolder(qint64 id);
    // The group and every group below it, in no particular order, each with the number of its documents
    // outside the trash; empty when no group has the id.
    struct FolderContent {
        qint64 id = 0;
        qint64 documentsOutsideTrash = 0;
    };
    std::vector<FolderContent> folderSubtree(qint64 id);
    // The top-level groups with their subgroups and document counts.
    std::vector<FolderNode> folderTree();
    // The same with the per-group counts of counts(), read by the caller just before.
    std::vector<FolderNode> folderTree(const LibraryCounts& counts);
    // Every group's path: the names from the top down joined by " › ", at most 32 names.
    QHash<qint64, QString> folderPathMap();
    // Tag names with the number of documents not in the trash that carry them.
    std::vector<std::pair<QString, qint64>> allTags();
    std::vector<FilingRule> rules();
    qint64 addRule(qint64 folderID, const QStringList& keywords);
    std::vector<DocumentBookmark> bookmarks(qint64 documentID);
    qint64 addBookmark(qint64 documentID, qint64 pageIndex, const QString& label);

    // Training data (LibraryTraining.cpp): the filed documents with a group that are not excluded from
    // training, ascending by id, with their features, every term and every group's name and path, read as
    // one state: on a read-only connection of its own, in one read transaction, so that the library's
    // connection stays free for other threads meanwhile. Unlike the other reads it throws the SQLiteError
    // of a failed statement (and that of a closed library); only a failure of the group paths goes to
    // lastError (and leaves them empty).
    TrainingData trainingData();

private:
    class LibraryLock;

    // The steps of the opening; throws what the constructor throws, database errors as SQLiteError.
    void open(const std::function<bool()>& stopWanted);
    // Every group, read on `db`.
    std::vector<LibraryFolder> allFolders(Database& db);

    // Fills termCache from the table `terms`.
    void loadTermCache();
    // At the opening: puts in place the files of committed replacements, then lets the store finish
    // what its interrupted operations left (FileStore::finishUnfinishedWork). Throws SQLiteError.
    void finishInterruptedWork();
    // The texts of the uuid column of every document (on the library's connection or another).
    // Throws SQLiteError.
    QSet<QString> documentUUIDs();
    static QSet<QString> documentUUIDs(Database& db);

    // The id of a tag, created when needed; only inside the transactions of addDocument and setTags.
    qint64 tagID(const QString& name);
    // Links the document to the trimmed, non-empty names; the linked names joined by one blank.
    QString linkTags(qint64 documentID, const QStringList& tags);
    // The id of a term through the cache; only inside transaction bodies.
    qint32 termID(const QString& term);
    // Inserts the terms that have no row yet and enters the ids of all of them into the cache; only
    // inside transaction bodies.
    void learnTermIDs(const QStringList& terms);
    // Writes a document's feature rows; only inside the transactions of the content operations.
    void insertFeatures(qint64 documentID, const TermCounts& terms);

    // Declared so that the connection closes before the lock is released.
    std::unique_ptr<LibraryLock> libraryLock_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<FileStore> files_;
    QString rootURL_;
    QString importURL_;
    // The library folder the lock was taken in.
    std::optional<FolderIdentity> rootIdentity_;
    // Term text to its id in `terms`: filled at opening, grown as features are written. Used only under
    // the database's lock (the opening, transaction bodies), so it needs no lock of its own.
    TermCache termCache_;

    // Folders the opening moved into "Orphaned", until quarantineOrphanedFiles() reports them.
    qint64 quarantinedAtOpening_ = 0;
    // What the opening found in the store while it rebuilt the full-text index: the document folders,
    // and those of them that no document knew then (absent when the database could not be read
    // beside the opening). Taken by the first quarantineOrphanedFiles().
    struct OpeningScan {
        QStringList folders;
        std::optional<QStringList> unknown;
    };
    std::future<OpeningScan> openingScan_;
    // The connection's changes once the upgrade was done: while they are the same, the documents are
    // those the opening's scan compared with.
    qint64 changesAtOpening_ = 0;

    mutable std::mutex lastErrorMutex_;
    std::optional<QString> lastError_;
};

}  // namespace tessora
