// The shipped export script against a small Zotero database made here from the part of Zotero's
// schema that the script reads.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "MigrationFixture.h"
#include "platform/ScriptRunner.h"

using namespace tessora;
using namespace tessora::test;
using Row = LegacyImportService::Row;

namespace tessora {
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

INSERT INTO libraries VALUES (1, 'user', 1, 1), (2, 'feed', 0, 0);
INSERT INTO itemTypes VALUES (2, 'book', NULL, 2), (4, 'journalArticle', NULL, 2), (14, 'attachment', NULL, 0),
    (17, 'case', NULL, 1);
INSERT INTO fields VALUES (1, 'url', NULL), (90, 'abstractNote', NULL), (110, 'title', NULL),
    (111, 'caseName', NULL);
INSERT INTO baseFieldMappings VALUES (17, 110, 111);

INSERT INTO collections VALUES (1, 'Forschung', NULL, 1, 'COLL0001'), (2, 'Physik', 1, 1, 'COLL0002'),
    (3, 'Archiv', NULL, 1, 'COLL0003');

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
    (22, 14, '2019-02-03 04:05:07', '2019-02-03 04:05:07', 2, 'FEEDATT1');
INSERT INTO itemDataValues VALUES (1, 'Über Licht'), (2, 'Zeile eins' || char(10) || 'Zeile zwei'),
    (3, 'https://example.org/licht'), (4, 'Full Text PDF'), (5, 'Notiz.txt'), (6, 'Bericht'),
    (7, 'Ba' || char(30) || 'sis'), (8, 'Weggeworfen'), (9, 'Urteil');
INSERT INTO itemData VALUES (10, 110, 1), (10, 90, 2), (10, 1, 3), (11, 110, 4), (12, 110, 5), (13, 110, 6),
    (14, 110, 7), (15, 110, 8), (20, 111, 9);
INSERT INTO itemAttachments (itemID, parentItemID, linkMode, contentType, path) VALUES
    (11, 10, 0, 'text/plain', 'storage:licht.txt'),
    (12, NULL, 0, 'text/plain', 'storage:notiz.txt'),
    (13, 10, 2, 'text/plain', '@LINKED@'),
    (14, NULL, 2, 'text/plain', 'attachments:sub/basis.txt'),
    (16, 15, 0, 'text/plain', 'storage:weg.txt'),
    (17, NULL, 0, 'text/plain', 'storage:gone.txt'),
    (18, NULL, 3, NULL, NULL),
    (21, 20, 0, 'text/plain', 'storage:urteil.txt'),
    (22, NULL, 0, 'text/plain', 'storage:feed.txt');
INSERT INTO deletedItems (itemID) VALUES (15), (17);
INSERT INTO tags VALUES (1, 'Optik'), (2, 'gelesen');
INSERT INTO itemTags VALUES (10, 1, 0), (11, 2, 0), (11, 1, 1);
INSERT INTO collectionItems (collectionID, itemID) VALUES (3, 10), (2, 10), (3, 12);
)sql";

double utc(int y, int mo, int d, int h, int mi, int s) {
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch());
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A private home (with a Zotero data folder where asked) and a time zone two hours east of UTC.
struct ZoteroExportTest : MigrationFixture {
    const QString home = dir.file("home");
    const QString linked = dir.file("extern/bericht.txt");
    const QByteArray previousHome = qgetenv("HOME");
    const std::optional<QByteArray> previousZone =
        qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;

    ZoteroExportTest() {
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
        qputenv("TZ", "UTC-2");
        ::tzset();
        dir.write("extern/bericht.txt", "Bericht");
    }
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
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(data + "/zotero.sqlite").constData(), &db), SQLITE_OK);
        const QByteArray sql = QByteArray(schema).replace("@LINKED@", linked.toUtf8());
        char* error = nullptr;
        const int result = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(result, SQLITE_OK) << message;
        for (const char* file : {"ATTACH01/licht.txt", "STAND001/notiz.txt", "TRASHATT/weg.txt",
                                 "GONE0001/gone.txt", "CASEATT1/urteil.txt", "FEEDATT1/feed.txt"})
            dir.write(QString(data + "/storage/" + file).mid(dir.path().size() + 1),
                      QByteArray("Inhalt ") + file);
    }

    void writePrefs(const QByteArray& lines) {
        dir.write("home/.zotero/zotero/ab12cd34.default/prefs.js", lines);
    }

    static QByteArray prefsString(const QString& value) {
        return value.toUtf8().replace("\\", "\\\\").replace("\"", "\\\"");
    }

    // The exchange file the shipped script writes for the application name.
    QByteArray exportFor(const QString& application) {
        QFile resource(LegacyImportService::defaultScriptPath());
        EXPECT_TRUE(resource.open(QIODevice::ReadOnly));
        const QString output = dir.file("exchange.tsv");
        ScriptRunner::run(QString::fromUtf8(resource.readAll()),
                          {{"__OUTPUT_PATH__", "TESSORA_OUTPUT_PATH", output},
                           {"__SOURCE_APP__", "TESSORA_SOURCE_APP", application}});
        return readAll(output);
    }
};

}  // namespace

