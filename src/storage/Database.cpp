#include "storage/Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <climits>

#include "platform/Paths.h"
#include "storage/SearchRanking.h"

namespace tessora {

namespace {

// The first `count` characters of an SQL text, as an error's context.
QString sqlStart(const QString& sql, qsizetype count) { return sql.left(count); }

QString errorMessage(sqlite3* connection) {
    if (!connection) return QStringLiteral("Unbekannter Fehler");
    return QString::fromUtf8(sqlite3_errmsg(connection));
}

// The errno of the system call beneath the connection's latest failure (a full disk is ENOSPC even
// where SQLite reports an I/O error).
int systemError(sqlite3* connection) { return connection ? sqlite3_system_errno(connection) : 0; }

// The connection's latest failure, with `result`.
SQLiteError failure(sqlite3* connection, int result, QString context) {
    return SQLiteError(result, errorMessage(connection), std::move(context), systemError(connection));
}

// A connection to the file with the flags (serialised), or SQLiteError.
sqlite3* openConnection(const QByteArray& path, int flags) {
    sqlite3* connection = nullptr;
    const int result = sqlite3_open_v2(path.constData(), &connection, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK || !connection) {
        const SQLiteError error = failure(connection, result, "open");
        if (connection) sqlite3_close(connection);
        throw error;
    }
    sqlite3_busy_timeout(connection, 10000);
    if (const int registered = registerSearchRanking(connection); registered != SQLITE_OK) {
        const SQLiteError error = failure(connection, registered, "open");
        sqlite3_close(connection);
        throw error;
    }
    return connection;
}

}  // namespace


SQLiteStatement::SQLiteStatement(sqlite3* connection, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    const int result = sqlite3_prepare_v2(connection, utf8.constData(), -1, &handle_, nullptr);
    if (result != SQLITE_OK || !handle_) {
        const SQLiteError error = failure(connection, result, sqlStart(sql, 120));
        if (handle_) sqlite3_finalize(handle_);
        handle_ = nullptr;
        throw error;
    }
}

SQLiteStatement::~SQLiteStatement() {
    if (handle_) sqlite3_finalize(handle_);
}

void SQLiteStatement::bind(const SQLParams& values) {
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
    for (size_t i = 0; i < values.size(); ++i) bindAt(values[i], int(i) + 1);
}

void SQLiteStatement::bindAt(const SQLValue& value, int index) {
    int result = SQLITE_OK;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, qint64>) {
                result = sqlite3_bind_int64(handle_, index, v);
            } else if constexpr (std::is_same_v<T, double>) {
                result = sqlite3_bind_double(handle_, index, v);
            } else if constexpr (std::is_same_v<T, QString>) {
                const QByteArray utf8 = v.toUtf8();
                if (utf8.size() > INT_MAX) {
                    result = SQLITE_TOOBIG;
                    return;
                }
                result = sqlite3_bind_text(handle_, index, utf8.isNull() ? "" : utf8.constData(),
                                           int(utf8.size()), SQLITE_TRANSIENT);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                if (v.size() > INT_MAX) {
                    result = SQLITE_TOOBIG;
                    return;
                }
                static const char empty = 0;
                result = sqlite3_bind_blob(handle_, index, v.isNull() ? &empty : v.constData(), int(v.size()),
                                           SQLITE_TRANSIENT);
            } else {
                result = sqlite3_bind_null(handle_, index);
            }
        },
        value.storage());
    if (result != SQLITE_OK) throw SQLiteError(result, QStringLiteral("Bindung fehlgeschlagen"), "bind");
}

bool SQLiteStatement::step() {
    const int result = sqlite3_step(handle_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw failure(sqlite3_db_handle(handle_), result, "step");
}

bool SQLiteStatement::isNull(int column) const { return sqlite3_column_type(handle_, column) == SQLITE_NULL; }

qint64 SQLiteStatement::columnInt(int column) const { return sqlite3_column_int64(handle_, column); }

double SQLiteStatement::columnDouble(int column) const { return sqlite3_column_double(handle_, column); }

QString SQLiteStatement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
    if (!text) return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(handle_, column));
}

QByteArray SQLiteStatement::columnBlob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle_, column));
    if (!bytes) return QByteArray();
    return QByteArray(bytes, sqlite3_column_bytes(handle_, column));
}

std::optional<qint64> SQLiteStatement::columnOptionalInt(int column) const {
    if (isNull(column)) return std::nullopt;
    return columnInt(column);
}

