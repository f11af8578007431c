#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "storage/Database.h"
#include "support/TempDir.h"

using namespace tessora;

namespace {

// Maps each row to the text of one column, counted from 0, and keeps the statement's row order. No
// rows give an empty list, on which value(0) yields a null string instead of failing, so a missing
// row shows up in the comparison that follows.
QStringList column(Database& db, const QString& sql, int index = 0) {
    QStringList out;
    for (auto& t : db.query(sql, {}, [index](const SQLiteStatement& s) { return s.columnText(index); }))
        out << t;
    return out;
}

// Writes a file with raw SQL through SQLite directly, as an earlier version or another program would.
void rawFile(const QString& path, const char* sql) {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &c), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(c, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_close(c);
}

qint64 pragma(const QString& path, const char* name) {
    sqlite3* c = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &c);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c, (QByteArray("PRAGMA ") + name).constData(), -1, &s, nullptr);
    qint64 v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(c);
    return v;
}

// An earlier layout with one document in it. It has 29 document columns, no bookmarks or features
// table, and a unique index on content_hash. Both stamps, application_id and user_version, are
// left out so that each test can append its own. The full-text table takes its content from
// documents, but nothing here fills its index: the row is inserted without triggers or a rebuild,
// so a search that finds it later shows that the opening built the index.
const char* const earlierTables = R"SQL(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE folders (id INTEGER PRIMARY KEY AUTOINCREMENT, parent_id INTEGER, name TEXT NOT NULL,
  sort_index INTEGER NOT NULL DEFAULT 0, color_hex TEXT, created_at REAL NOT NULL);
CREATE TABLE documents (id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
  filename TEXT NOT NULL, ext TEXT NOT NULL DEFAULT '', mime TEXT NOT NULL DEFAULT '', size INTEGER NOT NULL DEFAULT 0,
  page_count INTEGER NOT NULL DEFAULT 0, content_hash TEXT, folder_id INTEGER, state TEXT NOT NULL DEFAULT 'inbox',
  added_at REAL NOT NULL, modified_at REAL NOT NULL, doc_date REAL, text TEXT NOT NULL DEFAULT '', text_source TEXT,
  comment TEXT NOT NULL DEFAULT '', url TEXT NOT NULL DEFAULT '', source TEXT NOT NULL DEFAULT 'import',
  source_id TEXT, rating INTEGER NOT NULL DEFAULT 0, flagged INTEGER NOT NULL DEFAULT 0,
  training_excluded INTEGER NOT NULL DEFAULT 0, token_count INTEGER NOT NULL DEFAULT 0,
  tags_text TEXT NOT NULL DEFAULT '', ocr_status TEXT NOT NULL DEFAULT '', ocr_updated_at REAL,
  ocr_confidence REAL, ocr_error TEXT NOT NULL DEFAULT '');
CREATE UNIQUE INDEX idx_documents_hash_unique ON documents(content_hash);
CREATE TABLE tags (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE COLLATE NOCASE);
CREATE TABLE document_tags (document_id INTEGER NOT NULL, tag_id INTEGER NOT NULL, PRIMARY KEY (document_id, tag_id));
CREATE TABLE rules (id INTEGER PRIMARY KEY AUTOINCREMENT, folder_id INTEGER NOT NULL, keywords TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1, created_at REAL NOT NULL);
CREATE TABLE terms (id INTEGER PRIMARY KEY AUTOINCREMENT, term TEXT NOT NULL UNIQUE);
CREATE VIRTUAL TABLE documents_fts USING fts5(name, text, tags_text, content='documents', content_rowid='id');
INSERT INTO documents (uuid, name, filename, content_hash, added_at, modified_at, text)
  VALUES ('A', 'Brief', 'Brief.pdf', 'h', 1, 1, 'Grüße aus Köln');
)SQL";

