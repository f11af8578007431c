#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "storage/SQLValue.h"
#include "storage/SQLiteError.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tessora {

// One prepared statement, finalised when the object goes.
class SQLiteStatement {
public:
    SQLiteStatement(sqlite3* connection, const QString& sql);
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    // Resets, clears and binds the whole list at 1-based indexes in list order.
    void bind(const SQLParams& values);
    // True for a row, false when done.
    bool step();
    sqlite3_stmt* handle() const { return handle_; }

    // Column readers with the system's conventions: text is decoded from exactly its bytes as UTF-8
    // with invalid sequences replaced, NULL text reads as "", optional columns read NULL as absent.
    bool isNull(int column) const;
    qint64 columnInt(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;
    std::optional<qint64> columnOptionalInt(int column) const;
    std::optional<double> columnOptionalDouble(int column) const;
    std::optional<QString> columnOptionalText(int column) const;

private:
    void bindAt(const SQLValue& value, int index);
    sqlite3_stmt* handle_ = nullptr;
};

// The one connection of an open library to its SQLite file. Every operation runs under the
// connection's recursive lock: a nested operation on the same thread (inside a row reader, a
// transaction body, or withLock) runs inline, every other thread blocks until it is done.
// After close() every operation fails with SQLiteError "Datenbank ist geschlossen".
class Database {
public:
    static constexpr qint64 applicationID = 1414746689;  // 0x54535241, "TSRA"
    static constexpr int userVersion = 5;
    // Pages of write-ahead log after which a commit copies the log into the database file.
    static constexpr int checkpointPages = 4000;

    // Result of probeDocumentCount.
    struct ReadOnlyProbe {
        enum class Kind { count, noDatabase, unreadable };
        Kind kind = Kind::noDatabase;
        qint64 documents = 0;  // for Kind::count
        // For Kind::unreadable: SQLite's result, message and context of the failed read and the errno
        // beneath it, as an SQLiteError has them (code 0 when no read was tried).
        int code = 0;
        QString message;
        QString context;
        int systemError = 0;
        static ReadOnlyProbe make(Kind kind, qint64 n = 0) {
            ReadOnlyProbe probe;
            probe.kind = kind;
            probe.documents = n;
            return probe;
        }
        static ReadOnlyProbe makeCount(qint64 n) { return make(Kind::count, n); }
        static ReadOnlyProbe makeNoDatabase() { return make(Kind::noDatabase); }
        static ReadOnlyProbe makeUnreadable() { return make(Kind::unreadable); }
        // Why the file could not be read, when a read was tried.
        std::optional<SQLiteError> failure() const {
            if (kind != Kind::unreadable || code == 0) return std::nullopt;
            return SQLiteError(code, message, context, systemError);
        }
        // The answer, whatever the failure's details.
        bool operator==(const ReadOnlyProbe& other) const {
            return kind == other.kind && documents == other.documents;
        }
    };

    // The first answer of PRAGMA quick_check on an existing library's file as it was before the upgrade,
    // made on a connection of its own while the upgrade runs; nullopt when it could not be made there.
    using IntegrityAnswer = std::future<std::optional<QString>>;

    // Opens (or creates) the file, registers the search's ranking function (SearchRanking.h), validates,
    // repairs and upgrades it. The integrity check of an existing library is the one given, made on a
    // snapshot (openSnapshot) taken before this constructor; without one the upgrade makes its own beside
    // it. Throws SQLiteError. `stopWanted` is the connection's from the start, as stopWhen() makes it.
    explicit Database(const QString& path, IntegrityAnswer integrity = {},
                      std::function<bool()> stopWanted = {});
    // Opens an existing file for reading only, as it is: nothing is validated, repaired, upgraded or
    // written, so reading a copy leaves it exactly as it was made. Changes fail. Throws SQLiteError.
    struct ReadOnly {};
    Database(const QString& path, ReadOnly);
    // A connection of the kind above inside a read transaction: it goes on seeing the file as it is now,
    // whatever is committed later, until it ends the transaction or goes. Nullptr when the file cannot be
    // read.
    static std::unique_ptr<Database> openSnapshot(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return path_; }
    // Whether this opening left the full-text index as it was because the disk had no room to rebuild it.
    bool fullTextRebuildFailed() const { return fullTextRebuildFailed_; }
    // Whether close() has not closed the connection yet; never waits for another thread's operation.
    bool isOpen() const;

    // Runs the statement and turns every row into a value with `reader(const SQLiteStatement&)`.
    template <typename Reader>
    auto query(const QString& sql, const SQLParams& params, Reader&& reader)
        -> std::vector<std::invoke_result_t<Reader&, const SQLiteStatement&>> {
        std::vector<std::invoke_result_t<Reader&, const SQLiteStatement&>> rows;
        forEachRow(sql, params, [&](const SQLiteStatement& s) { rows.push_back(reader(s)); });
        return rows;
    }
    // Runs the statement and hands every row to `onRow`, keeping none of them.
    void forEach(const QString& sql, const SQLParams& params,
                 const std::function<void(const SQLiteStatement&)>& onRow) {
        forEachRow(sql, params, onRow);
    }
    // Column 0 of the first row as an integer; absent for no row and for every error.
    std::optional<qint64> scalarInt(const QString& sql, const SQLParams& params = {});
    // Prepares, binds and steps once; returns the connection's last insert row id.
    qint64 run(const QString& sql, const SQLParams& params = {});
    // One statement for many parameter rows; opens no transaction of its own.
    void runMany(const QString& sql, const std::vector<SQLParams>& rows);