TEST_F(ZoteroExportTest, AttachmentsWithFilesOutsideTheTrashBecomeRecords) {
    const QString data = dir.file("Daten \"Zotero\" \\ 'x' $(id)");
    const QString base = dir.file("Basis");
    makeZotero(data);
    dir.write("Basis/sub/basis.txt", "Basis");
    writePrefs("user_pref(\"extensions.zotero.baseAttachmentPath\", \"" + prefsString(base) +
               "\");\nuser_pref(\"extensions.zotero.dataDir\", \"" + prefsString(data) +
               "\");\nuser_pref(\"extensions.zotero.useDataDir\", true);\n");

    const QByteArray exchange = exportFor("Zotero");
    // Zotero's UTC texts in local time, the item type in the reserved column.
    EXPECT_TRUE(exchange.contains("2021-03-04T07:06:07")) << exchange.toStdString();
    EXPECT_TRUE(exchange.contains(QByteArray("\x1ejournalArticle\x1e") + "0\x1d"));

    const QString physics = QString("Forschung") + QChar(0x1C) + "Physik";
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
    };
    // clang-format on
    EXPECT_EQ(LegacyImportService::parse(QString::fromUtf8(exchange)), expected);
}

TEST_F(ZoteroExportTest, AMigrationFromTheDefaultDataFolderFilesTheCollectionTree) {
    makeZotero(home + "/Zotero");
    const MigrationReport report = run(LegacyImportService::defaultScriptPath(), "org.zotero.Zotero");
    EXPECT_EQ(report.imported, 4);
    EXPECT_EQ(report.skipped, 1);  // a path below the base folder, which no preference names
    EXPECT_EQ(report.foldersCreated, 3);
    const auto article = bySource("zotero:1:ATTACH01");
    ASSERT_TRUE(article);
    EXPECT_EQ(article->name, QString::fromUtf8("Über Licht"));
    EXPECT_EQ(library->folderPathMap().value(article->folderID.value_or(0)),
              QString::fromUtf8("Forschung › Physik"));
    EXPECT_EQ(article->comment, "Zeile eins\nZeile zwei");
    EXPECT_EQ(article->addedAt, utc(2021, 3, 4, 5, 6, 7));
    const auto note = bySource("zotero:1:STAND001");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->name, "Notiz");
    EXPECT_EQ(library->folderPathMap().value(note->folderID.value_or(0)), "Archiv");
    // Zotero's own files stay untouched beside the copy the script read.
    EXPECT_EQ(QDir(home + "/Zotero").entryList(QDir::Files), QStringList({"zotero.sqlite"}));
}

TEST_F(ZoteroExportTest, RefusalsAndUnreadableData) {
    const auto failure = [&](const QString& application) -> std::optional<MigrationError> {
        try {
            run(LegacyImportService::defaultScriptPath(), application);
        } catch (const MigrationError& error) {
            return error;
        }
        return std::nullopt;
    };

    auto error = failure("okular");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 1);
    EXPECT_EQ(error->message(), QString::fromUtf8("Übernommen werden können nur Daten aus Zotero."));

    error = failure("zotero");  // no data folder in the home folder
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), -600);
    EXPECT_EQ(error->errorDescription(),
              QString::fromUtf8("Die bisherige App konnte nicht gestartet werden."));

    dir.write("home/Zotero/zotero.sqlite", "keine Datenbank, vielleicht halb geschrieben");
    error = failure("zotero");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 11);
    EXPECT_TRUE(error->message().contains(QString::fromUtf8("Bitte schließen Sie Zotero")))
        << error->message().toStdString();

    if (::geteuid() != 0) {  // the owner of every file reads it anyway
        QFile::setPermissions(home + "/Zotero/zotero.sqlite", QFileDevice::WriteOwner);
        error = failure("zotero");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), -1743);
        EXPECT_EQ(error->errorDescription(), MigrationError::appleScript(-1743, {}).errorDescription());
    }
    EXPECT_EQ(documentCount(), 0);
}