// The user version as the database file itself holds it (bytes 60-63 of its header), without what the
// write-ahead log beside it holds.
qint64 userVersionInFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray header = file.read(64);
    if (header.size() < 64) return -1;
    // The header stores the number with its highest byte first: 0, 0, 0, 5 reads as 5. The casts
    // to quint8 keep a byte above 127 from turning negative where char is signed, which would
    // spoil the other bytes in the OR.
    return qint64(quint8(header[60])) << 24 | quint8(header[61]) << 16 | quint8(header[62]) << 8 |
           quint8(header[63]);
}

}  // namespace

TEST(SchemaTest, NewFileGetsTheWholeSchema) {
    test::TempDir dir;
    const QString path = dir.file("tessora.sqlite");
    {
        Database db(path);
        // The filters leave out SQLite's own objects and the tables FTS5 keeps for its index. An
        // underscore in LIKE stands for exactly one character, so 'documents_fts_%' needs
        // something after the name and documents_fts itself stays in the list.
        const QStringList objects = column(db,
                                           "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                                           "AND name NOT LIKE 'documents_fts_%' ORDER BY name");
        const QStringList expected{"bookmarks",
                                   "document_tags",
                                   "documents",
                                   "documents_ad",
                                   "documents_ai",
                                   "documents_au",
                                   "documents_fts",
                                   "features",
                                   "folders",
                                   "idx_bookmarks_document",
                                   "idx_document_tags_tag",
                                   "idx_documents_added",
                                   "idx_documents_folder",
                                   "idx_documents_hash",
                                   "idx_documents_modified",
                                   "idx_documents_name",
                                   "idx_documents_ocr",
                                   "idx_documents_source",
                                   "idx_documents_state",
                                   "idx_documents_state_folder",
                                   "idx_features_term",
                                   "idx_folders_parent",
                                   "idx_folders_unique",
                                   "idx_rules_folder",
                                   "meta",
                                   "rules",
                                   "tags",
                                   "terms"};
        EXPECT_EQ(objects, expected);
        const QStringList columns = column(db, "PRAGMA table_info(documents)", 1);
        // The 29 columns of the earlier layout plus the three checked next. The upgrade test
        // expects the same three at the end, so new and upgraded files must agree on them.
        EXPECT_EQ(columns.size(), 32);
        EXPECT_EQ(columns.last(3), (QStringList{"char_count", "correspondent", "document_type"}));
        EXPECT_EQ(column(db, "SELECT key FROM meta"), QStringList{"created_at"});
    }
    EXPECT_EQ(pragma(path, "user_version"), 5);
    EXPECT_EQ(pragma(path, "application_id"), Database::applicationID);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SchemaTest, ReopeningKeepsCreatedAtAndAnEmptyFileIsNew) {
    test::TempDir dir;
    const QString path = dir.write("tessora.sqlite", {});  // zero bytes
    QString first;
    {
        Database db(path);
        first = column(db, "SELECT value FROM meta WHERE key = 'created_at'").value(0);
        EXPECT_TRUE(first.contains('.'));
    }
    Database again(path);
    EXPECT_EQ(column(again, "SELECT value FROM meta WHERE key = 'created_at'"), QStringList{first});
}

TEST(SchemaTest, AnOpeningWritesNothingTheFileAlreadyHolds) {
    test::TempDir dir;
    const QString path = dir.file("tessora.sqlite");
    { Database made(path); }  // closed: its log went into the file
    {
        // Nothing to rebuild without documents: whatever this opening wrote would stand in the log.
        Database again(path);
        // The size is taken while the database is open, because closing would move the log into
        // the file and hide what was written. A log that does not exist also counts as 0.
        EXPECT_EQ(QFileInfo(path + "-wal").size(), 0);
        EXPECT_EQ(again.scalarInt("PRAGMA application_id"), Database::applicationID);
    }

    // A file of this version with a trigger of an earlier one gets today's definition.
    rawFile(path,
            "DROP TRIGGER documents_au; CREATE TRIGGER documents_au AFTER UPDATE ON documents BEGIN "
            "INSERT INTO documents_fts(documents_fts, rowid, name, text, tags_text) VALUES ('delete', old.id, "
            "old.name, old.text, old.tags_text); INSERT INTO documents_fts(rowid, name, text, tags_text) VALUES "
            "(new.id, new.name, new.text, new.tags_text); END;");
    // The file still carries the version stamp of its last opening, so replacing the trigger
    // cannot depend on an upgrade from an older version.
    Database upgraded(path);
    EXPECT_TRUE(column(upgraded, "SELECT sql FROM sqlite_master WHERE name = 'documents_au'")
                    .value(0)
                    .contains("AFTER UPDATE OF name, text, tags_text ON documents"));
}

TEST(SchemaTest, TheRebuildOfAReopenedLibraryGivesItsLargerCacheBack) {
    test::TempDir dir;
    const QString path = dir.file("tessora.sqlite");
    {
        Database db(path);
        db.run(
            "INSERT INTO documents(uuid, name, filename, added_at, modified_at, text) "
            "VALUES('U', 'Brief', 'brief.pdf', 1, 1, 'Mietvertrag Wohnung')");
    }
    Database again(path);
    // A negative cache_size counts in KiB and -2000 is SQLite's own default, so a size raised for
    // the rebuild must be undone by the time the constructor returns.
    EXPECT_EQ(again.scalarInt("PRAGMA cache_size"), -2000);
    EXPECT_EQ(column(again, "SELECT rowid FROM documents_fts WHERE documents_fts MATCH 'mietvertrag'"),
              QStringList{"1"});
}

TEST(SchemaTest, UpgradesAnEarlierStampedFileKeepingItsRows) {
    test::TempDir dir;
    const QString path = dir.file("tessora.sqlite");
    rawFile(path, (QByteArray(earlierTables) + "PRAGMA application_id = 1414746689; PRAGMA user_version = 3;")
                      .constData());
    {
        Database db(path);
        EXPECT_EQ(column(db, "PRAGMA table_info(documents)", 1).last(3),
                  (QStringList{"char_count", "correspondent", "document_type"}));
        // 'Grüße aus Köln' has 5 + 1 + 3 + 1 + 4 = 14 characters; counting UTF-8 bytes would give
        // 17, as ü, ß and ö take two each.
        EXPECT_EQ(db.scalarInt("SELECT char_count FROM documents WHERE uuid = 'A'"), 14);
        // The planted index was empty, so this hit comes from the opening's rebuild, and 'koln'
        // finds 'Köln' only with diacritics removed.
        EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM documents_fts WHERE documents_fts MATCH 'koln'"), 1);
        EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_documents_hash_unique'"),
                  0);
        // The same content may now be stored twice.
        EXPECT_NO_THROW(
            db.run("INSERT INTO documents (uuid, name, filename, content_hash, added_at, modified_at) "
                   "VALUES ('B', 'Kopie', 'Kopie.pdf', 'h', 2, 2)"));
    }
    EXPECT_EQ(pragma(path, "user_version"), 5);
}

