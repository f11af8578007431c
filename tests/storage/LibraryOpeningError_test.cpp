// Libraries whose database the test damages in the ways disks and programs do, and what the user is
// told when they do not open.
#include "storage/LibraryOpeningError.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>

#include "platform/Paths.h"
#include "storage/Library.h"
#include "support/LogCapture.h"
#include "support/PermissionsHold.h"
#include "support/TempDir.h"

using namespace tessora;
using Kind = LibraryOpeningError::Kind;

namespace {

// A file that cannot be opened yields a marker text, not an empty array, so the byte comparisons
// in the tests cannot take it for an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces bytes in place and leaves the rest: ReadWrite keeps the content that WriteOnly would
// cut off. The file closes on return, so the bytes are written out before a library is opened on
// it. A failed ASSERT leaves only this function, and the caller goes on.
void overwrite(const QString& path, qint64 offset, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A connection of another program to the file, open as long as the object lives.
struct Foreign {
    sqlite3* db = nullptr;
    // Creates the database when the file is missing, which the case of another program's database
    // needs after removing the library's own.
    explicit Foreign(const QString& path) {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    }
    // For a temporary this runs at the end of its statement, so `Foreign(database).exec(...)` has
    // let go of the file before the next line touches it.
    ~Foreign() { sqlite3_close(db); }
    // Runs one or more statements separated by semicolons. The error text belongs to SQLite's
    // allocator and goes back through sqlite3_free, which accepts null when nothing failed.
    void exec(const char* sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    // The first column of the first row, or -1 when there is no row. A statement that fails to
    // compile stays null; stepping it gives no SQLITE_ROW and finalizing it does nothing, so that
    // ends in -1 as well.
    qint64 integer(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        const qint64 value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    }
};

// A closed library of 200 documents with some text, so that its documents fill many pages.
QString makeLibrary(const QString& root) {
    // The texts alone come to 200 × 300 = 60,000 characters, more than fourteen pages of 4096
    // bytes. The damage relies on this: a file cut to three pages must have lost some of its
    // documents.
    Library library(root);
    library.db().transaction([&] {
        for (int i = 0; i < 200; ++i)
            library.db().run(
                "INSERT INTO documents(uuid, name, filename, state, added_at, modified_at, text) "
                "VALUES(?, ?, 'a.pdf', 'inbox', 0, 0, ?)",
                {QStringLiteral("UUID-%1").arg(i), QStringLiteral("Rechnung %1").arg(i),
                 QString(300, QChar(u'a' + i % 26))});
    });
    // Closed before the path is handed out, so the damage is done to a file that no connection of
    // the library still holds.
    library.close();
    return root + QStringLiteral("/tessora.sqlite");
}

// Puts a path into German quotation marks with the home folder abbreviated, the form in which the
// expected messages show it.
QString quoted(const QString& path) { return "„" + paths::abbreviatedHome(path) + "“"; }

// The opening's refusal of the library at `root`, of the kind and beginning with `start` ({folder}
// and {file} stand for the quoted folder and database); absent when it opened or failed otherwise.
std::optional<LibraryOpeningError> refusal(const QString& root, Kind kind, const QString& start) {
    try {
        Library library(root);
        // Not fatal, so the function goes on to return nullopt and the caller skips its further
        // checks of the error.
        ADD_FAILURE() << "opened";
    } catch (const LibraryOpeningError& error) {
        // A wrong kind or text is recorded without leaving, so the caller still receives the error
        // and can check its code.
        EXPECT_EQ(error.kind(), kind);
        const QString expected = QString(start)
                                     .replace("{folder}", quoted(root))
                                     .replace("{file}", quoted(root + "/tessora.sqlite"));
        // Only the beginning is compared; the advice that follows in the message may change
        // without touching the cases that give just a first sentence.
        EXPECT_TRUE(error.errorDescription().startsWith(expected)) << error.errorDescription().toStdString();
        return error;
    } catch (const std::exception& error) {
        // Any other exception type counts as a failure too: whatever stops the opening here has to
        // arrive as a LibraryOpeningError.
        ADD_FAILURE() << describe(error).toStdString();
    }
    return std::nullopt;
}

}  // namespace

// Each case gets its own folder and a new library, damages it while it is closed, and then lets
// refusal() open it and compare kind and text.
TEST(LibraryOpeningErrorTest, ADamagedOrForeignDatabaseIsToldInGermanAndStaysWhereItIs) {
    struct Case {
        const char* what;
        std::function<void(const QString& database)> damage;
        Kind kind;
        QString start;  // the first sentence; {folder} and {file} stand for the quoted paths
        // False only for the overwritten pages; there the test asks just that the file still
        // exists, not that its bytes are the same.
        bool unchanged;  // the opening leaves every byte of the file as it was
    };
    // The damage is kept as small as each kind allows. The false header has 16 bytes, just the
    // length of the string that starts an SQLite file, so everything behind it stays intact. The
    // newer library differs in its user_version alone, and 6 must stay above the newest version
    // the program knows, or the case would open.
    const std::vector<Case> cases = {
        {"pages of the documents overwritten",
         [](const QString& database) {
             const qint64 page = Foreign(database).integer("SELECT rootpage FROM sqlite_master WHERE name = 'documents'");
             // Page 1 holds the file header, and damage there would be a different case. The check
             // also stops at -1, the answer when the table was not found.
             ASSERT_GT(page, 1);
             // SQLite counts pages from 1, so page 5 would start at byte 4 × 4096 = 16384. The
             // calculation holds for a page size of 4096 bytes.
             overwrite(database, (page - 1) * 4096, QByteArray(4096, '\x5a'));
         },
         Kind::corrupt, "Die Datenbank der Bibliothek {folder} ist beschädigt.", false},
        {"a header that no database has",
         [](const QString& database) { overwrite(database, 0, "Kein SQLite, nur"); }, Kind::notADatabase,
         "Die Datei {file} ist keine lesbare Datenbank: Sie ist beschädigt oder wurde überschrieben.", true},
        {"a text file in its place",
         [](const QString& database) {
             // Removed first so that nothing of the library remains in the file that takes its
             // place.
             QFile::remove(database);
             QFile file(database);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray("Einkaufsliste: Milch, Brot, Käse\n").repeated(300));
         },
         Kind::notADatabase,
         "Die Datei {file} ist keine lesbare Datenbank: Sie ist beschädigt oder wurde überschrieben.", true},
        {"another program's database",
         [](const QString& database) {
             // Without the removal the table would be added to the library's own database, which
             // would still be recognised as one.
             QFile::remove(database);
             Foreign(database).exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);");
         },
         Kind::otherProgram,
         "Im Ordner {folder} liegt keine tessora-Bibliothek: Die Datei „tessora.sqlite“ gehört zu einem "
         "anderen Programm.",
         true},
        {"a library of a newer version",
         [](const QString& database) { Foreign(database).exec("PRAGMA user_version = 6;"); }, Kind::newerVersion,
         "Die Bibliothek {folder} wurde mit einer neueren Version von tessora erstellt.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const QString root = dir.file("Bibliothek");
        const QString database = makeLibrary(root);
        c.damage(database);
        // Read after the damage and before the opening, so the comparison below shows what the
        // opening changed and not what the test did.
        const QByteArray before = readAll(database);
        // The code is masked to its low byte because SQLite puts extended codes in the higher
        // bits. Apart from the corrupt case, all kinds here carry SQLITE_NOTADB, even the other
        // program's database and the newer version; only the kind tells them apart.
        if (const auto error = refusal(root, c.kind, c.start)) {
            // The code is SQLite's.
            EXPECT_EQ(error->code() & 0xff, c.kind == Kind::corrupt ? SQLITE_CORRUPT : SQLITE_NOTADB);
        }
        EXPECT_TRUE(QFile::exists(database));
        if (c.unchanged) {
            EXPECT_EQ(readAll(database), before);
        }
    }
}

// Builds the errors directly from an SQLiteError, so no library or folder has to exist at the
// paths named.
TEST(LibraryOpeningErrorTest, ADamagedDatabaseTellsTheUserToRestoreABackupAndWhereTheFileStays) {
    const SQLiteError damaged(SQLITE_CORRUPT, "database disk image is malformed", "step");
    // The whole text is compared here, so a change to its wording or to the names of the menu
    // commands it quotes has to be made here as well.
    EXPECT_EQ(LibraryOpeningError(damaged, "/daten/Bibliothek").errorDescription(),
              "Die Datenbank der Bibliothek „/daten/Bibliothek“ ist beschädigt. Bitte stellen Sie eine "
              "Sicherung mit „Sicherung wiederherstellen …“ wieder her, oder öffnen Sie den Ordner einer "
              "Sicherung mit „Bestehende Bibliothek suchen …“. Die beschädigte Datei bleibt als "
              "„/daten/Bibliothek/tessora.sqlite“ erhalten.");
    // A copy that was opened elsewhere: the damaged file is the one of the folder it was copied from,
    // a full disk is the one of the copy.
    const LibraryOpeningError copied(damaged, "/ziel", "/sicherung");
    // With a third argument the text about damage names that folder, while the full disk below
    // still names the second argument's.
    EXPECT_TRUE(copied.errorDescription().startsWith("Die Datenbank der Bibliothek „/sicherung“ ist beschädigt."));
    EXPECT_TRUE(copied.errorDescription().contains("bleibt als „/sicherung/tessora.sqlite“ erhalten."));
    const LibraryOpeningError full(SQLiteError(SQLITE_FULL, "database or disk is full", "step"), "/ziel",
                                   "/sicherung");
    EXPECT_TRUE(full.errorDescription().startsWith(
        "Nicht genügend freier Speicherplatz: Die Bibliothek „/ziel“ kann nicht geöffnet werden"));
}

// SQLite's account of what it met is English and technical: the user reads German words alone, and the
// log keeps the account, once.
TEST(LibraryOpeningErrorTest, WhatSQLiteSaysGoesToTheLogNeverIntoTheText) {
    struct Case {
        const char* what;
        // Makes the error for a folder that does not exist yet, either by damaging and opening a
        // real library or by constructing the error itself.
        std::function<LibraryOpeningError(const QString& root)> refusal;
        const char* english;  // what SQLite says
    };
    // Opens the library and hands back a copy of the error it throws.
    const auto opening = [](const QString& root) {
        try {
            Library library(root);
        } catch (const LibraryOpeningError& error) {
            return error;
        }
        ADD_FAILURE() << "opened";
        // The lambda has to return something even when the library opened; the failure is already
        // recorded, and this made-up error only lets the test run on.
        return LibraryOpeningError(SQLiteError(SQLITE_ERROR, "opened", "step"), root);
    };
    const std::vector<Case> cases = {
        {"no database",
         [&](const QString& root) {
             overwrite(makeLibrary(root), 0, "Kein SQLite, nur");
             return opening(root);
         },
         "file is not a database"},
        {"a malformed database",
         [&](const QString& root) {
             const QString database = makeLibrary(root);
             const qint64 page =
                 Foreign(database).integer("SELECT rootpage FROM sqlite_master WHERE name = 'documents'");
             overwrite(database, (page - 1) * 4096, QByteArray(4096, '\x5a'));
             return opening(root);
         },
         "malformed"},
        {"a disk that fails to read",
         [](const QString& root) {
             // Constructed by hand, since a test cannot make a real disk fail on demand; EIO is
             // the system error beneath SQLite's code.
             return LibraryOpeningError(SQLiteError(SQLITE_IOERR_READ, "disk I/O error", "step", EIO), root);
         },
         "disk I/O error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // Listens before the error comes into being, as its line may be logged at any point from
        // then on. In the disk case no library is opened at all, so the line has to come from the
        // error class itself.
        const test::LogCapture log("tessora.database");
        const LibraryOpeningError error = c.refusal(dir.file("Bibliothek"));
        const QString text = error.errorDescription();
        EXPECT_FALSE(text.contains(c.english)) << text.toStdString();
        EXPECT_FALSE(text.contains("SQLite")) << text.toStdString();
        // The raw message is looked for as well, because c.english may be only a part of it, as
        // "malformed" is.
        EXPECT_FALSE(text.contains(error.message())) << text.toStdString();
        // Exactly one line: neither the failed opening nor asking for the description may add a
        // second.
        EXPECT_EQ(log.messages().size(), 1) << log.joined().toStdString();
        EXPECT_TRUE(log.joined().contains(error.detail())) << log.joined().toStdString();
        EXPECT_TRUE(log.joined().contains(c.english)) << log.joined().toStdString();
        // Told again for the folders the user knows, it is not logged twice.
        const LibraryOpeningError again(error, error.kind(), "/ziel", "/sicherung");
        EXPECT_FALSE(again.errorDescription().contains("SQLite"));
        // The second error was made from the first with other folders, and its text was asked for
        // too; the count must still be one.
        EXPECT_EQ(log.messages().size(), 1);
    }
}

// Beside the library's files a database that cannot be read is no mere incomplete copy: the user
// learns what the read met (a damaged or foreign file, an empty one, a folder in its place), where the
// file is and what to do, and the file stays as it was.
TEST(LibraryOpeningErrorTest, AnUnreadableDatabaseBesideTheLibrarysFilesIsToldByWhatTheReadMet) {
    struct Case {
        const char* what;
        std::function<void(const QString& database)> damage;
        Kind kind;
        QString start;  // {file} stands for the quoted database path
    };
    // Cutting to 3 × 4096 = 12288 bytes keeps the header, so the file still passes for a database
    // and is told as corrupt. The file of garbage has no such header and is told as no database,
    // and the one of 0 bytes has a kind of its own.
    const std::vector<Case> cases = {
        {"a file of garbage",
         [](const QString& database) {
             QFile::remove(database);
             QFile file(database);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, 'x'));
         },
         Kind::notADatabase,
         "Die Datei {file} ist keine lesbare Datenbank: Sie ist beschädigt oder wurde überschrieben."},
        {"cut short after its first pages",
         [](const QString& database) { ASSERT_TRUE(QFile::resize(database, 3 * 4096)); }, Kind::corrupt,
         "Die Datenbank der Bibliothek {folder} ist beschädigt."},
        {"an empty file", [](const QString& database) { ASSERT_TRUE(QFile::resize(database, 0)); },
         Kind::emptyFile,
         "Die Datenbank {file} ist leer (0 Byte), unter „Files“ liegen aber die Dateien der Bibliothek: "
         "Meist "
         "ist das eine unvollständige Kopie oder Sicherung. Bitte stellen Sie eine Sicherung mit „Sicherung "
         "wiederherstellen …“ wieder her"},
        {"a folder in its place",
         [](const QString& database) {
             ASSERT_TRUE(QFile::remove(database));
             // Creates the folder with another one inside, so what lies in the database's place is
             // not even an empty folder.
             ASSERT_TRUE(QDir().mkpath(database + "/inhalt"));
         },
         Kind::notAFile,
         "An der Stelle der Datenbank {file} liegt keine Datei (An dieser Stelle liegt ein Ordner, keine "
         "Datei). Bitte legen Sie die Datenbankdatei der Bibliothek wieder dorthin."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const QString root = dir.file("Bibliothek");
        const QString database = makeLibrary(root);
        // Puts a document's file beside the database, which the text expected for the empty
        // database speaks of. It goes in before the damage, so every case has it.
        dir.write("Bibliothek/Files/0A/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9/a.pdf", "%PDF");
        c.damage(database);
        // A folder has no bytes to compare: readAll() would give its marker both times and the
        // check would pass without proving anything.
        const bool folder = QFileInfo(database).isDir();
        const QByteArray before = folder ? QByteArray() : readAll(database);
        // The result is not needed, since refusal() itself records a wrong kind, a wrong text or a
        // library that opened.
        refusal(root, c.kind, c.start);
        if (!folder) {
            EXPECT_EQ(readAll(database), before);
        }
        EXPECT_EQ(readAll(root + "/Files/0A/0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9/a.pdf"), "%PDF");
    }
}

// Calls kindOf() with made-up errors, without any file. Code 26 shows why the context matters:
// "step" gives notADatabase, "application_id" otherProgram and "user_version" newerVersion. The
// system error matters likewise: SQLITE_CANTOPEN is diskFull with ENOSPC but readOnly with EROFS.
TEST(LibraryOpeningErrorTest, TheKindComesFromSQLitesCodeAndTheSystemErrorBeneathIt) {
    const struct {
        // May be an extended code: SQLITE_IOERR | (19 << 8) is 10 + 4864 = 4874, whose low byte is
        // again 10.
        int code;
        int systemError;
        const char* context;
        Kind kind;
    } cases[] = {
        {SQLITE_FULL, 0, "step", Kind::diskFull},
        {SQLITE_IOERR, ENOSPC, "step", Kind::diskFull},              // the log's index cannot grow
        {SQLITE_IOERR | (19 << 8), EDQUOT, "step", Kind::diskFull},  // an extended code, over quota
        {SQLITE_CANTOPEN, ENOSPC, "open", Kind::diskFull},
        {SQLITE_CANTOPEN, EROFS, "open", Kind::readOnly},
        {SQLITE_IOERR, EIO, "step", Kind::ioError},
        {SQLITE_CORRUPT, ENOSPC, "step", Kind::corrupt},  // a stale errno counts only beneath I/O
        {11, 0, "quick_check", Kind::corrupt},
        {SQLITE_NOTADB, 0, "step", Kind::notADatabase},
        {26, 0, "application_id", Kind::otherProgram},
        {26, 0, "user_version", Kind::newerVersion},
        {SQLITE_READONLY, 0, "step", Kind::readOnly},
        {8, 0, "readonly", Kind::readOnly},
        {SQLITE_BUSY, 0, "step", Kind::locked},
        {SQLITE_LOCKED, 0, "step", Kind::locked},
        {SQLITE_MISUSE, 0, "closed", Kind::closed},
    };
    for (const auto& c : cases) {
        // Names the failing row by its numbers, such as "10/5/step" for the plain I/O error.
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.code).arg(c.systemError).arg(c.context).toStdString());
        EXPECT_EQ(LibraryOpeningError::kindOf(SQLiteError(c.code, "m", c.context, c.systemError)), c.kind);
    }
}