    // Runs the body in a transaction; a transaction begun inside another joins it.
    template <typename Body>
    auto transaction(Body&& body) -> std::invoke_result_t<Body&> {
        Operation op(*this);
        if (inTransaction_) return body();
        begin();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
                body();
                commit();
            } else {
                auto value = body();
                commit();
                return value;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Rows this connection has inserted, changed or deleted since it opened (sqlite3_total_changes).
    qint64 totalChanges();

    // Runs a caller's whole block under the connection's lock, so that several reads see one state.
    template <typename Body>
    auto withLock(Body&& body) -> std::invoke_result_t<Body&> {
        Operation op(*this);
        return body();
    }

    // Calls `done(committed)` when the current outermost transaction has ended; at once with true
    // when no transaction is open.
    void afterTransaction(std::function<void(bool committed)> done);

    // PRAGMA quick_check; fails with code 11 unless it answers "ok".
    void quickCheck();
    // The first answer of PRAGMA quick_check ("unbekannt" for none).
    QString integrityAnswer();
    // The same, or nullopt when the check could not read the file.
    std::optional<QString> readIntegrityAnswer();
    // Copies the whole database into a new file (mode 0600) with SQLite's online backup, under the
    // connection's lock, so the copy is one consistent state. Throws SQLiteError; a failed copy is removed.
    // Once `stopWanted` says yes (asked between pieces of a few megabytes) it ends with SQLITE_INTERRUPT.
    void backupTo(const QString& path, const std::function<bool()>& stopWanted = {});
    // From now on every statement of this connection ends with SQLiteError (SQLITE_INTERRUPT) once
    // `stopWanted` says yes, asked every few thousand steps of SQLite's machine on the thread that runs
    // the statement; empty: never again. For the checks of a copy that a stopped run leaves unfinished.
    void stopWhen(std::function<bool()> stopWanted);
    // Write-ahead-log checkpoint (TRUNCATE). Never called from inside an operation.
    void checkpoint();
    // The opening's full-text rebuild leaves its pages in the write-ahead log rather than copying them
    // into the file before the library opens. This copies them (a passive checkpoint) on a connection of
    // its own, so that this connection's operations never wait for the copy; does nothing when the
    // opening left nothing or the connection is closed. Callable on any thread.
    void copyOpeningLog();
    // Checkpoints and closes; a second close does nothing. Never called from inside an operation.
    void close();

    // Counts the documents of a database file without opening it for writing. Documents still only in
    // the write-ahead log are counted in a private copy of both files, made in a hidden folder
    // ".tessora-probe-…" beside the database (on its file system, under the library's lock) and removed
    // right afterwards; when no copy can be made (a full disk), through a read-only connection.
    static ReadOnlyProbe probeDocumentCount(const QString& path);
    // Removes what probes of the database at `path` left beside it when their process died.
    static void removeAbandonedProbes(const QString& path);

    // Runs an SQL script without results (internal to the storage layer).
    void exec(const QString& sql);

private:
    // Holds the lock for one whole operation and checks that the connection is open.
    class Operation {
    public:
        explicit Operation(Database& db);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        Database& db_;
    };

    void forEachRow(const QString& sql, const SQLParams& params,
                    const std::function<void(const SQLiteStatement&)>& onRow);
    void begin();
    void commit();
    void rollback();
    void finishTransaction(bool committed);
    bool insideOperation() const;
    void closeHandle();

    // Whether the file already holds a library (which the upgrade checks); throws for a file that is none.
    bool validate();
    // The upgrade with the full-text rebuild, beside the integrity check of an existing library.
    void upgrade(bool existingLibrary, IntegrityAnswer integrity);
    // One upgrade transaction; `beforeCommit` may throw to roll it back.
    void migrate(const std::function<void()>& beforeCommit, bool rebuildIndex);
    void repairFullTextIndex();
    // Whether the full-text triggers are there, each with this version's definition.
    bool triggersCurrent();
    void ensureColumn(const QString& table, const QString& name, const QString& definition);

    sqlite3* handle_ = nullptr;
    QString path_;
    bool readOnly_ = false;
    bool currentLayout_ = false;  // the file was stamped with the current user version
    // The file's application id and user version as the opening found them (0 for a new file).
    quint32 storedApplicationID_ = 0;
    qint32 storedUserVersion_ = 0;
    bool fullTextRebuildFailed_ = false;
    bool inTransaction_ = false;
    std::vector<std::function<void(bool)>> afterTransaction_;
    mutable std::recursive_mutex mutex_;
    std::atomic<bool> closed_{false};
    // Whether the opening's log still waits for copyOpeningLog(); the mutex lets close() wait for a copy
    // under way, so that the library's connection is the last to close the file.
    std::atomic<bool> openingLogLeft_{false};
    std::mutex openingLogMutex_;
    std::atomic<std::thread::id> owner_{};
    std::function<bool()> stopWanted_;  // asked by SQLite's progress handler (stopWhen)
    int depth_ = 0;  // nesting of operations on the owning thread
};

}  // namespace tessora