// Each added text is built from 700 zero bytes: hex gives 1400 digits, that is 700 pairs, and
// every pair becomes the six characters 'Miete ', so 4200 characters. The 4000 added rows hold
// about 16.8 million characters to index.
TEST(SchemaTest, TheOpeningLeavesItsLogToBeCopiedIntoTheFileAside) {
    test::TempDir dir;
    const QString path = dir.file("tessora.sqlite");
    // Texts whose index fills more log than a commit lets grow before it copies the log itself.
    rawFile(path, (QByteArray(earlierTables) +
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                   "INSERT INTO documents (uuid, name, filename, added_at, modified_at, text) "
                   "SELECT 'U' || i, 'Brief', 'Brief.pdf', 1, 1, replace(hex(zeroblob(700)), '00', 'Miete ') FROM n;"
                   "PRAGMA application_id = 1414746689; PRAGMA user_version = 3;")
                      .constData());
    Database db(path);
    ASSERT_GT(QFileInfo(path + "-wal").size(), qint64(Database::checkpointPages) * 4096);
    // The upgrade and its rebuild are committed, in the log only.
    EXPECT_EQ(db.scalarInt("PRAGMA user_version"), 5);
    EXPECT_EQ(userVersionInFile(path), 3);
    EXPECT_EQ(db.scalarInt("PRAGMA wal_autocheckpoint"), Database::checkpointPages);

    db.copyOpeningLog();
    EXPECT_EQ(userVersionInFile(path), 5);
    db.copyOpeningLog();  // nothing left
    EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM documents_fts WHERE documents_fts MATCH 'koln'"), 1);
    db.close();
    db.copyOpeningLog();  // closed: nothing to do
    EXPECT_EQ(pragma(path, "user_version"), 5);
}