TEST(LibraryOpeningErrorTest, AReadOnlyOrBusyDatabaseSaysWhatToDo) {
    test::TempDir dir;
    const QString root = dir.file("Bibliothek");
    const QString database = makeLibrary(root);
    // Tries to open the library and gives the refusal, or nothing when it opened; the ASSERT after
    // each call then ends the test before the empty optional is read.
    const auto failure = [&]() -> std::optional<LibraryOpeningError> {
        try {
            Library library(root);
        } catch (const LibraryOpeningError& error) {
            return error;
        }
        return std::nullopt;
    };

    {
        // Another program writes to it and keeps it to itself.
        Foreign holder(database);
        // In exclusive locking mode the connection keeps its locks after COMMIT, where it would
        // otherwise release them. The mode has to be set before the transaction, and the UPDATE
        // has to write, even though it changes no value, for the exclusive lock to be taken.
        holder.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN IMMEDIATE; UPDATE documents SET name = name; COMMIT;");
        // Has to run while `holder` lives; the end of the block closes that connection and frees
        // the database for the second half.
        const auto busy = failure();
        ASSERT_TRUE(busy);
        EXPECT_EQ(busy->kind(), Kind::locked);
        EXPECT_TRUE(busy->errorDescription().startsWith("Die Datenbank der Bibliothek " + quoted(root) +
                                                        " wird gerade von einem anderen Programm verwendet. "
                                                        "Bitte beenden Sie dieses Programm"))
            << busy->errorDescription().toStdString();
    }

    // Leaves the owner the right to read and nobody the right to write, so the file can be opened
    // but not changed.
    ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0400), 0);
    const test::PermissionsHold permissions;
    // Permission bits do not bind every process, root for one; the opening would then succeed and
    // the checks would fail for no reason. The locked half has already run by this point.
    if (!permissions.holds()) GTEST_SKIP() << "file permissions do not hold here";
    const auto readOnly = failure();
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(readOnly->kind(), Kind::readOnly);
    EXPECT_TRUE(readOnly->errorDescription().startsWith("Die Bibliothek " + quoted(root) +
                                                        " ist schreibgeschützt: tessora darf ihre Dateien "
                                                        "nicht ändern."))
        << readOnly->errorDescription().toStdString();
    // What SQLite-minded callers read stays the cause's.
    EXPECT_EQ(readOnly->code(), SQLITE_READONLY);
}
