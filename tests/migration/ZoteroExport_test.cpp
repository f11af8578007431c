// The shipped export script against a small Zotero database made here from the part of Zotero's
// schema that the script reads.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <signal.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <variant>

#include "MigrationFixture.h"
#include "platform/ScriptRunner.h"
#include "support/SmallFileSystem.h"

using namespace tessora;
using namespace tessora::test;
using Row = LegacyImportService::Row;

namespace tessora {
// Used by gtest when a comparison of rows fails. The control character between folder levels is
// shown as ">", which a terminal can display, and an absent date as -1.
inline void PrintTo(const Row& row, std::ostream* os) {
    *os << '{' << row.uuid.toStdString() << " | " << row.name.toStdString() << " | "
        << row.filename.toStdString() << " | "
        << QString(row.folderPath).replace(QChar(0x1C), '>').toStdString() << " | "
        << row.filePath.toStdString() << " | " << row.tags.join(',').toStdString() << " | "
        << row.comment.toStdString() << " | " << row.url.toStdString() << " | "
        << row.creationDate.value_or(-1) << " | " << row.modificationDate.value_or(-1) << " | " << row.rating
        << '}';
}
}  // namespace tessora

namespace {

// Thirteen attachments, nine of which become records. Left out are 16, whose parent 15 lies in the
// trash, 17, in the trash itself, 18, which has no path, and 22, which belongs to the feed
// library. Item 20 keeps its title in caseName, tied to title by baseFieldMappings. Value 7
// contains char(30), the exchange format's own field separator. The tests repeat these names,
// times and counts, so a new row here changes totals such as the 8 documents imported.
const char* const schema = R"sql(
CREATE TABLE libraries (libraryID INTEGER PRIMARY KEY, type TEXT NOT NULL, editable INT NOT NULL,
    filesEditable INT NOT NULL);
CREATE TABLE itemTypes (itemTypeID INTEGER PRIMARY KEY, typeName TEXT, templateItemTypeID INT,
    display INT DEFAULT 1);
CREATE TABLE fields (fieldID INTEGER PRIMARY KEY, fieldName TEXT, fieldFormatID INT);
CREATE TABLE baseFieldMappings (itemTypeID INT, baseFieldID INT, fieldID INT,
    PRIMARY KEY (itemTypeID, baseFieldID, fieldID));
CREATE TABLE items (itemID INTEGER PRIMARY KEY, itemTypeID INT NOT NULL,
    dateAdded TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    dateModified TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, libraryID INT NOT NULL, key TEXT NOT NULL,
    UNIQUE (libraryID, key));
CREATE TABLE itemDataValues (valueID INTEGER PRIMARY KEY, value UNIQUE);
CREATE TABLE itemData (itemID INT, fieldID INT, valueID, PRIMARY KEY (itemID, fieldID));
CREATE TABLE itemAttachments (itemID INTEGER PRIMARY KEY, parentItemID INT, linkMode INT, contentType TEXT,
    charsetID INT, path TEXT, syncState INT DEFAULT 0, storageModTime INT, storageHash TEXT);
CREATE TABLE tags (tagID INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE itemTags (itemID INT NOT NULL, tagID INT NOT NULL, type INT NOT NULL, PRIMARY KEY (itemID, tagID));
CREATE TABLE collections (collectionID INTEGER PRIMARY KEY, collectionName TEXT NOT NULL,
    parentCollectionID INT DEFAULT NULL, libraryID INT NOT NULL, key TEXT NOT NULL);
CREATE TABLE collectionItems (collectionID INT NOT NULL, itemID INT NOT NULL, orderIndex INT NOT NULL DEFAULT 0,
    PRIMARY KEY (collectionID, itemID));
CREATE TABLE deletedItems (itemID INTEGER PRIMARY KEY, dateDeleted DEFAULT CURRENT_TIMESTAMP NOT NULL);
CREATE TABLE deletedCollections (collectionID INTEGER PRIMARY KEY,
    dateDeleted DEFAULT CURRENT_TIMESTAMP NOT NULL);
CREATE TABLE groups (groupID INTEGER PRIMARY KEY, libraryID INT NOT NULL UNIQUE, name TEXT NOT NULL,
    description TEXT NOT NULL, version INT NOT NULL);

INSERT INTO libraries VALUES (1, 'user', 1, 1), (2, 'feed', 0, 0), (3, 'group', 1, 1);
INSERT INTO groups VALUES (4711, 3, 'Arbeitsgruppe', '', 0);
INSERT INTO itemTypes VALUES (2, 'book', NULL, 2), (4, 'journalArticle', NULL, 2), (14, 'attachment', NULL, 0),
    (17, 'case', NULL, 1);
INSERT INTO fields VALUES (1, 'url', NULL), (90, 'abstractNote', NULL), (110, 'title', NULL),
    (111, 'caseName', NULL);
INSERT INTO baseFieldMappings VALUES (17, 110, 111);

INSERT INTO collections VALUES (1, 'Forschung', NULL, 1, 'COLL0001'), (2, 'Physik', 1, 1, 'COLL0002'),
    (3, 'Archiv', NULL, 1, 'COLL0003'), (4, 'Alt', NULL, 1, 'COLL0004'), (5, 'Darunter', 4, 1, 'COLL0005'),
    (6, 'Später', NULL, 1, 'COLL0006'), (7, 'Forschung', NULL, 3, 'COLL0007'), (8, 'Physik', 7, 3, 'COLL0008');
-- In Zotero's trash: "Alt" and with it "Darunter".
INSERT INTO deletedCollections (collectionID) VALUES (4);

INSERT INTO items (itemID, itemTypeID, dateAdded, dateModified, libraryID, key) VALUES
    (10, 4, '2021-03-04 05:06:07', '2021-05-06 07:08:09', 1, 'PARENT01'),
    (11, 14, '2021-03-04 05:10:00', '2021-03-04 05:10:00', 1, 'ATTACH01'),
    (12, 14, '2022-01-01 00:00:00', '2022-01-02 23:30:00', 1, 'STAND001'),
    (13, 14, '2021-04-01 10:00:00', '2021-04-01 10:00:00', 1, 'LINK0001'),
    (14, 14, '2023-07-08 09:10:11', '2023-07-08 09:10:12', 1, 'BASE0001'),
    (15, 2, '2020-01-01 00:00:00', '2020-01-01 00:00:00', 1, 'TRASHED1'),
    (16, 14, '2020-01-01 00:00:00', '2020-01-01 00:00:00', 1, 'TRASHATT'),
    (17, 14, '2020-01-01 00:00:00', '2020-01-01 00:00:00', 1, 'GONE0001'),
    (18, 14, '2020-01-01 00:00:00', '2020-01-01 00:00:00', 1, 'LINKURL1'),
    (20, 17, '2019-02-03 04:05:06', '2019-02-03 04:05:06', 1, 'CASE0001'),
    (21, 14, '2019-02-03 04:05:07', '2019-02-03 04:05:07', 1, 'CASEATT1'),
    (22, 14, '2019-02-03 04:05:07', '2019-02-03 04:05:07', 2, 'FEEDATT1'),
    (23, 14, '2024-01-01 10:00:00', '2024-01-01 10:00:00', 1, 'INTRASH1'),
    (24, 14, '2024-01-01 10:00:00', '2024-01-01 10:00:00', 1, 'HALFTRSH'),
    (25, 4, '2024-02-01 10:00:00', '2024-02-01 10:00:00', 3, 'GROUPART'),
    (26, 14, '2024-02-01 10:00:01', '2024-02-01 10:00:01', 3, 'GROUPATT'),
    (27, 14, '2024-02-01 10:00:02', '2024-02-01 10:00:02', 3, 'GROUPLOS');
INSERT INTO itemDataValues VALUES (1, 'Über Licht'), (2, 'Zeile eins' || char(10) || 'Zeile zwei'),
    (3, 'https://example.org/licht'), (4, 'Full Text PDF'), (5, 'Notiz.txt'), (6, 'Bericht'),
    (7, 'Ba' || char(30) || 'sis'), (8, 'Weggeworfen'), (9, 'Urteil'), (10, 'Tief'), (11, 'Halb'),
    (12, 'Gruppenartikel'), (13, 'Lose');
INSERT INTO itemData VALUES (10, 110, 1), (10, 90, 2), (10, 1, 3), (11, 110, 4), (12, 110, 5), (13, 110, 6),
    (14, 110, 7), (15, 110, 8), (20, 111, 9), (23, 110, 10), (24, 110, 11), (25, 110, 12), (27, 110, 13);
INSERT INTO itemAttachments (itemID, parentItemID, linkMode, contentType, path) VALUES
    (11, 10, 0, 'text/plain', 'storage:licht.txt'),
    (12, NULL, 0, 'text/plain', 'storage:notiz.txt'),
    (13, 10, 2, 'text/plain', '@LINKED@'),
    (14, NULL, 2, 'text/plain', 'attachments:sub/basis.txt'),
    (16, 15, 0, 'text/plain', 'storage:weg.txt'),
    (17, NULL, 0, 'text/plain', 'storage:gone.txt'),
    (18, NULL, 3, NULL, NULL),
    (21, 20, 0, 'text/plain', 'storage:urteil.txt'),
    (22, NULL, 0, 'text/plain', 'storage:feed.txt'),
    (23, NULL, 0, 'text/plain', 'storage:tief.txt'),
    (24, NULL, 0, 'text/plain', 'storage:halb.txt'),
    (26, 25, 0, 'text/plain', 'storage:gruppe.txt'),
    (27, NULL, 0, 'text/plain', 'storage:lose.txt');
INSERT INTO deletedItems (itemID) VALUES (15), (17);
INSERT INTO tags VALUES (1, 'Optik'), (2, 'gelesen');
-- Type 1: a tag Zotero added itself, taken like the user's own.
INSERT INTO itemTags VALUES (10, 1, 0), (11, 2, 0), (11, 1, 1);
INSERT INTO collectionItems (collectionID, itemID) VALUES (3, 10), (2, 10), (3, 12), (5, 23), (4, 24), (6, 24),
    (8, 25);
)sql";

// Zotero's times are in UTC, so the expected seconds must not depend on the zone the fixture sets.
double utc(int y, int mo, int d, int h, int mi, int s) {
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch());
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs SQL on a database file; the connection stays open as long as the object lives.
struct Connection {
    sqlite3* db = nullptr;
    explicit Connection(const QString& file) {
        // Expected, not asserted, because gtest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        // Waits up to ten seconds for a lock held by another process before a statement gives up.
        sqlite3_busy_timeout(db, 10000);
    }
    // Closing releases the locks. When the last connection to a write-ahead log database closes,
    // SQLite also folds the log into the file and removes it, which several tests count on.
    ~Connection() { sqlite3_close(db); }
    // Runs a whole list of statements and stops at the first that fails. The message is SQLite's
    // own memory and is freed here; freeing null is allowed.
    void exec(const QByteArray& sql) {
        char* error = nullptr;
        const int result = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
        EXPECT_EQ(result, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    // First column of the first row, or an empty text when the statement fails or finds no row, so
    // a caller that polls can simply ask again.
    QString text(const QByteArray& sql) {
        sqlite3_stmt* statement = nullptr;
        QString value;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        // Must come before the connection closes, since an open statement would keep sqlite3_close
        // from closing it. Null is accepted after a failed prepare.
        sqlite3_finalize(statement);
        return value;
    }
};

// A private home (with a Zotero data folder where asked) and a time zone two hours east of UTC.
struct ZoteroExportTest : MigrationFixture {
    const QString home = dir.file("home");
    const QString linked = dir.file("extern/bericht.txt");
    // Read while the members are initialised, and so before the constructor's body replaces HOME
    // and TZ.
    const QByteArray previousHome = qgetenv("HOME");
    // An unset TZ and an empty one mean different things to the C library, so the difference is
    // kept for the destructor.
    const std::optional<QByteArray> previousZone =
        qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;

    ZoteroExportTest() {
        QDir().mkpath(home);
        // The script looks for Zotero below HOME. Pointing it at an empty folder keeps the data of
        // whoever runs the tests out of the result.
        qputenv("HOME", QFile::encodeName(home));
        // This notation counts westwards, so UTC-2 lies two hours east. A UTC time taken for local
        // time would be wrong by 7200 seconds and fail a comparison.
        qputenv("TZ", "UTC-2");
        ::tzset();
        // Lies outside home, so the tests that clear home between their cases keep the linked
        // file.
        dir.write("extern/bericht.txt", "Bericht");
    }
    // Environment variables belong to the whole process, so what is not put back here would reach
    // the tests that run afterwards.
    ~ZoteroExportTest() override {
        qputenv("HOME", previousHome);
        if (previousZone)
            qputenv("TZ", *previousZone);
        else
            qunsetenv("TZ");
        ::tzset();
    }

    // Zotero's database and stored files in `data`.
    void makeZotero(const QString& data) {
        QDir().mkpath(data);
        // The linked file's path is known only at run time and is put in for its mark. One
        // transaction covers schema and rows, and the temporary connection closes at the end of
        // the statement, leaving no lock and no journal.
        Connection(data + "/zotero.sqlite")
            .exec("BEGIN;" + QByteArray(schema).replace("@LINKED@", linked.toUtf8()) + "COMMIT;");
        // Trashed and feed attachments get files too, so their absence from the export cannot be
        // put down to a missing file. LINK0001 and BASE0001 have theirs elsewhere.
        for (const char* file :
             {"ATTACH01/licht.txt", "STAND001/notiz.txt", "TRASHATT/weg.txt", "GONE0001/gone.txt",
              "CASEATT1/urteil.txt", "FEEDATT1/feed.txt", "INTRASH1/tief.txt", "HALFTRSH/halb.txt",
              "GROUPATT/gruppe.txt", "GROUPLOS/lose.txt"})
        {
            const QString stored = data + "/storage/" + file;
            QDir().mkpath(QFileInfo(stored).path());
            QFile out(stored);
            // A failure here leaves only this method; the calling test goes on.
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // The file's own path is part of its content, which keeps the contents apart: equal
            // ones would be refused by the import as duplicates.
            out.write(QByteArray("Inhalt ") + file);
        }
    }

    // The one profile is relative, so its folder is looked up beside profiles.ini, which is where
    // the second file goes.
    void writePrefs(const QByteArray& lines) {
        dir.write("home/.zotero/zotero/profiles.ini", "[Profile0]\nName=default\nIsRelative=1\n"
                                                      "Path=ab12cd34.default\nDefault=1\n");
        dir.write("home/.zotero/zotero/ab12cd34.default/prefs.js", lines);
    }

    static QByteArray prefsString(const QString& value) {
        // Backslashes are doubled first. The other way round, the backslash put before a quote
        // would be doubled as well and the quote would end the string early.
        return value.toUtf8().replace("\\", "\\\\").replace("\"", "\\\"");
    }
    // Both preferences are needed: with useDataDir false the named folder does not count, as a
    // case further down shows.
    static QByteArray dataDirPrefs(const QString& data) {
        return "user_pref(\"extensions.zotero.dataDir\", \"" + prefsString(data) +
               "\");\nuser_pref(\"extensions.zotero.useDataDir\", true);\n";
    }

    // Every file below the home folder (Zotero's profiles and data) with its content.
    QMap<QString, QByteArray> zoteroFiles() const {
        QMap<QString, QByteArray> files;
        // Hidden entries are included because .zotero and .var begin with a dot. A log, journal or
        // shared memory file left beside the database would show up here too.
        QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Keys are relative to home, and the map keeps them sorted, so two listings compare
            // directly.
            files.insert(file.mid(home.size()), readAll(file));
        }
        return files;
    }
    static QStringList names(const QMap<QString, QByteArray>& files) { return files.keys(); }

    // The exchange file the shipped script writes for the application name.
    QByteArray exportOnce(const QString& application) {
        QFile resource(LegacyImportService::defaultScriptPath());
        EXPECT_TRUE(resource.open(QIODevice::ReadOnly));
        const QString output = dir.file("exchange.tsv");
        // Without this, a script that writes nothing would seem to have written the result of an
        // earlier call.
        QFile::remove(output);
        // Goes past the import service straight to the script runner, so that a test can look at
        // the exchange bytes before they are parsed.
        ScriptRunner::run(QString::fromUtf8(resource.readAll()),
                          {{"__OUTPUT_PATH__", "TESSORA_OUTPUT_PATH", output},
                           {"__SOURCE_APP__", "TESSORA_SOURCE_APP", application}});
        return readAll(output);
    }
    // The same, leaving every file of Zotero's as it was.
    std::vector<Row> exportFor(const QString& application) {
        // The two snapshots surround nothing but the script, so a difference between them is its
        // doing.
        const auto before = zoteroFiles();
        const QByteArray exchange = exportOnce(application);
        const auto after = zoteroFiles();
        // Names are compared first, since a surplus or missing file then appears by name. The
        // contents are compared as one truth value, which keeps whole databases out of the failure
        // output.
        EXPECT_EQ(names(after), names(before));
        EXPECT_TRUE(after == before);
        return LegacyImportService::parse(QString::fromUtf8(exchange));
    }
    // A whole migration from the shipped script, or the error it ended with; Zotero's files stay.
    std::variant<MigrationReport, MigrationError> migrate(const QString& application = "zotero") {
        const auto before = zoteroFiles();
        // A value to begin with; both ways out of the try block below replace it.
        std::variant<MigrationReport, MigrationError> outcome = MigrationError::noDocuments();
        try {
            // Phases and imported documents stay in the fixture, so a second call in the same test
            // meets the library the first one left.
            outcome = run(LegacyImportService::defaultScriptPath(), application);
        } catch (const MigrationError& error) {
            outcome = error;
        }
        const auto after = zoteroFiles();
        EXPECT_EQ(names(after), names(before));
        EXPECT_TRUE(after == before);
        return outcome;
    }
    // The text the user is shown for the migration's failure (none when it did not fail).
    QString failure(const QString& application = "zotero") {
        const auto outcome = migrate(application);
        const auto* error = std::get_if<MigrationError>(&outcome);
        // An empty text therefore means that the migration succeeded, which no expected error text
        // equals.
        return error ? error->errorDescription() : QString();
    }
};

// Points into the given vector, so the result is good only while that vector lives and is
// unchanged.
const Row* byID(const std::vector<Row>& rows, const QString& id) {
    for (const Row& row : rows)
        if (row.uuid == id) return &row;
    return nullptr;
}

// The file path of the record with the id; "(no record)" when there is none.
QString filePathOf(const std::vector<Row>& rows, const QString& id) {
    // A missing record turns into a text that fails the comparison and says why, where following
    // the null pointer would end the test program.
    const Row* row = byID(rows, id);
    return row ? row->filePath : QStringLiteral("(no record)");
}

}  // namespace

// Compares the full list, so the order counts as well: the records follow the item ids, from 11 to
// 27.
TEST_F(ZoteroExportTest, AttachmentsWithFilesOutsideTheTrashBecomeRecords) {
    // Quotes of both kinds, a backslash and a command substitution have to pass through the
    // preferences file, the shell and SQLite unchanged and come out again in the file paths.
    const QString data = dir.file("Daten \"Zotero\" \\ 'x' $(id)");
    const QString base = dir.file("Basis");
    makeZotero(data);
    dir.write("Basis/sub/basis.txt", "Basis");
    // Unlike the other tests that use the shared helper, this one also names a base folder,
    // without which BASE0001 has no file path that leads anywhere.
    writePrefs("user_pref(\"extensions.zotero.baseAttachmentPath\", \"" + prefsString(base) +
               "\");\nuser_pref(\"extensions.zotero.dataDir\", \"" + prefsString(data) +
               "\");\nuser_pref(\"extensions.zotero.useDataDir\", true);\n");

    // Compared by hand because exportOnce, unlike exportFor, takes no snapshots, and this test
    // wants the raw bytes.
    const auto before = zoteroFiles();
    const QByteArray exchange = exportOnce("Zotero");
    EXPECT_TRUE(zoteroFiles() == before);
    // Zotero's UTC texts in UTC, marked as such, the item type in the reserved column.
    EXPECT_TRUE(exchange.contains("\x1e" "2021-03-04T05:06:07Z\x1e")) << exchange.toStdString();
    // The 0 has a literal of its own, since a hex escape takes in the hex digits that follow it.
    // It is the rating, which closes the record.
    EXPECT_TRUE(exchange.contains(QByteArray("\x1ejournalArticle\x1e") + "0\x1d"));

    // Item 10 lies in both Archiv and Physik, but a document has one group, and Physik is the one
    // taken. Its path names the parent collection first.
    const QString physics = path({"Forschung", "Physik"});
    // Abstract, address, title and both dates come from the parent item: ATTACH01 is called "Über
    // Licht", not "Full Text PDF", and carries 05:06:07, not its own 05:10:00. An attachment
    // without a parent uses its own. Tags are joined without repeats: ATTACH01 has Optik on itself
    // and on its parent and shows it once, beside its own gelesen.
    const QString abstract = "Zeile eins\nZeile zwei";
    const QString url = "https://example.org/licht";
    // clang-format off
    const std::vector<Row> expected = {
        {"zotero:1:ATTACH01", QString::fromUtf8("Über Licht"), "licht.txt", physics,
         data + "/storage/ATTACH01/licht.txt", {"Optik", "gelesen"}, abstract, url,
         utc(2021, 3, 4, 5, 6, 7), utc(2021, 5, 6, 7, 8, 9), 0},
        {"zotero:1:STAND001", "Notiz.txt", "notiz.txt", "Archiv",
         data + "/storage/STAND001/notiz.txt", {}, "", "",
         utc(2022, 1, 1, 0, 0, 0), utc(2022, 1, 2, 23, 30, 0), 0},
        {"zotero:1:LINK0001", QString::fromUtf8("Über Licht"), "bericht.txt", physics,
         linked, {"Optik"}, abstract, url,
         utc(2021, 3, 4, 5, 6, 7), utc(2021, 5, 6, 7, 8, 9), 0},
        {"zotero:1:BASE0001", "Ba sis", "basis.txt", "",
         base + "/sub/basis.txt", {}, "", "",
         utc(2023, 7, 8, 9, 10, 11), utc(2023, 7, 8, 9, 10, 12), 0},
        {"zotero:1:CASEATT1", "Urteil", "urteil.txt", "",
         data + "/storage/CASEATT1/urteil.txt", {}, "", "",
         utc(2019, 2, 3, 4, 5, 6), utc(2019, 2, 3, 4, 5, 6), 0},
        // Only in a collection below one in Zotero's trash: no group.
        {"zotero:1:INTRASH1", "Tief", "tief.txt", "",
         data + "/storage/INTRASH1/tief.txt", {}, "", "",
         utc(2024, 1, 1, 10, 0, 0), utc(2024, 1, 1, 10, 0, 0), 0},
        // In a trashed and a kept collection: the kept one.
        {"zotero:1:HALFTRSH", "Halb", "halb.txt", QString::fromUtf8("Später"),
         data + "/storage/HALFTRSH/halb.txt", {}, "", "",
         utc(2024, 1, 1, 10, 0, 0), utc(2024, 1, 1, 10, 0, 0), 0},
        // A group library's items below its name, never among the user's collections.
        {"zotero:3:GROUPATT", "Gruppenartikel", "gruppe.txt", path({"Arbeitsgruppe", "Forschung", "Physik"}),
         data + "/storage/GROUPATT/gruppe.txt", {}, "", "",
         utc(2024, 2, 1, 10, 0, 0), utc(2024, 2, 1, 10, 0, 0), 0},
        {"zotero:3:GROUPLOS", "Lose", "lose.txt", "Arbeitsgruppe",
         data + "/storage/GROUPLOS/lose.txt", {}, "", "",
         utc(2024, 2, 1, 10, 0, 2), utc(2024, 2, 1, 10, 0, 2), 0},
    };
    // clang-format on
    EXPECT_EQ(LegacyImportService::parse(QString::fromUtf8(exchange)), expected);
}

// No preferences are written, so the script has to fall back to ~/Zotero. The application is named
// by its desktop id this time, which is accepted like the plain name.
TEST_F(ZoteroExportTest, AMigrationFromTheDefaultDataFolderFilesTheCollectionTree) {
    makeZotero(home + "/Zotero");
    const auto outcome = migrate("org.zotero.Zotero");
    // The text behind the arrows is built only when the assertion fails, and so only when the
    // outcome does hold an error.
    ASSERT_TRUE(std::holds_alternative<MigrationReport>(outcome))
        << std::get<MigrationError>(outcome).errorDescription().toStdString();
    const MigrationReport& report = std::get<MigrationReport>(outcome);
    // Nine records less BASE0001, whose file cannot be found.
    EXPECT_EQ(report.imported, 8);
    EXPECT_EQ(report.skipped, 1);  // a path below the base folder, which no preference names
    // Forschung, Physik, Archiv, Später, and the group library's Arbeitsgruppe › Forschung › Physik.
    EXPECT_EQ(report.foldersCreated, 7);
    // A document without a group looks up id 0 and gets an empty text. A missing document gives
    // "?" instead, so the two cannot be mistaken for each other.
    const auto folderOf = [&](const QString& id) {
        const auto document = bySource(id);
        EXPECT_TRUE(document) << id.toStdString();
        return document ? library->folderPathMap().value(document->folderID.value_or(0)) : QString("?");
    };
    const auto article = bySource("zotero:1:ATTACH01");
    ASSERT_TRUE(article);
    EXPECT_EQ(article->name, QString::fromUtf8("Über Licht"));
    EXPECT_EQ(folderOf("zotero:1:ATTACH01"), QString::fromUtf8("Forschung › Physik"));
    EXPECT_EQ(article->comment, "Zeile eins\nZeile zwei");
    // The time in the database is UTC, while the process runs two hours east of it.
    EXPECT_EQ(article->addedAt, utc(2021, 3, 4, 5, 6, 7));
    const auto note = bySource("zotero:1:STAND001");
    ASSERT_TRUE(note);
    // The title "Notiz.txt" loses its ending because the file is called notiz.txt.
    EXPECT_EQ(note->name, "Notiz");
    EXPECT_EQ(folderOf("zotero:1:STAND001"), "Archiv");
    EXPECT_EQ(folderOf("zotero:1:INTRASH1"), "");
    EXPECT_EQ(folderOf("zotero:3:GROUPATT"), QString::fromUtf8("Arbeitsgruppe › Forschung › Physik"));
    EXPECT_EQ(folderOf("zotero:3:GROUPLOS"), "Arbeitsgruppe");
    // Zotero's own files stay untouched beside the copy the script read.
    EXPECT_EQ(QDir(home + "/Zotero").entryList(QDir::Files), QStringList({"zotero.sqlite"}));
}

// Each case lays out profiles and databases below an empty home and asks which data folder was
// read. The databases are alike in content, so only the file path of one record tells them apart.
TEST_F(ZoteroExportTest, TheDataFolderIsTheOneOfZoterosDefaultProfile) {
    const QString zotero = ".zotero/zotero/";
    const QString flatpak = ".var/app/org.zotero.Zotero/";
    // Ends inside the second profile's section, so that a line added at the end, such as
    // Default=1, applies to that profile.
    const QByteArray two = "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=alt\nIsRelative=1\n"
                           "Path=aaaa.alt\n\n[Profile1]\nName=default\nIsRelative=1\nPath=zzzz.default\n";
    // The two preference texts differ only in the folder they name, so the expected folder also
    // tells which profile was chosen.
    const QByteArray alt = dataDirPrefs(home + "/Alt");
    const QByteArray neu = dataDirPrefs(home + "/Neu");
    const QByteArray one = "[Profile0]\nName=default\nIsRelative=1\nPath=ab12.default\nDefault=1\n";
    // Files, databases and the expected data folder are all given relative to home. The first
    // databases listed are often decoys that exist and could be read, which makes a wrong choice
    // visible as a wrong path.
    const struct {
        const char* what;
        std::vector<std::pair<QString, QByteArray>> files;
        QStringList databases;
        QString expected;
    } cases[] = {
        {"dataDir left behind after going back to the default folder",
         {{zotero + "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=ab12.default\nDefault=1\n"},
          {zotero + "ab12.default/prefs.js",
           "user_pref(\"extensions.zotero.dataDir\", \"" + prefsString(home + "/Alt") +
               "\");\nuser_pref(\"extensions.zotero.useDataDir\", false);\n"}},
         {"Zotero", "Alt"},
         "Zotero"},
        {"the profile marked as default, not the first by name",
         {{zotero + "profiles.ini", two + "Default=1\n"},
          {zotero + "aaaa.alt/prefs.js", alt},
          {zotero + "zzzz.default/prefs.js", neu}},
         {"Alt", "Neu"},
         "Neu"},
        {"the install's default before the profile marked as default",
         {{zotero + "profiles.ini",
           "[Install4F96D1932A9F858E]\nDefault=zzzz.default\nLocked=1\n\n" +
               QByteArray(two).replace("Path=aaaa.alt\n", "Path=aaaa.alt\nDefault=1\n")},
          {zotero + "aaaa.alt/prefs.js", alt},
          {zotero + "zzzz.default/prefs.js", neu}},
         {"Alt", "Neu"},
         "Neu"},
        {"a profile elsewhere, named by its absolute path",
         {{zotero + "profiles.ini", "[Profile0]\nName=default\nIsRelative=0\nPath=" +
                                        QFile::encodeName(home) + "/Profil\nDefault=1\n"},
          {"Profil/prefs.js", neu}},
         {"Zotero", "Neu"},
         "Neu"},
        {"the Flatpak's profile",
         {{flatpak + zotero + "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=f1.default\n"},
          {flatpak + zotero + "f1.default/prefs.js", neu}},
         {"Zotero", "Neu"},
         "Neu"},
        {"the Flatpak's own data folder, without access to the home folder",
         {},
         {flatpak + "Zotero"},
         flatpak + "Zotero"},
        {"the Flatpak's profile uses its own data folder, not an old ~/Zotero beside it",
         {{flatpak + zotero + "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=f1.default\n"}},
         {"Zotero", flatpak + "Zotero"},
         flatpak + "Zotero"},
        {"the Flatpak's profile with access to the home folder, its own folder without a database",
         {{flatpak + zotero + "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=f1.default\n"},
          {flatpak + "Zotero/.leer", ""}},
         {"Zotero"},
         "Zotero"},
        // Zotero writes both at its first start; inside the sandbox ~/Zotero is the Flatpak's folder.
        {"the Flatpak's profile naming ~/Zotero, beside an old ~/Zotero outside",
         {{flatpak + zotero + "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=f1.default\n"},
          {flatpak + zotero + "f1.default/prefs.js", dataDirPrefs(home + "/Zotero")}},
         {"Zotero", flatpak + "Zotero"},
         flatpak + "Zotero"},
        {"the Flatpak's profile with useDataDir false, beside an old ~/Zotero outside",
         {{flatpak + zotero + "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=f1.default\n"},
          {flatpak + zotero + "f1.default/prefs.js",
           "user_pref(\"extensions.zotero.dataDir\", \"" + prefsString(home + "/Alt") +
               "\");\nuser_pref(\"extensions.zotero.useDataDir\", false);\n"}},
         {"Zotero", "Alt", flatpak + "Zotero"},
         flatpak + "Zotero"},
        {"a Flatpak with access to the home folder, its data folder only outside",
         {{flatpak + zotero + "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=f1.default\n"},
          {flatpak + zotero + "f1.default/prefs.js", dataDirPrefs(home + "/Neu")}},
         {"Neu"},
         "Neu"},
        {"a profile written with ~", {{zotero + "profiles.ini", one}, {zotero + "ab12.default/prefs.js",
                                                                         dataDirPrefs("~/Neu")}},
         {"Zotero", "Neu"}, "Neu"},
        {"a profile naming a relative folder, which lies in the home folder",
         {{zotero + "profiles.ini", one}, {zotero + "ab12.default/prefs.js", dataDirPrefs("Neu")}},
         {"Zotero", "Neu"},
         "Neu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from nothing, since a profile or database left by the case before could be the
        // one found.
        ASSERT_TRUE(QDir(home).removeRecursively() && QDir().mkpath(home));
        for (const auto& [name, content] : c.files) dir.write("home/" + name, content);
        for (const QString& database : c.databases) makeZotero(home + "/" + database);
        // The export is enough here: the file path is settled in the exchange file, so nothing
        // needs to be imported into the library.
        const std::vector<Row> rows = exportFor("zotero");
        const Row* article = byID(rows, "zotero:1:ATTACH01");
        ASSERT_TRUE(article);
        // Stored files lie in the storage folder beside the database, below the attachment's key.
        EXPECT_EQ(article->filePath, home + "/" + c.expected + "/storage/ATTACH01/licht.txt");
    }
}

// Goes from one obstacle to the next: wrong application, no data folder, folder without a
// database, a file that is no database, a database without the expected tables, and a file that
// may not be read. The steps build on each other, so their order matters.
TEST_F(ZoteroExportTest, RefusalsAndUnreadableDataTellTheUserWhatIsWrong) {
    // Refused for its name; home holds no Zotero data yet, and still the message speaks of the
    // application.
    EXPECT_EQ(failure("okular"), QString::fromUtf8("Die bisherige App meldet einen Fehler (1): Übernommen "
                                                   "werden können nur Daten aus Zotero."));
    EXPECT_EQ(failure(),
              QString::fromUtf8("Die bisherige App meldet einen Fehler (2): Kein Zotero-Datenordner gefunden."));
    // With the folder in place the number stays 2, but the text now says that the database is
    // missing.
    QDir().mkpath(home + "/Zotero");
    EXPECT_EQ(failure(), QString::fromUtf8("Die bisherige App meldet einen Fehler (2): Im Zotero-Datenordner "
                                           "liegt keine Datenbank."));

    // Number 11 also stands for a database in use, so the two situations differ only in the
    // wording, and the user is given different advice.
    dir.write("home/Zotero/zotero.sqlite", "keine Datenbank, vielleicht halb geschrieben");
    // Nothing holds it, so closing Zotero would not help.
    EXPECT_EQ(failure(), QString::fromUtf8("Die bisherige App meldet einen Fehler (11): Die Zotero-Datenbank ist "
                                           "beschädigt oder keine SQLite-Datenbank und kann nicht gelesen werden. "
                                           "Bitte lassen Sie Zotero die Datenbank prüfen oder aus seiner Sicherung "
                                           "wiederherstellen und starten Sie die Übernahme erneut."));

    // A database without the tables Zotero keeps its attachments in: German words, never sqlite3's.
    QFile::remove(home + "/Zotero/zotero.sqlite");
    // Opening creates the file anew, which is why the broken one had to go first.
    Connection(home + "/Zotero/zotero.sqlite").exec("CREATE TABLE items (itemID INTEGER PRIMARY KEY);");
    EXPECT_EQ(failure(),
              QString::fromUtf8("Die bisherige App meldet einen Fehler (1): Die Zotero-Datenbank hat "
                                "nicht den Aufbau, den tessora kennt: Sie ist unvollständig oder stammt "
                                "von einer sehr alten Version von Zotero. Bitte öffnen Sie sie einmal "
                                "mit einer aktuellen Version von Zotero und starten Sie die Übernahme "
                                "erneut."));

    if (::geteuid() != 0) {  // the owner of every file reads it anyway
        // Leaves the owner the right to write but not to read. The snapshots read this file as
        // empty both before and after, so they still agree.
        QFile::setPermissions(home + "/Zotero/zotero.sqlite", QFileDevice::WriteOwner);
        EXPECT_EQ(failure(), MigrationError::appleScript(-1743, {}).errorDescription());
    }
    // None of the attempts above may have brought a document in.
    EXPECT_EQ(documentCount(), 0);
}

// Another sqlite3 process plays Zotero. The first two cases keep their lock while the migration
// runs and must end with the request to close Zotero; the third leaves a cleanly closed database
// and must succeed.
TEST_F(ZoteroExportTest, WhileZoteroHoldsItsDatabaseTheUserIsAskedToCloseZotero) {
    const QString data = home + "/Zotero";
    const QString closeZotero = QString::fromUtf8(
        "Die bisherige App meldet einen Fehler (11): Die Zotero-Datenbank wird gerade verwendet, meist von "
        "Zotero selbst. Bitte schließen Sie Zotero und starten Sie die Übernahme erneut.");
    const struct {
        const char* what;
        QByteArray holder;  // what Zotero's open connection ran; empty: none stays open
        QByteArray before;  // run and closed before
        QString expected;   // the user's error text, empty for a successful run
    } cases[] = {
        {"rollback journal, locked by a write in exclusive mode", "PRAGMA locking_mode = EXCLUSIVE;", "",
         closeZotero},
        {"write-ahead log, opened in exclusive mode",
         "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL;", "", closeZotero},
        // Last, since it takes the documents over.
        {"write-ahead log, closed by Zotero", "", "PRAGMA journal_mode = WAL;", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // makeZotero creates the path again, home included.
        ASSERT_TRUE(QDir(home).removeRecursively());
        makeZotero(data);
        // The journal mode is stored in the database file and outlives this connection. Closing it
        // at once removes the log, so what is left is a write-ahead log database with nothing
        // beside it.
        if (!c.before.isEmpty()) Connection(data + "/zotero.sqlite").exec(c.before);
        // Another process, since closing any descriptor of a file drops the locks this process holds.
        QProcess zotero;
        if (!c.holder.isEmpty()) {
            // The init file is replaced by an empty one, so personal settings of sqlite3 cannot
            // change the case.
            zotero.start("sqlite3", {"-batch", "-init", "/dev/null", data + "/zotero.sqlite"});
            ASSERT_TRUE(zotero.waitForStarted());
            // In exclusive locking mode the lock taken for the write is kept after COMMIT until
            // the connection closes. The SELECT prints its word only after the statements before
            // it have run, which tells the test that the lock is in place.
            zotero.write(c.holder + "BEGIN IMMEDIATE; INSERT INTO tags (name) VALUES ('neu'); COMMIT;\n"
                                    "SELECT 'bereit';\n");
            QByteArray answer;
            // The word may arrive in pieces, so the output is collected. A process that ended
            // early or stays silent makes the wait fail and ends the test.
            while (!(answer += zotero.readAllStandardOutput()).contains("bereit"))
                ASSERT_TRUE(zotero.waitForReadyRead());
        }
        const auto outcome = migrate();
        // With its input closed, sqlite3 reaches the end of its commands and exits, giving up the
        // lock. This has to happen before the next case removes the files. Where no process was
        // started there is nothing to wait for.
        zotero.closeWriteChannel();
        zotero.waitForFinished();
        if (c.expected.isEmpty()) {
            ASSERT_TRUE(std::holds_alternative<MigrationReport>(outcome));
            // The eight documents can come in because the two runs before ended in an error and
            // took nothing over.
            EXPECT_EQ(std::get<MigrationReport>(outcome).imported, 8);
        } else {
            ASSERT_TRUE(std::holds_alternative<MigrationError>(outcome));
            EXPECT_EQ(std::get<MigrationError>(outcome).errorDescription(), c.expected);
        }
    }
}

// A killed process cleans nothing up, so the database lies there with a log or journal that still
// matters. The article's title shows what was read: the new one where the change was committed,
// the old one where it was not.
TEST_F(ZoteroExportTest, AZoteroEndedWithoutClosingItsDatabaseIsReadAsItLastCommitted) {
    const QString data = home + "/Zotero";
    const QString database = data + "/zotero.sqlite";
    // Value 1 is the title of item 10, from which ATTACH01 gets its name.
    const QByteArray rename = "UPDATE itemDataValues SET value = 'Über Licht, neu' WHERE valueID = 1;";
    // Enough changed pages that the uncommitted ones reach the file itself.
    const QByteArray bulk = R"sql(
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
        INSERT INTO itemAttachments (itemID, linkMode, contentType) SELECT 100000 + i, 3, hex(zeroblob(50)) FROM n;
    )sql";
    // In the first case the commit exists only in the log, so copying the database file alone
    // would lose it. In the second there is no COMMIT, and a cache of 10 pages pushes changed
    // pages into the file early; the old pages are in the journal and have to be put back.
    const struct {
        const char* what;
        QByteArray zotero;  // what Zotero ran before it was killed
        const char* left;   // the file it left beside the database
        QString title;      // the article's title taken over
    } cases[] = {
        {"write-ahead log in exclusive mode after a commit",
         "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL; BEGIN IMMEDIATE; " + rename + " COMMIT;",
         "-wal", QString::fromUtf8("Über Licht, neu")},
        {"rollback journal in the middle of a change",
         "PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = 10; BEGIN IMMEDIATE; " + rename + bulk,
         "-journal", QString::fromUtf8("Über Licht")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(home).removeRecursively());
        makeZotero(data);
        QProcess zotero;
        zotero.start("sqlite3", {"-batch", "-init", "/dev/null", database});
        ASSERT_TRUE(zotero.waitForStarted());
        // Again the word is printed only after the statements have run, so the kill cannot come
        // before the change was made.
        zotero.write(c.zotero + "\nSELECT 'bereit';\n");
        QByteArray answer;
        while (!(answer += zotero.readAllStandardOutput()).contains("bereit")) ASSERT_TRUE(zotero.waitForReadyRead());
        // Ends the process without giving it a chance to close the database, which would remove
        // the very files the case is about.
        zotero.kill();
        zotero.waitForFinished();
        // Makes sure that the case is the intended one before it is used.
        ASSERT_TRUE(QFile::exists(database + c.left));
        // In exclusive mode SQLite keeps the index of the log in its own memory, so there is no
        // shared memory file for a reader to build on.
        ASSERT_FALSE(QFile::exists(database + "-shm"));

        const auto outcome = migrate();
        ASSERT_TRUE(std::holds_alternative<MigrationReport>(outcome))
            << std::get<MigrationError>(outcome).errorDescription().toStdString();
        EXPECT_EQ(std::get<MigrationReport>(outcome).imported, 8);
        const auto article = bySource("zotero:1:ATTACH01");
        ASSERT_TRUE(article);
        EXPECT_EQ(article->name, c.title);
        // The ids must leave the library altogether. A document in the trash still holds its
        // record, and the second case would then count duplicates and not 8 imports.
        for (const qint64 id : std::get<MigrationReport>(outcome).importedIDs) library->deletePermanently(id);
    }
}

// A write-ahead log database normally wants its log and shared memory files beside it even for
// reading, and a read-only folder refuses to create them.
TEST_F(ZoteroExportTest, AReadOnlyDataFolderWithAClosedWriteAheadLogDatabaseIsRead) {
    SmallFileSystem disk(8 << 20);
    // Where the test may not mount a file system it is skipped with the reason, not failed.
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const QString data = disk.path() + "/Zotero";
    makeZotero(data);
    // Has to be done while the disk can still be written, as do the data before it; the switch to
    // read-only comes last.
    Connection(data + "/zotero.sqlite").exec("PRAGMA journal_mode = WAL;");
    // The data lies outside home, so only the preferences can lead the script to it.
    writePrefs(dataDirPrefs(data));
    ASSERT_TRUE(disk.makeReadOnly());

    const auto outcome = migrate();
    ASSERT_TRUE(std::holds_alternative<MigrationReport>(outcome))
        << std::get<MigrationError>(outcome).errorDescription().toStdString();
    EXPECT_EQ(std::get<MigrationReport>(outcome).imported, 8);
}

// Here the named folders do not exist outside the sandbox at all, so taking the preferences
// literally would find nothing.
TEST_F(ZoteroExportTest, AFlatpakWithoutHomeAccessFindsTheFoldersItNamesAsItSeesThem) {
    // Inside its sandbox the Flatpak's folder is the home folder, and its preferences name folders so.
    const QString flatpak = home + "/.var/app/org.zotero.Zotero";
    // The only database in this test; neither home/Zotero nor home/Basis is created.
    makeZotero(flatpak + "/Zotero");
    dir.write("home/.var/app/org.zotero.Zotero/Basis/sub/basis.txt", "Basis");
    dir.write("home/.var/app/org.zotero.Zotero/.zotero/zotero/profiles.ini",
              "[Profile0]\nName=default\nIsRelative=1\nPath=f1.default\nDefault=1\n");
    dir.write("home/.var/app/org.zotero.Zotero/.zotero/zotero/f1.default/prefs.js",
              dataDirPrefs(home + "/Zotero") + "user_pref(\"extensions.zotero.baseAttachmentPath\", \"" +
                  prefsString(home + "/Basis") + "\");\n");

    const std::vector<Row> rows = exportFor("zotero");
    // The preferences say home/Zotero, and the result lies below the Flatpak's folder: the part
    // behind home is kept and its root is exchanged. The base folder below goes the same way.
    EXPECT_EQ(filePathOf(rows, "zotero:1:ATTACH01"), flatpak + "/Zotero/storage/ATTACH01/licht.txt");
    EXPECT_EQ(filePathOf(rows, "zotero:1:BASE0001"), flatpak + "/Basis/sub/basis.txt");
}

// However the Flatpak's profile names its folders (as Zotero writes them, with "~", relative to the
// home folder, or the profile itself by its absolute path), inside the sandbox they are the
// Flatpak's, also where folders of those names lie outside it.
TEST_F(ZoteroExportTest, AFlatpakWithoutHomeAccessNamesEveryFolderAsItsSandboxHasIt) {
    const QString flatpak = home + "/.var/app/org.zotero.Zotero";
    const QString profiles = "home/.var/app/org.zotero.Zotero/.zotero/zotero/";
    // For the base folder given as home itself nothing is left behind home, so the inner path is
    // empty and the file is looked for at sub/basis.txt directly in the Flatpak's folder.
    const struct {
        const char* what;
        QString data, base;  // as the preferences name them
        bool absoluteProfile;
        QString baseInside;  // the base folder inside the Flatpak's folder
    } cases[] = {
        {"absolute paths in the home folder", home + "/Zotero", home + "/Basis", false, "/Basis"},
        {"paths written with ~", "~/Zotero", "~/Basis", false, "/Basis"},
        {"relative paths", "Zotero", "Basis", false, "/Basis"},
        {"the home folder itself as the base folder", home + "/Zotero", home, false, ""},
        {"the profile named by its absolute path", home + "/Zotero", "~/Basis", true, "/Basis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(home).removeRecursively() && QDir().mkpath(home));
        // The old folders outside the sandbox, from a Zotero installed before.
        makeZotero(home + "/Zotero");
        // Decoys: files of the same names outside the sandbox, so a path that was not carried over
        // would still lead to an existing file and only the comparison below would notice.
        dir.write("home/Basis/sub/basis.txt", "alt");
        dir.write("home/sub/basis.txt", "alt");
        // The same database and stored files as outside, which again leaves the path as the only
        // difference.
        makeZotero(flatpak + "/Zotero");
        dir.write("home/.var/app/org.zotero.Zotero/Basis/sub/basis.txt", "Basis");
        dir.write("home/.var/app/org.zotero.Zotero/sub/basis.txt", "Basis");
        // The absolute form names the profile below home, as seen from inside. Outside there is no
        // such profile folder, since its files are written below the Flatpak's folder in both
        // forms.
        dir.write(profiles + "profiles.ini",
                  "[Profile0]\nName=default\n" +
                      QByteArray(c.absoluteProfile ? "IsRelative=0\nPath=" + QFile::encodeName(home) +
                                                         "/.zotero/zotero/f1.default\n"
                                                   : "IsRelative=1\nPath=f1.default\n"));
        dir.write(profiles + "f1.default/prefs.js",
                  dataDirPrefs(c.data) + "user_pref(\"extensions.zotero.baseAttachmentPath\", \"" +
                      prefsString(c.base) + "\");\n");

        const std::vector<Row> rows = exportFor("zotero");
        // Data folder and base folder are checked apart, because a form could be carried over for
        // one preference and not for the other.
        EXPECT_EQ(filePathOf(rows, "zotero:1:ATTACH01"), flatpak + "/Zotero/storage/ATTACH01/licht.txt");
        EXPECT_EQ(filePathOf(rows, "zotero:1:BASE0001"), flatpak + c.baseInside + "/sub/basis.txt");
    }
}

// Zotero's database is copied into the folder for temporary files; where that has no room, the user is
// told so, with the folder, rather than that the database is damaged, whose advice would cost the
// changes made since Zotero's last backup.
TEST_F(ZoteroExportTest, AFullTemporaryFolderIsToldAsSuchNeverAsADamagedDatabase) {
    // Four mebibytes: small enough to fill quickly, and large enough for a copy of the database
    // once it is empty.
    SmallFileSystem disk(4 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const QString data = home + "/Zotero";
    makeZotero(data);
    // Larger than the room left, as every real library is.
    Connection(data + "/zotero.sqlite")
        .exec("CREATE TABLE filler (x); INSERT INTO filler VALUES (randomblob(1500000));");
    // Rounds up to whole millions of bytes: 1600000 gives 2, and exactly 2000000 gives 2 as well.
    // The message tells the user how much room to make, so rounding down would be too little.
    const qint64 megabytes = (QFileInfo(data + "/zotero.sqlite").size() + 999999) / 1000000;
    const QString expected = QString::fromUtf8(
        "Die bisherige App meldet einen Fehler (28): Im Ordner für temporäre Dateien „%1“ ist nicht "
        "genügend freier Speicherplatz für die Übernahme, die dort eine Kopie der Zotero-Datenbank anlegt "
        "(etwa %2 MB). Bitte geben Sie dort Speicherplatz frei und starten Sie die Übernahme erneut.")
                                 .arg(disk.path())
                                 .arg(megabytes);
    const QByteArray temporary = qgetenv("TMPDIR");
    // Only the folder for temporary files moves to the small disk. The fixture's own folder, with
    // home and the library, was made before and stays where it is.
    qputenv("TMPDIR", QFile::encodeName(disk.path()));
    // Both amounts of free room, 65536 and 262144 bytes, are well below the 1500000 bytes of the
    // filler alone, and each is tried on both ways of copying.
    const struct {
        const char* what;
        qint64 free;
        bool leftLog;  // Zotero left its log behind: the database is copied as it lies, then completed
    } cases[] = {
        {"64 KiB, read beside Zotero", 64 << 10, false},
        {"256 KiB, read beside Zotero", 256 << 10, false},
        {"64 KiB, copied as it lies", 64 << 10, true},
        {"256 KiB, copied as it lies", 256 << 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty log is enough to look like one left behind. It stays for the rest of the test,
        // so the cases that want it have to come last.
        if (c.leftLog) dir.write("home/Zotero/zotero.sqlite-wal", "");
        disk.fillLeaving(c.free);
        // The failure helper also compares Zotero's files, so a failed copy must not have touched
        // them either.
        EXPECT_EQ(failure(), expected);
        // Takes the filler away, so that whatever is still listed afterwards was left by the
        // migration.
        disk.empty();
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{});
    }
    // Between setting and restoring there are only expectations, which let the test go on, so this
    // line is reached even when a case fails.
    qputenv("TMPDIR", temporary);
    EXPECT_EQ(documentCount(), 0);
}

// Two times an hour apart look the same on a local clock that night. Written as local time without
// a zone, both would come back as 02:30 and so as one and the same moment.
TEST_F(ZoteroExportTest, ItemsAddedInTheHourThatSummerTimeRepeatsKeepTheirTimes) {
    // Central European time, which goes back from 03:00 to 02:00 on the last Sunday of October.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
    const QString data = home + "/Zotero";
    makeZotero(data);
    // 00:30 and 01:30 UTC are both 02:30 on the clocks there.
    Connection(data + "/zotero.sqlite")
        .exec("UPDATE items SET dateAdded = '2021-10-31 00:30:00' WHERE itemID = 10;"
              "UPDATE items SET dateAdded = '2021-10-31 01:30:00' WHERE itemID = 12;");

    const auto outcome = migrate();
    ASSERT_TRUE(std::holds_alternative<MigrationReport>(outcome));
    // Item 10 is the parent of ATTACH01 and item 12 is STAND001 itself, so the changed times
    // arrive once through a parent and once directly.
    const auto article = bySource("zotero:1:ATTACH01");
    const auto note = bySource("zotero:1:STAND001");
    ASSERT_TRUE(article && note);
    // The two expected values differ by 3600 seconds.
    EXPECT_EQ(article->addedAt, utc(2021, 10, 31, 0, 30, 0));
    EXPECT_EQ(note->addedAt, utc(2021, 10, 31, 1, 30, 0));
}

// Title and file name carry the same number in each commit, so a copy that mixes two commits gives
// itself away. The attachment has no stored file; the export writes its record all the same.
TEST_F(ZoteroExportTest, ACopyTakenWhileZoteroCommitsShowsOneOfItsCommits) {
    const QString data = home + "/Zotero";
    const QString database = data + "/zotero.sqlite";
    // Each commit renames an item's title and its attachment's file alike. The title lies near the
    // start of the file, the attachment at its end, behind 2 MB of other attachments, so that a copy
    // that reads the file while a commit writes it can see the new path with the old title.
    const QByteArray versioned = R"sql(
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
        INSERT INTO itemAttachments (itemID, linkMode, contentType)
            SELECT 100000 + i, 3, hex(zeroblob(50)) FROM n;
        INSERT INTO items (itemID, itemTypeID, libraryID, key) VALUES (30, 4, 1, 'VERSION0'),
            (200000, 14, 1, 'VERSATT1');
        INSERT INTO itemDataValues VALUES (50, 'Version 0');
        INSERT INTO itemData VALUES (30, 110, 50);
        INSERT INTO itemAttachments (itemID, parentItemID, linkMode, path)
            VALUES (200000, 30, 0, 'storage:v0.txt');
    )sql";
    // "Version " is 8 characters long, so the number starts at the ninth: "Version 41" becomes
    // "Version 42" and the path storage:v42.txt. Both updates share one transaction, so no state
    // in between is ever committed.
    const QByteArray commit =
        "BEGIN IMMEDIATE; "
        "UPDATE itemDataValues SET value = 'Version ' || (substr(value, 9) + 1) WHERE valueID = 50; "
        "UPDATE itemAttachments SET path = 'storage:v' || "
        "(SELECT substr(value, 9) FROM itemDataValues WHERE valueID = 50) || '.txt' WHERE itemID = 200000; "
        "COMMIT;";
    // The two journal modes protect a commit in different ways, so a copy has to hold up under
    // each of them.
    for (const QByteArray journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal.toStdString());
        ASSERT_TRUE(QDir(home).removeRecursively());
        makeZotero(data);
        Connection(database).exec(versioned + "PRAGMA journal_mode = " + journal + ";");

        // Zotero, committing one change after the other for as long as the test lets it.
        struct Writer : QProcess {
            // The negative id addresses the whole process group. Killing the shell alone would
            // leave yes and sqlite3 writing into files that the next round wants to remove.
            ~Writer() override {
                if (state() != NotRunning) ::kill(-pid_t(processId()), SIGKILL);
                waitForFinished();
            }
        } writer;
        // Makes the shell the leader of a new process group before it starts, so that the
        // destructor can end the pipeline without hitting the test program.
        writer.setChildProcessModifier([] { ::setpgid(0, 0); });
        // Behind -c the first argument becomes $0, the commit's SQL, and the second $1, the
        // database. yes repeats the SQL without end, and with synchronous off SQLite does not wait
        // for the disk, which gives many commits in a short time.
        writer.start("/bin/sh", {"-c", "{ echo 'PRAGMA synchronous = OFF;'; yes \"$0\"; } | "
                                       "sqlite3 -batch -init /dev/null -cmd '.timeout 30000' \"$1\" >/dev/null",
                                 QString::fromUtf8(commit), database});
        ASSERT_TRUE(writer.waitForStarted());
        {
            // Lives in a block of its own, so that the connection is closed before the copies are
            // taken.
            Connection reader(database);
            QDeadlineTimer deadline(30000);
            // Waits up to 30 seconds for the first commit to be visible, since the process may
            // have started without having written anything yet.
            while (reader.text("SELECT value FROM itemDataValues WHERE valueID = 50") == "Version 0" &&
                   !deadline.hasExpired())
                QThread::msleep(10);
        }

        QSet<QString> versions;
        for (int run = 0; run < 5; ++run) {
            // Uses exportOnce because the database changes during the run, and the comparison of
            // files in exportFor would fail through the writer's work.
            const std::vector<Row> rows = LegacyImportService::parse(QString::fromUtf8(exportOnce("zotero")));
            const Row* row = byID(rows, "zotero:1:VERSATT1");
            ASSERT_TRUE(row);
            // Takes the number behind "Version ", so that the next line can ask for the same
            // number in the file name.
            const QString version = row->name.mid(QString("Version ").size());
            EXPECT_EQ(row->filename, "v" + version + ".txt") << "title " << row->name.toStdString();
            versions.insert(version);
        }
        // Had the writer stopped early, the copies would have been of a file at rest and proved
        // nothing.
        EXPECT_EQ(writer.state(), QProcess::Running);  // the copies were taken while Zotero wrote
        // Five copies must show at least two different commits, which means that the script read
        // the current state and not the same old one again.
        EXPECT_GT(versions.size(), 1);
        // The loop above had already seen a later version, so a copy with 0 would be older than
        // what was committed before it began.
        EXPECT_FALSE(versions.contains("0"));
    }
}