std::optional<double> SQLiteStatement::columnOptionalDouble(int column) const {
    if (isNull(column)) return std::nullopt;
    return columnDouble(column);
}

std::optional<QString> SQLiteStatement::columnOptionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return columnText(column);
}

// MARK: - Connection

Database::Operation::Operation(Database& db) : db_(db) {
    db_.mutex_.lock();
    if (!db_.handle_) {
        db_.mutex_.unlock();
        throw SQLiteError::closed();
    }
    if (db_.depth_++ == 0) db_.owner_.store(std::this_thread::get_id());
}

Database::Operation::~Operation() {
    if (--db_.depth_ == 0) db_.owner_.store(std::thread::id());
    db_.mutex_.unlock();
}

Database::Database(const QString& path, IntegrityAnswer integrity, std::function<bool()> stopWanted)
    : path_(path) {
    const QByteArray nativePath = paths::native(path);
    struct stat st {};
    const bool existed = ::stat(nativePath.constData(), &st) == 0;
    if (existed && ::access(nativePath.constData(), W_OK) != 0)
        throw SQLiteError(8, QStringLiteral("Die Bibliotheksdatei ist schreibgeschützt."), "readonly");
    if (!existed) {
        // Create the file private from the first moment; SQLite treats an empty file as a new database
        // and gives its journal files the same mode.
        const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }

    handle_ = openConnection(nativePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);

    try {
        if (stopWanted) stopWhen(std::move(stopWanted));
        const bool existingLibrary = existed && validate();
        ::chmod(nativePath.constData(), 0600);
        exec(QStringLiteral("PRAGMA foreign_keys = ON;"));
        exec(QStringLiteral("PRAGMA journal_mode = WAL;"));
        exec(QStringLiteral("PRAGMA synchronous = NORMAL;"));
        exec(QStringLiteral("PRAGMA temp_store = MEMORY;"));
        // The opening's commits copy no log into the file: after the full-text rebuild that copy takes
        // about a tenth of the opening, and copyOpeningLog() makes it once the library is open.
        exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0;"));
        upgrade(existingLibrary, std::move(integrity));
        // Stamped only where it is missing: a write of what the file holds fails on a full disk.
        if (storedApplicationID_ != quint32(applicationID))
            exec(QStringLiteral("PRAGMA application_id = %1;").arg(applicationID));
        // A commit of a document's term features changes a few hundred pages of the term index, so the
        // default checkpoint after 1,000 pages of log would copy the log into the file (and force it to
        // the disk) every few imported documents; after 4,000 pages (16 MB) the pages that many
        // documents share are copied once, and an import runs a quarter faster.
        exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1;").arg(checkpointPages));
    } catch (...) {
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw;
    }
}

Database::Database(const QString& path, ReadOnly)
    : handle_(openConnection(paths::native(path), SQLITE_OPEN_READONLY)), path_(path), readOnly_(true) {}

std::unique_ptr<Database> Database::openSnapshot(const QString& path) {
    try {
        auto reader = std::make_unique<Database>(path, ReadOnly{});
        // The snapshot is taken at the transaction's first read.
        reader->exec(QStringLiteral("BEGIN; SELECT COUNT(*) FROM sqlite_master;"));
        return reader;
    } catch (const SQLiteError&) {
        return nullptr;
    }
}

Database::~Database() {
    std::lock_guard lock(mutex_);
    closeHandle();
}

bool Database::isOpen() const { return !closed_.load(); }

bool Database::insideOperation() const { return owner_.load() == std::this_thread::get_id(); }

void Database::exec(const QString& sql) {
    Operation op(*this);
    const QByteArray utf8 = sql.toUtf8();
    char* error = nullptr;
    const int result = sqlite3_exec(handle_, utf8.constData(), nullptr, nullptr, &error);
    if (result != SQLITE_OK) {
        QString message;
        if (error) {
            message = QString::fromUtf8(error);
            sqlite3_free(error);
        } else {
            message = errorMessage(handle_);
        }
        throw SQLiteError(result, message, sqlStart(sql, 80), systemError(handle_));
    }
}

qint64 Database::totalChanges() {
    Operation op(*this);
    return sqlite3_total_changes64(handle_);
}

void Database::forEachRow(const QString& sql, const SQLParams& params,
                          const std::function<void(const SQLiteStatement&)>& onRow) {
    Operation op(*this);
    SQLiteStatement statement(handle_, sql);
    statement.bind(params);
    while (statement.step()) onRow(statement);
}

