// The library file's schema: validation of an existing file, the repair of the full-text index and the
// idempotent upgrade that every opening runs.
#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <future>

#include "storage/Database.h"

namespace tessora {

namespace {

const char* const createTables = R"SQL(
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS folders (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent_id INTEGER REFERENCES folders(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  sort_index INTEGER NOT NULL DEFAULT 0,
  color_hex TEXT,
  created_at REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_folders_parent ON folders(parent_id);
CREATE TABLE IF NOT EXISTS bookmarks (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  document_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  page_index INTEGER NOT NULL DEFAULT 0,
  label TEXT NOT NULL DEFAULT '',
  created_at REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_bookmarks_document ON bookmarks(document_id);
CREATE UNIQUE INDEX IF NOT EXISTS idx_folders_unique ON folders(IFNULL(parent_id, 0), name COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS documents (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  filename TEXT NOT NULL,
  ext TEXT NOT NULL DEFAULT '',
  mime TEXT NOT NULL DEFAULT '',
  size INTEGER NOT NULL DEFAULT 0,
  page_count INTEGER NOT NULL DEFAULT 0,
  content_hash TEXT,
  folder_id INTEGER REFERENCES folders(id) ON DELETE SET NULL,
  state TEXT NOT NULL DEFAULT 'inbox',
  added_at REAL NOT NULL,
  modified_at REAL NOT NULL,
  doc_date REAL,
  text TEXT NOT NULL DEFAULT '',
  text_source TEXT,
  comment TEXT NOT NULL DEFAULT '',
  url TEXT NOT NULL DEFAULT '',
  source TEXT NOT NULL DEFAULT 'import',
  source_id TEXT,
  rating INTEGER NOT NULL DEFAULT 0,
  flagged INTEGER NOT NULL DEFAULT 0,
  training_excluded INTEGER NOT NULL DEFAULT 0,
  token_count INTEGER NOT NULL DEFAULT 0,
  tags_text TEXT NOT NULL DEFAULT '',
  ocr_status TEXT NOT NULL DEFAULT '',
  ocr_updated_at REAL,
  ocr_confidence REAL,
  ocr_error TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_documents_state ON documents(state, added_at DESC);
CREATE INDEX IF NOT EXISTS idx_documents_folder ON documents(folder_id);
CREATE INDEX IF NOT EXISTS idx_documents_hash ON documents(content_hash);
CREATE UNIQUE INDEX IF NOT EXISTS idx_documents_source ON documents(source, source_id) WHERE source_id IS NOT NULL;
CREATE TABLE IF NOT EXISTS tags (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE
);
CREATE TABLE IF NOT EXISTS document_tags (
  document_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  tag_id INTEGER NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
  PRIMARY KEY (document_id, tag_id)
);
CREATE INDEX IF NOT EXISTS idx_document_tags_tag ON document_tags(tag_id);
CREATE TABLE IF NOT EXISTS rules (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  folder_id INTEGER NOT NULL REFERENCES folders(id) ON DELETE CASCADE,
  keywords TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1,
  created_at REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_rules_folder ON rules(folder_id);
CREATE TABLE IF NOT EXISTS terms (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  term TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS features (
  document_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  term_id INTEGER NOT NULL REFERENCES terms(id),
  tf INTEGER NOT NULL,
  PRIMARY KEY (document_id, term_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idx_features_term ON features(term_id);
)SQL";

QString ftsTable(bool ifNotExists) {
    return QStringLiteral(
               "CREATE VIRTUAL TABLE %1documents_fts USING fts5(name, text, tags_text, content='documents', "
               "content_rowid='id', tokenize=\"unicode61 remove_diacritics 2\");\n")
        .arg(ifNotExists ? "IF NOT EXISTS " : "");
}

// The index holds a document's name, text and tags only, so only a change of one of them indexes it
// anew. Filing, trashing, flagging or rating a document leaves the index alone: re-indexing the whole
// text there wrote index segments with every move, and their merges and the longer write-ahead log
// made a series of filings stall now and then.
QString triggers(bool ifNotExists) {
    const QString ine = ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString();
    const QString insert = QStringLiteral(
        "INSERT INTO documents_fts(rowid, name, text, tags_text) VALUES (new.id, new.name, new.text, "
        "new.tags_text);");
    const QString remove = QStringLiteral(
        "INSERT INTO documents_fts(documents_fts, rowid, name, text, tags_text) VALUES ('delete', old.id, "
        "old.name, "
        "old.text, old.tags_text);");
    return QStringLiteral(
               "CREATE TRIGGER %1documents_ai AFTER INSERT ON documents BEGIN %2 END;\n"
               "CREATE TRIGGER %1documents_ad AFTER DELETE ON documents BEGIN %3 END;\n"
               "CREATE TRIGGER %1documents_au AFTER UPDATE OF name, text, tags_text ON documents BEGIN %3 %2 "
               "END;\n")
        .arg(ine, insert, remove);
}

const char* const dropTriggers =
    "DROP TRIGGER IF EXISTS documents_ai;\nDROP TRIGGER IF EXISTS documents_ad;\nDROP TRIGGER IF EXISTS "
    "documents_au;\n";

// The indexes that let the lists and counts shown after every change read only what they show. Without
// them every read that leaves the trash out ("state <> 'trash'") walks the whole table, with every text:
// the list of all documents by date, name or change (its order from the first three; the first also
// holds what the test for missing stored files reads), the documents per group (counted from the
// index alone) and the scans still waiting for OCR (tested in the index alone).
const char* const listIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS idx_documents_added ON documents(added_at, state, uuid, filename);
CREATE INDEX IF NOT EXISTS idx_documents_name ON documents(name COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS idx_documents_modified ON documents(modified_at);
CREATE INDEX IF NOT EXISTS idx_documents_state_folder ON documents(state, folder_id);
CREATE INDEX IF NOT EXISTS idx_documents_ocr ON documents(char_count, ext, state, ocr_status);
)SQL";

// Seconds since 1970 in the shortest text that reads back to the same double, with a decimal point.
QString timestampText(double seconds) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text =
        ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString::number(seconds, 'f', 6);
    if (!text.contains('.')) text += QStringLiteral(".0");
    return text;
}

}  // namespace

bool Database::validate() {
    auto readInt = [this](const QString& sql) {
        auto rows = query(sql, {}, [](const SQLiteStatement& s) { return s.columnInt(0); });
        return rows.empty() ? qint64(0) : rows.front();
    };
    const quint32 appID = quint32(readInt(QStringLiteral("PRAGMA application_id")));
    const auto names = query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), {},
        [](const SQLiteStatement& s) { return s.columnText(0); });
    const QSet<QString> tables(names.begin(), names.end());
    const qint32 version = qint32(readInt(QStringLiteral("PRAGMA user_version")));
    storedApplicationID_ = appID;
    storedUserVersion_ = version;
    if (tables.isEmpty()) return false;  // an empty file is a new library

    if (appID == quint32(applicationID)) {
        if (version > userVersion)
            throw SQLiteError(26, QStringLiteral("Die Bibliothek wurde mit einer neueren Version erstellt."),
                              "user_version");
    } else {
        static const QStringList required{"meta",  "folders", "documents", "tags",         "document_tags",
                                          "rules", "terms",   "features",  "documents_fts"};
        bool earlierLayout = appID == 0 && version == userVersion;
        for (const QString& t : required) earlierLayout = earlierLayout && tables.contains(t);
        if (!earlierLayout)
            throw SQLiteError(26, QStringLiteral("Im Ordner liegt keine tessora-Bibliothek."),
                              "application_id");
    }
    currentLayout_ = appID == quint32(applicationID) && version == userVersion;
    return true;
}

QString Database::integrityAnswer() {
    auto rows = query(QStringLiteral("PRAGMA quick_check"), {},
                      [](const SQLiteStatement& s) { return s.columnText(0); });
    return rows.empty() ? QStringLiteral("unbekannt") : rows.front();
}

std::optional<QString> Database::readIntegrityAnswer() {
    try {
        return integrityAnswer();
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

void Database::repairFullTextIndex() {
    try {
        exec(QString::fromLatin1(dropTriggers) + QStringLiteral("DROP TABLE IF EXISTS documents_fts;\n") +
             ftsTable(false) +
             QStringLiteral("INSERT INTO documents_fts(documents_fts) VALUES('rebuild');\n") +
             triggers(false));
    } catch (const SQLiteError&) {
        // Whatever the repair could not make is created by the upgrade.
    }
}

namespace {

// The integrity check's answer was not "ok": the upgrade is rolled back and the file repaired.
struct DamagedFile {};

// The full-text rebuild found no room on the disk: the upgrade is rolled back.
struct NoRoomForIndex {};

bool isDiskFull(const SQLiteError& error) { return (error.code() & 0xff) == 13; }

// The full-text rebuild writes the whole index through the page cache: with 64 MiB instead of the
// default 2 MiB it takes about a sixth less time. The cache goes back to its size afterwards, which
// frees the pages.
constexpr qint64 rebuildCacheKiB = 64 * 1024;

}  // namespace

void Database::upgrade(bool existingLibrary, IntegrityAnswer integrity) {
    const auto upgradeKeepingIndexWhenFull = [this](const std::function<void()>& beforeCommit) {
        try {
            migrate(beforeCommit, true);
        } catch (const NoRoomForIndex&) {
            // The library opens with the index it has; the next opening tries again.
            fullTextRebuildFailed_ = true;
            if (!currentLayout_) migrate({}, false);
        }
    };
    if (!existingLibrary) {
        upgradeKeepingIndexWhenFull({});
        return;
    }
    // The integrity check reads the file as it was before the upgrade, on a connection of its own,
    // while the upgrade rebuilds the full-text index; the upgrade commits only once the check passed.
    // The check holds its snapshot before the upgrade begins: a reader that comes later to a log that was
    // never written would have to wait for the upgrade's write lock to set up its index. Library's
    // opening makes the check itself, on the thread of its other work beside the upgrade; else it runs
    // here.
    std::promise<void> snapshot;
    if (!integrity.valid()) {
        std::future<void> snapshotTaken = snapshot.get_future();
        integrity = std::async(std::launch::async, [path = path_, &snapshot] {
            const std::unique_ptr<Database> reader = openSnapshot(path);
            snapshot.set_value();
            return reader ? reader->readIntegrityAnswer() : std::nullopt;
        });
        snapshotTaken.wait();
    }
    std::optional<QString> answer;
    const auto checked = [&] {
        if (!answer) {
            try {
                answer = integrity.get();
            } catch (const std::future_error&) {
                // The check's thread ended without an answer.
            }
        }
        if (!answer) answer = integrityAnswer();  // checked on this connection instead
        return *answer == QLatin1String("ok");
    };
    try {
        upgradeKeepingIndexWhenFull([&] {
            if (!checked()) throw DamagedFile{};
        });
        return;
    } catch (const DamagedFile&) {
    } catch (const SQLiteError&) {
        // A damaged file may fail the upgrade before the check has answered.
        if (checked()) throw;
    }
    // The usual damage lies in the full-text index: build it anew and look again.
    repairFullTextIndex();
    const QString again = integrityAnswer();
    if (again != QLatin1String("ok"))
        throw SQLiteError(11, QStringLiteral("Integritätsprüfung: ") + again, "quick_check");
    upgradeKeepingIndexWhenFull({});
}

bool Database::triggersCurrent() {
    // SQLite keeps each definition without IF NOT EXISTS and without its closing semicolon.
    QStringList expected = triggers(false).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& definition : expected) definition.chop(1);
    auto stored = query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name IN "
                                       "('documents_ai', 'documents_ad', 'documents_au')"),
                        {}, [](const SQLiteStatement& s) { return s.columnText(0); });
    std::sort(expected.begin(), expected.end());
    std::sort(stored.begin(), stored.end());
    return std::equal(expected.begin(), expected.end(), stored.begin(), stored.end());
}

void Database::ensureColumn(const QString& table, const QString& name, const QString& definition) {
    const auto columns = query(QStringLiteral("PRAGMA table_info(") + table + ")", {},
                               [](const SQLiteStatement& s) { return s.columnText(1); });
    if (std::find(columns.begin(), columns.end(), name) != columns.end()) return;
    exec(QStringLiteral("ALTER TABLE ") + table + " ADD COLUMN " + name + " " + definition + ";");
}

void Database::migrate(const std::function<void()>& beforeCommit, bool rebuildIndex) {
    exec(QStringLiteral("BEGIN IMMEDIATE;"));
    try {
        exec(QString::fromLatin1(createTables) + ftsTable(true) + triggers(true));
        ensureColumn("documents", "char_count", "INTEGER NOT NULL DEFAULT 0");
        ensureColumn("documents", "ocr_status", "TEXT NOT NULL DEFAULT ''");
        ensureColumn("documents", "ocr_updated_at", "REAL");
        ensureColumn("documents", "ocr_confidence", "REAL");
        ensureColumn("documents", "ocr_error", "TEXT NOT NULL DEFAULT ''");
        ensureColumn("documents", "correspondent", "TEXT NOT NULL DEFAULT ''");
        ensureColumn("documents", "document_type", "TEXT NOT NULL DEFAULT ''");
        exec(QString::fromLatin1(listIndexes));
        // The triggers are made anew only where the back-fill needs them away or they are of an
        // earlier version: an opening of a current file writes nothing it already holds, so that a
        // library whose disk is full still opens.
        const bool backfill =
            scalarInt(QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents WHERE char_count = 0 AND "
                                     "length(text) > 0)"))
                .value_or(1) != 0;
        if (backfill || !triggersCurrent()) {
            exec(QString::fromLatin1(dropTriggers));
            exec(QStringLiteral(
                "UPDATE documents SET char_count = length(text) WHERE char_count = 0 AND length(text) > 0"));
        }
        exec(
            QStringLiteral("DROP INDEX IF EXISTS idx_documents_hash_unique;\n"
                           "CREATE INDEX IF NOT EXISTS idx_documents_hash ON documents(content_hash);"));
        exec(triggers(true));
        run(QStringLiteral("INSERT OR IGNORE INTO meta(key, value) VALUES('created_at', ?)"),
            {timestampText(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0)});
        bool noRoom = false;
        if (rebuildIndex && scalarInt(QStringLiteral("SELECT COUNT(*) FROM documents")).value_or(0) > 0) {
            const qint64 cacheSize = scalarInt(QStringLiteral("PRAGMA cache_size")).value_or(-2000);
            exec(QStringLiteral("PRAGMA cache_size = %1;").arg(-rebuildCacheKiB));
            std::optional<SQLiteError> failure;
            try {
                exec(QStringLiteral("INSERT INTO documents_fts(documents_fts) VALUES('rebuild');"));
            } catch (const SQLiteError& error) {
                failure = error;
            }
            exec(QStringLiteral("PRAGMA cache_size = %1;").arg(cacheSize));
            if (failure && !isDiskFull(*failure)) throw *failure;
            noRoom = failure.has_value();
            openingLogLeft_ = !noRoom;
        }
        if (!noRoom && storedUserVersion_ != userVersion)
            exec(QStringLiteral("PRAGMA user_version = %1;").arg(userVersion));
        if (beforeCommit) beforeCommit();
        if (noRoom) throw NoRoomForIndex{};
        try {
            exec(QStringLiteral("COMMIT;"));
        } catch (const SQLiteError& error) {
            if (!rebuildIndex || !isDiskFull(error)) throw;
            throw NoRoomForIndex{};
        }
        storedUserVersion_ = userVersion;
    } catch (...) {
        try {
            exec(QStringLiteral("ROLLBACK;"));
        } catch (...) {
        }
        throw;
    }
}

}  // namespace tessora