TEST(SchemaTest, RecognisesOnlyLibraries) {
    struct Case {
        const char* name;
        QByteArray sql;
        const char* refusal;  // nullptr: accepted
    };
    const QByteArray earlier(earlierTables);
    // Both unstamped cases hold the earlier tables with version 5 and no application_id; the
    // features table alone decides that one is accepted and the other refused. The stamped case
    // fails on its version, 6 being above the 5 that a current file carries.
    const std::vector<Case> cases{
        {"newer version", earlier + "PRAGMA application_id = 1414746689; PRAGMA user_version = 6;",
         "Die Bibliothek wurde mit einer neueren Version erstellt."},
        {"unstamped earlier layout",
         earlier + "CREATE TABLE features (document_id INTEGER, term_id INTEGER, tf "
                   "INTEGER); PRAGMA user_version = 5;",
         nullptr},
        {"unstamped without features", earlier + "PRAGMA user_version = 5;",
         "Im Ordner liegt keine tessora-Bibliothek."},
        {"another program's file", "CREATE TABLE notes (id INTEGER); PRAGMA user_version = 5;",
         "Im Ordner liegt keine tessora-Bibliothek."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString path = dir.file("tessora.sqlite");
        rawFile(path, c.sql.constData());
        const qint64 versionBefore = pragma(path, "user_version");
        if (!c.refusal) {
            Database db(path);
            EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'bookmarks'"), 1);
            db.close();
            EXPECT_EQ(pragma(path, "application_id"), Database::applicationID);
            continue;
        }
        // EXPECT_THROW would not hand over the exception, and both its code and its message are
        // checked. ADD_FAILURE is reached only if the constructor returns.
        try {
            Database db(path);
            ADD_FAILURE() << "opened";
        } catch (const SQLiteError& e) {
            EXPECT_EQ(e.code(), 26);
            EXPECT_EQ(e.message(), c.refusal);
        }
        EXPECT_EQ(pragma(path, "user_version"), versionBefore);  // left unchanged
    }
}

TEST(SchemaTest, ConstraintsAndCascades) {
    test::TempDir dir;
    Database db(dir.file("tessora.sqlite"));
    db.run("INSERT INTO folders (id, parent_id, name, created_at) VALUES (1, NULL, 'Steuern', 0)");
    db.run(
        "INSERT INTO folders (id, parent_id, name, created_at) VALUES (2, 1, 'steuern', 0)");  // other parent
    // Names are compared without case among the folders of one parent. Top-level folders need
    // care: SQL treats NULLs as distinct in a UNIQUE index, so a plain one on parent_id and name
    // would accept this second 'Steuern' at the top.
    EXPECT_THROW(db.run("INSERT INTO folders (parent_id, name, created_at) VALUES (NULL, 'STEUERN', 0)"),
                 SQLiteError);
    EXPECT_THROW(db.run("INSERT INTO folders (parent_id, name, created_at) VALUES (1, 'Steuern', 0)"),
                 SQLiteError);
    db.run("INSERT INTO rules (folder_id, keywords, created_at) VALUES (2, 'x', 0)");
    // Both rows share the source 'legacy' with a NULL source_id, which must not collide. Once it
    // is set, the same source_id is refused the second time, as the updates below show.
    for (int i = 1; i <= 2; ++i)
        db.run(
            "INSERT INTO documents (id, uuid, name, filename, folder_id, added_at, modified_at, source, "
            "source_id) "
            "VALUES (?, ?, 'Rechnung', 'r.pdf', 2, 0, 0, 'legacy', NULL)",
            {i, QString::number(i)});
    db.run("UPDATE documents SET source_id = 'X' WHERE id = 1");
    EXPECT_THROW(db.run("UPDATE documents SET source_id = 'X' WHERE id = 2"), SQLiteError);
    db.run("INSERT INTO tags (id, name) VALUES (1, 'Bank')");
    db.run("INSERT INTO document_tags VALUES (1, 1)");
    db.run("INSERT INTO terms (id, term) VALUES (1, 'rechnung')");
    db.run("INSERT INTO features VALUES (1, 1, 3)");
    db.run("INSERT INTO bookmarks (document_id, created_at) VALUES (1, 0)");

    // Folder 2 lies under folder 1 and goes with it, and so does the rule on folder 2. The two
    // documents stay and only lose their folder. SQLite leaves foreign key actions off by default,
    // so the connection must have enabled them.
    db.run("DELETE FROM folders WHERE id = 1");
    EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM folders"), 0);
    EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM rules"), 0);
    EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM documents WHERE folder_id IS NULL"), 2);

    EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM documents_fts WHERE documents_fts MATCH 'rechnung'"), 2);
    // Document 1 has one row in each of the three tables below and document 2 has none, so the
    // counts must fall to 0, while one of the two index entries for 'rechnung' remains.
    db.run("DELETE FROM documents WHERE id = 1");
    for (const char* table : {"document_tags", "features", "bookmarks"})
        EXPECT_EQ(db.scalarInt(QString("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM documents_fts WHERE documents_fts MATCH 'rechnung'"), 1);
}

TEST(SchemaTest, ProbeCountsWithoutWriting) {
    test::TempDir dir;
    // The probe must not create the file it looks for; the folder listing further down would show
    // missing.sqlite otherwise.
    EXPECT_EQ(Database::probeDocumentCount(dir.file("missing.sqlite")),
              Database::ReadOnlyProbe::makeNoDatabase());
    EXPECT_EQ(Database::probeDocumentCount(dir.write("junk.sqlite", QByteArray(4096, 'x'))),
              Database::ReadOnlyProbe::makeUnreadable());

    const QString path = dir.file("tessora.sqlite");
    { Database empty(path); }
    EXPECT_EQ(Database::probeDocumentCount(path), Database::ReadOnlyProbe::makeCount(0));

    // Documents still only in the write-ahead log are counted through a private copy.
    Database db(path);
    for (int i = 0; i < 3; ++i)
        db.run(
            "INSERT INTO documents (uuid, name, filename, added_at, modified_at) VALUES (?, 'x', 'x', 0, 0)",
            {QString::number(i)});
    // Without rows in the log the next check would pass by reading the file alone.
    ASSERT_GT(QFileInfo(path + "-wal").size(), 0);
    EXPECT_EQ(Database::probeDocumentCount(path), Database::ReadOnlyProbe::makeCount(3));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"junk.sqlite", "tessora.sqlite", "tessora.sqlite-shm", "tessora.sqlite-wal"}));

    // Where no copy fits (a full disk), the file itself is read without writing to it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root is not bound by permission bits, so the folder would still be writable and the check
    // would prove nothing.
    if (::geteuid() != 0) {
        EXPECT_EQ(Database::probeDocumentCount(path), Database::ReadOnlyProbe::makeCount(3));
    }
    // Deleting a folder's files needs write permission on the folder, so it is given back before
    // the temporary folder is cleaned up.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