std::optional<qint64> Database::scalarInt(const QString& sql, const SQLParams& params) {
    try {
        auto rows = query(sql, params, [](const SQLiteStatement& s) { return s.columnInt(0); });
        if (rows.empty()) return std::nullopt;
        return rows.front();
    } catch (...) {
        return std::nullopt;
    }
}

qint64 Database::run(const QString& sql, const SQLParams& params) {
    Operation op(*this);
    SQLiteStatement statement(handle_, sql);
    statement.bind(params);
    statement.step();
    return sqlite3_last_insert_rowid(handle_);
}

void Database::runMany(const QString& sql, const std::vector<SQLParams>& rows) {
    if (rows.empty()) return;
    Operation op(*this);
    SQLiteStatement statement(handle_, sql);
    for (const SQLParams& row : rows) {
        statement.bind(row);
        statement.step();
    }
}

void Database::begin() {
    inTransaction_ = true;
    try {
        exec(QStringLiteral("BEGIN IMMEDIATE;"));
    } catch (...) {
        inTransaction_ = false;
        afterTransaction_.clear();
        throw;
    }
}

void Database::commit() {
    exec(QStringLiteral("COMMIT;"));
    finishTransaction(true);
}

void Database::rollback() {
    try {
        exec(QStringLiteral("ROLLBACK;"));
    } catch (...) {
        // The error that caused the rollback is the one reported.
    }
    finishTransaction(false);
}

void Database::finishTransaction(bool committed) {
    inTransaction_ = false;
    auto callbacks = std::move(afterTransaction_);
    afterTransaction_.clear();
    for (auto& done : callbacks) done(committed);
}

void Database::afterTransaction(std::function<void(bool committed)> done) {
    {
        Operation op(*this);
        if (inTransaction_) {
            afterTransaction_.push_back(std::move(done));
            return;
        }
    }
    done(true);
}

void Database::quickCheck() {
    const QString answer = integrityAnswer();
    if (answer != QLatin1String("ok"))
        throw SQLiteError(11, QStringLiteral("Integritätsprüfung: ") + answer, "quick_check");
}

void Database::stopWhen(std::function<bool()> stopWanted) {
    Operation op(*this);
    stopWanted_ = std::move(stopWanted);
    constexpr int stepsBetweenQuestions = 10000;
    if (stopWanted_)
        sqlite3_progress_handler(
            handle_, stepsBetweenQuestions,
            [](void* asked) { return (*static_cast<std::function<bool()>*>(asked))() ? 1 : 0; },
            &stopWanted_);
    else
        sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
}

void Database::checkpoint() {
    Q_ASSERT_X(!insideOperation(), "Database::checkpoint", "called from inside a database operation");
    std::lock_guard lock(mutex_);
    if (!handle_) return;
    exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
}

void Database::copyOpeningLog() {
    std::lock_guard lock(openingLogMutex_);
    if (closed_.load() || !openingLogLeft_.exchange(false)) return;
    sqlite3* connection = nullptr;
    try {
        connection = openConnection(paths::native(path_), SQLITE_OPEN_READWRITE);
    } catch (const SQLiteError&) {
        return;  // the library's connection copies the log with its next commits
    }
    // Passive: it waits for no reader and no writer, and a commit meanwhile only adds to the log.
    // The connection learns that the file keeps a log only once it has read the file's header.
    if (sqlite3_exec(connection, "PRAGMA schema_version;", nullptr, nullptr, nullptr) == SQLITE_OK)
        sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    sqlite3_close(connection);
}

void Database::close() {
    Q_ASSERT_X(!insideOperation(), "Database::close", "called from inside a database operation");
    // Closing from inside an operation would free the handle under the running statement.
    if (insideOperation()) return;
    std::lock_guard lock(mutex_);
    closeHandle();
}

void Database::closeHandle() {
    if (!handle_) return;
    std::lock_guard logCopy(openingLogMutex_);
    // A reading connection copies no log: it may not write, and its checkpoint would wait for a writer.
    if (!readOnly_) {
        char* error = nullptr;
        sqlite3_exec(handle_, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, &error);
        if (error) sqlite3_free(error);
    }
    sqlite3_close(handle_);
    handle_ = nullptr;
    closed_.store(true);
}

}  // namespace tessora
