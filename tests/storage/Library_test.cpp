/*
 * Runs a Library on real temporary folders: creating and locking its root, refusing a database
 * that does not fit the stored files, keeping the text of failed reads, and moving files without a
 * document aside. Many tests open the same root several times, because the rules show only at the
 * next opening; this works only once the earlier Library is closed or destroyed, since it holds
 * the lock until then. The helpers write rows with plain SQL and leave the file store alone, so a
 * test can make rows and files disagree.
 */
#include "storage/Library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/FileSystemError.h"
#include "storage/LibraryOpeningError.h"
#include "support/PermissionsHold.h"
#include "support/TempDir.h"

using namespace tessora;
using tessora::test::TempDir;

namespace {

// Upper case, and its first two characters name the folder below Files: the tests that place its
// file by hand write to Files/0A/.
const QString someUUID = QStringLiteral("0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9");

// lstat looks at a link itself, not at its target. The mask drops the file type and keeps the
// permission bits, so a folder's 040700 becomes 0700. A failed call gives 0, which matches none of
// the expected modes.
mode_t modeOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A marker instead of an empty array, so that a missing file cannot pass for an empty one.
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

void setMode(const QString& path, mode_t mode) {
    // ASSERT_EQ needs a function that returns void, and it leaves only this helper: after a failed
    // chmod the calling test goes on, marked as failed.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Open descriptors of this process.
qsizetype openDescriptors() {
    // QDir::System is needed to list descriptors whose link leads to no path, such as pipes and
    // sockets. Reading the folder takes a descriptor itself, so compare two results with each
    // other and not with a fixed number.
    return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

// Adds the row alone, without a file in the store. The filename also serves as the name, and both
// times are 0.
qint64 insertDocument(Library& library, const QString& uuid, const QString& filename = "a.pdf",
                      const QString& state = "inbox") {
    return library.db().run(
        "INSERT INTO documents(uuid, name, filename, state, added_at, modified_at) VALUES(?, ?, ?, ?, 0, 0)",
        {uuid, filename, filename, state});
}

qint64 documentCount(Library& library) {
    // -1 is no possible count, so a missing result cannot be taken for an empty library.
    return library.db().scalarInt("SELECT COUNT(*) FROM documents").value_or(-1);
}

// The error text and kind of an opening that must fail with LibraryError.
LibraryError openingError(const QString& root) {
    // Another kind of exception passes through and fails the calling test.
    try {
        Library library(root);
    } catch (const LibraryError& error) {
        return error;
    }
    // ADD_FAILURE instead of FAIL, which cannot be used in a function that returns a value. The
    // error returned next only fills the place; its kind is none that the callers expect.
    ADD_FAILURE() << "opened";
    return LibraryError::notFound();
}

// The full text, with the "Datenbankfehler: " that LibraryError puts before a database message.
const QString emptyDatabaseText =
    "Datenbankfehler: Die Datenbank enthält keine Dokumente, aber unter Files liegen Dateien. Das ist meist "
    "eine unvollständige Sicherung. Bitte eine vollständige Sicherung öffnen.";

}  // namespace

TEST(LibraryError, Texts) {
    EXPECT_EQ(LibraryError::duplicateFolder("Steuer").errorDescription(),
              "Eine Gruppe namens „Steuer“ existiert an dieser Stelle bereits.");
    EXPECT_EQ(LibraryError::database("kaputt").errorDescription(), "Datenbankfehler: kaputt");
    EXPECT_EQ(LibraryError::invalidName().errorDescription(), "Der Name darf nicht leer sein.");
    EXPECT_EQ(LibraryError::notFound().errorDescription(), "Der Eintrag wurde nicht gefunden.");
    EXPECT_EQ(LibraryError::duplicateContent().errorDescription(),
              "Ein anderes Dokument hat denselben Inhalt. Bitte das Duplikat zuerst entfernen.");
    EXPECT_EQ(LibraryError::locked().errorDescription(),
              "Die Bibliothek ist bereits in einer anderen tessora-Instanz geöffnet.");
    // A group name may hold place markers itself. They must come out as typed, which filling in
    // the text with several arg() calls one after another could spoil.
    EXPECT_EQ(LibraryError::duplicateFolder("%1 %2").errorDescription(),
              "Eine Gruppe namens „%1 %2“ existiert an dieser Stelle bereits.");
}

TEST(LibraryOpening, NewFolderIsCreatedPrivate) {
    TempDir dir;
    const QString root = dir.file("neu/tief/Bibliothek");
    // The detour through "." and "x/.." must be gone from rootURL(), which is compared with the
    // plain path.
    auto library = std::make_shared<Library>(dir.file("neu/./tief/x/../Bibliothek"));
    EXPECT_EQ(library->rootURL(), root);
    EXPECT_EQ(library->importURL(), root + "/Import");
    EXPECT_EQ(library->files().root(), root + "/Files");
    EXPECT_EQ(library->lastError(), std::nullopt);
    EXPECT_EQ(documentCount(*library), 0);

    // The parents made on the way to the root are private as well, not just the library's own
    // folders.
    for (const QString& folder :
         {dir.file("neu"), dir.file("neu/tief"), root, root + "/Files", root + "/Import"})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    EXPECT_EQ(modeOf(root + "/tessora.sqlite"), 0600u);
    EXPECT_EQ(modeOf(root + "/.tessora.lock"), 0600u);
}

TEST(LibraryOpening, ExistingFoldersKeepTheirModeButImportIsReset) {
    TempDir dir;
    const QString root = dir.file("Bibliothek");
    QDir().mkpath(root + "/Import");
    // The modes are set after mkpath, because what mkpath gives depends on the umask.
    setMode(root, 0755);
    setMode(root + "/Import", 0755);
    {
        Library library(root);
        EXPECT_EQ(modeOf(root), 0755u);
        EXPECT_EQ(modeOf(root + "/Import"), 0700u);
        library.close();
    }
    // Opened up once more, to show that every opening resets the mode and not only the one that
    // sets up the database.
    setMode(root + "/Import", 0755);
    Library again(root);
    EXPECT_EQ(modeOf(root + "/Import"), 0700u);
}

TEST(LibraryOpening, SecondOpeningIsRefusedWhileTheFirstHoldsTheLock) {
    TempDir dir;
    const QString root = dir.file("Bibliothek");
    auto first = std::make_shared<Library>(root);
    insertDocument(*first, someUUID);

    // Both openings are in one process, so the lock must tell them apart there too. The record
    // locks of fcntl belong to the process and would let the second one in.
    const LibraryError error = openingError(root);
    EXPECT_EQ(error.kind(), LibraryError::Kind::locked);
    EXPECT_EQ(error.errorDescription(),
              "Die Bibliothek ist bereits in einer anderen tessora-Instanz geöffnet.");
    EXPECT_EQ(documentCount(*first), 1);  // the first stays open
    EXPECT_TRUE(QFileInfo::exists(root + "/.tessora.lock"));

    // close() releases the lock and keeps the file; the next opening takes the existing file.
    first->close();
    EXPECT_TRUE(QFileInfo::exists(root + "/.tessora.lock"));
    auto second = std::make_shared<Library>(root);
    EXPECT_EQ(documentCount(*second), 1);

    // Letting the last reference go releases it as well.
    second.reset();
    Library third(root);
    EXPECT_EQ(documentCount(third), 1);
}

TEST(LibraryOpening, LockFileThatCannotBeOpened) {
    TempDir dir;
    const QString root = dir.file("Bibliothek");
    QDir().mkpath(root + "/.tessora.lock");  // a folder in its place
    try {
        Library library(root);
        ADD_FAILURE() << "opened";
    } catch (const FileSystemError& error) {
        // Where and why, in German words (not the system's "Is a directory").
        EXPECT_EQ(error.errorDescription(),
                  "Die Sperrdatei „" + root +
                      "/.tessora.lock“ der Bibliothek konnte "
                      "nicht geöffnet werden (An dieser Stelle liegt ein Ordner, keine Datei).");
    }
    // The lock comes before the database, so an opening that fails at the lock leaves no database
    // file behind.
    EXPECT_FALSE(QFileInfo::exists(root + "/tessora.sqlite"));
}

TEST(LibraryOpening, ReadOnlyLockFile) {
    TempDir dir;
    // Opened once so that the lock file exists and its mode can be changed.
    const QString root = dir.file("Bibliothek");
    { Library(root).close(); }
    setMode(root + "/.tessora.lock", 0400);
    const test::PermissionsHold permissions;
    // Mode bits do not stop root, for example; the opening would then succeed and the test would
    // fail for no reason.
    if (!permissions.holds()) GTEST_SKIP() << "file permissions do not hold here";
    try {
        Library library(root);
        ADD_FAILURE() << "opened";
    } catch (const SQLiteError& error) {
        // SQLite's code for a read-only database, although it is the lock file that cannot be
        // written: callers see both cases as one.
        EXPECT_EQ(error.code(), 8);
        EXPECT_EQ(error.context(), "readonly");
        EXPECT_EQ(error.message(), "Die Bibliothek ist schreibgeschützt.");
    }
}

TEST(LibraryOpening, FilesWithoutDatabaseAreRefused) {
    TempDir dir;
    const QString root = dir.file("Bibliothek");
    dir.write("Bibliothek/Files/0A/" + someUUID + "/a.pdf", "%PDF");
    // Taken before the first attempt. Equal counts afterwards show that a refused opening closes
    // both its database and its lock file.
    const qsizetype descriptors = openDescriptors();

    // The database file is created, then found empty.
    LibraryError error = openingError(root);
    EXPECT_EQ(error.kind(), LibraryError::Kind::database);
    EXPECT_EQ(error.errorDescription(), emptyDatabaseText);
    EXPECT_TRUE(QFileInfo::exists(root + "/tessora.sqlite"));
    EXPECT_EQ(openDescriptors(), descriptors);
    // The lock file stays: deleting it could cut another opening's lock loose from the folder.
    EXPECT_TRUE(QFileInfo::exists(root + "/.tessora.lock"));

    // The next opening refuses the empty database before opening it (and is not refused as locked).
    error = openingError(root);
    EXPECT_EQ(error.errorDescription(), emptyDatabaseText);
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(readAll(root + "/Files/0A/" + someUUID + "/a.pdf"), "%PDF");
}

TEST(LibraryOpening, IncompleteCopiesAreRefused) {
    TempDir dir;
    // An empty library database beside document files.
    const QString empty = dir.file("Leer");
    { Library(empty).close(); }
    // Written after closing, so the database is whole and only has no rows.
    dir.write("Leer/Files/0A/" + someUUID + "/a.pdf", "%PDF");
    EXPECT_EQ(openingError(empty).errorDescription(), emptyDatabaseText);

    // An unreadable database file beside document files.
    const QString broken = dir.file("Kaputt");
    // These bytes lack the header every SQLite file starts with, so reading them fails as "not a
    // database".
    dir.write("Kaputt/tessora.sqlite", QByteArray(4096, 'x'));
    dir.write("Kaputt/Files/0A/" + someUUID, "%PDF");
    // Told by what its read met: no database at all.
    try {
        Library library(broken);
        ADD_FAILURE() << "opened";
    } catch (const LibraryOpeningError& error) {
        EXPECT_EQ(error.kind(), LibraryOpeningError::Kind::notADatabase);
    }
    // The refused file keeps its bytes; the opening must not put a new database in its place.
    EXPECT_EQ(readAll(broken + "/tessora.sqlite"), QByteArray(4096, 'x'));

    // Without document files neither refusal applies: an empty database opens, also when an import
    // killed while copying its first file left a document folder with only its hidden temporary file.
    QDir(empty + "/Files").removeRecursively();
    dir.write("Leer/Files/0A/" + someUUID + "/.tessora-store-1.tmp", "%PD");
    // A document folder with nothing in it does not count as a document file either.
    QDir().mkpath(empty + "/Files/0B/0B1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9");
    Library library(empty);
    EXPECT_EQ(documentCount(library), 0);
}

TEST(LibraryOpening, LibraryWithDocumentsOpensNormally) {
    TempDir dir;
    const QString root = dir.file("Bibliothek");
    {
        Library library(root);
        insertDocument(library, someUUID);
        library.files().store(dir.write("quelle.pdf", "%PDF-1"), someUUID, "a.pdf");
        library.db().run("INSERT INTO terms(term) VALUES('rechnung')");
        library.close();
    }
    // A file without a row. One document in the database is enough for the opening to accept it,
    // and lastError() stays empty.
    dir.write("Bibliothek/Files/FF/FFFFFFFF-0000-4000-8000-000000000000/ohne-zeile.pdf", "x");
    Library library(root);
    EXPECT_EQ(documentCount(library), 1);
    EXPECT_EQ(readAll(library.files().url(someUUID, "a.pdf")), "%PDF-1");
    EXPECT_EQ(library.lastError(), std::nullopt);
}

// A stop at any of its questions ends the opening with an error and leaves the library as it was: the next
// opening finds every document and its file.
TEST(LibraryOpening, AStoppedOpeningLeavesTheLibraryAsItWas) {
    TempDir dir;
    const QString root = dir.file("Bibliothek");
    constexpr int documents = 500;
    {
        Library library(root);
        // One transaction for all rows, which saves a commit for each of the 500 inserts.
        library.db().transaction([&] {
            insertDocument(library, someUUID);
            for (int i = 1; i < documents; ++i)
                insertDocument(library, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        });
        library.files().store(dir.write("quelle.pdf", "%PDF-1"), someUUID, "a.pdf");
        library.close();
    }
    // Each round says stop one question later, until an opening gets through. If an opening asks
    // five questions, rounds 1 to 5 are stopped and round 6 opens and ends the loop.
    for (int stopAt = 1;; ++stopAt) {
        SCOPED_TRACE(stopAt);
        std::atomic<int> asked = 0;
        try {
            // With >= the answer stays "stop" for any further question in the same opening.
            Library opened(root, [&] { return ++asked >= stopAt; });
            // Asked between the steps and within the statements.
            EXPECT_GT(stopAt, 3);
            break;
        } catch (const LibraryOpeningError&) {
        }
        // Opening without a stop function also shows that the stopped one let the lock go. This
        // Library goes at the end of the round and frees the root for the next.
        Library again(root);
        EXPECT_EQ(documentCount(again), documents);
        EXPECT_EQ(readAll(again.files().url(someUUID, "a.pdf")), "%PDF-1");
    }
}

TEST(LibraryOpening, MissingColumnsAreNamed) {
    TempDir dir;
    const QString root = dir.file("Bibliothek");
    { Library(root).close(); }
    {
        // Database is used directly to change the schema behind the library's back, and closed
        // before the library opens the file again.
        Database db(root + "/tessora.sqlite");
        db.exec("ALTER TABLE documents DROP COLUMN flagged; ALTER TABLE documents DROP COLUMN comment;");
        db.close();
    }
    for (int attempt = 0; attempt < 2; ++attempt) {  // each failure lets the lock go
        const LibraryError error = openingError(root);
        EXPECT_EQ(error.kind(), LibraryError::Kind::database);
        // The names come in another order than the columns were dropped in, and both are in one
        // message.
        EXPECT_EQ(error.errorDescription(), "Datenbankfehler: Schema unvollständig: comment, flagged");
    }
}

TEST(LibraryOpening, RootThatIsAFileFails) {
    TempDir dir;
    const QString root = dir.write("Datei", "x");
    // The variable needs its name: as a statement, Library(root) alone would declare a variable
    // called root.
    EXPECT_THROW(Library library(root), FileSystemError);
}

// A library folder that is a link to a folder on a disk not connected: the link and its target named.
TEST(LibraryOpening, RootThatIsALinkToNothingNamesLinkAndTarget) {
    TempDir dir;
    const QString root = dir.file("Bibliothek");
    // The target's parent folder "Stick" does not exist either, like a disk that is not connected.
    ASSERT_TRUE(QFile::link(dir.file("Stick/Bibliothek"), root));
    try {
        Library library(root);
        ADD_FAILURE() << "opened";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(
            error.errorDescription(),
            "Der Ordner „" + root +
                "“ konnte nicht angelegt werden: An seiner Stelle liegt eine "
                "Verknüpfung, deren Ziel „" +
                dir.file("Stick/Bibliothek") +
                "“ es nicht gibt. Bitte "
                "schließen Sie den Datenträger an, auf dem das Ziel liegt, oder stellen Sie den Ordner dort "
                "wieder her; oder entfernen Sie die Verknüpfung „" +
                root +
                "“, dann wird der Ordner an "
                "ihrer Stelle neu angelegt.");
    }
    // Nothing was created through the link; otherwise the library would come to lie where the disk
    // is usually mounted.
    EXPECT_FALSE(QFileInfo::exists(dir.file("Stick")));
}

TEST(LibraryReading, FailedReadsReachLastError) {
    TempDir dir;
    auto library = std::make_shared<Library>(dir.file("Bibliothek"));
    // Without a fallback value readOrEmpty() gives the empty value of the result type on failure,
    // here 0. One row is inserted before the first call, so 1 means read and 0 means failed.
    const auto count = [&] {
        return library->readOrEmpty([&] {
            const auto rows = library->db().query("SELECT COUNT(*) FROM documents", {},
                                                  [](const SQLiteStatement& s) { return s.columnInt(0); });
            return rows.empty() ? qint64(0) : rows.front();
        });
    };
    insertDocument(*library, someUUID);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(library->lastError(), std::nullopt);

    // The query throws before "gelesen" is returned, so the fallback comes back.
    const QStringList names = library->readOrEmpty(QStringList{"leer"}, [&] {
        library->db().query("SELECT nothing FROM nowhere", {}, [](const SQLiteStatement&) { return 0; });
        return QStringList{"gelesen"};
    });
    EXPECT_EQ(names, QStringList{"leer"});
    ASSERT_TRUE(library->lastError());
    // Only the beginning is compared, which leaves open what follows it. Number 1 is SQLite's
    // general error, here for the unknown table.
    EXPECT_TRUE(library->lastError()->startsWith(
        "Die Datenbank der Bibliothek meldet einen unerwarteten Fehler (Nummer 1)."));

    // A successful read keeps the text; a later failure replaces it.
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(library->lastError()->startsWith(
        "Die Datenbank der Bibliothek meldet einen unerwarteten Fehler (Nummer 1)."));
    // Errors thrown as LibraryError are caught just like those of SQLite, and their description
    // becomes the text.
    EXPECT_EQ(library->readOrEmpty(std::optional<int>(),
                                   []() -> std::optional<int> { throw LibraryError::notFound(); }),
              std::nullopt);
    EXPECT_EQ(library->lastError(), "Der Eintrag wurde nicht gefunden.");
    library->clearLastError();
    EXPECT_EQ(library->lastError(), std::nullopt);

    // After close() every read gives its empty result and says why.
    library->close();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(library->lastError(), "Die Bibliothek ist nicht mehr geöffnet.");
    // Gives 0 after close() instead of throwing.
    EXPECT_EQ(library->quarantineOrphanedFiles(), 0);
    // Straight through db() there is no readOrEmpty() to catch the error, so it reaches the
    // caller.
    EXPECT_THROW(insertDocument(*library, "B"), SQLiteError);
}

TEST(LibraryReading, LastErrorFromSeveralThreads) {
    TempDir dir;
    Library library(dir.file("Bibliothek"));
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            // Four threads record 500 errors each while the owner reads and clears the same text.
            for (int i = 0; i < 500; ++i)
                library.readOrEmpty(0, [&]() -> int { throw LibraryError::database(QString::number(t)); });
        });
    std::thread owner([&] {
        while (!stop)
            if (const auto text = library.lastError()) {
                // Every text written here starts this way, so a half-written one would show. The
                // text is the owner's own copy and outlives the clearing.
                EXPECT_TRUE(text->startsWith("Datenbankfehler: "));
                library.clearLastError();
            }
    });
    for (auto& reader : readers) reader.join();
    // Set only after all readers are done, so the owner competes with them to the end. Both joins
    // are needed before library goes, since the threads use it by reference.
    stop = true;
    owner.join();
}

TEST(LibraryFiles, QuarantineKnowsEveryDocumentWhateverItsState) {
    TempDir dir;
    Library library(dir.file("Bibliothek"));
    const QString source = dir.write("quelle.pdf", "x");
    const QString inbox = "11111111-0000-4000-8000-00000000000A";
    const QString trashed = "22222222-0000-4000-8000-00000000000B";
    const QString lowerInDatabase = "33333333-0000-4000-8000-00000000000C";
    const QString orphan = "44444444-0000-4000-8000-00000000000D";
    insertDocument(library, inbox);
    insertDocument(library, trashed, "a.pdf", "trash");
    // The row has the UUID in lower case while the file is stored under the upper-case one. A
    // comparison that minds the case would take the file for an orphan.
    insertDocument(library, lowerInDatabase.toLower());
    for (const QString& uuid : {inbox, trashed, lowerInDatabase, orphan})
        library.files().store(source, uuid, "a.pdf");

    // Four files are stored and three have a row; the document in the trash counts as known like
    // the others.
    EXPECT_EQ(library.quarantineOrphanedFiles(), 1);
    EXPECT_TRUE(QFileInfo::exists(library.files().root() + "/Orphaned/" + orphan + "/a.pdf"));
    for (const QString& uuid : {inbox, trashed, lowerInDatabase})
        EXPECT_TRUE(library.files().existingFile(uuid, "a.pdf")) << uuid.toStdString();
    EXPECT_TRUE(library.files().existingFile(lowerInDatabase.toLower(), "a.pdf"));
}

TEST(LibraryFiles, TheOpeningsLookAtTheStoreCountsOnlyUntilSomethingIsWritten) {
    TempDir dir;
    const QString root = dir.file("Bibliothek");
    const QString source = dir.write("quelle.pdf", "x");
    const QString known = "11111111-0000-4000-8000-00000000000A";
    const QString orphan = "44444444-0000-4000-8000-00000000000D";
    const QString claimedLater = "55555555-0000-4000-8000-00000000000E";
    {
        // Leaving the block releases the lock, so no close() is needed before the next opening.
        Library library(root);
        insertDocument(library, known);
        for (const QString& uuid : {known, orphan, claimedLater}) library.files().store(source, uuid, "a.pdf");
    }
    Library library(root);
    // Both folders were nobody's while the library opened; one is a document's by now.
    insertDocument(library, claimedLater);
    // Going by what the opening saw, this would be 2, and the file of claimedLater would be moved
    // away from its new document.
    EXPECT_EQ(library.quarantineOrphanedFiles(), 1);
    EXPECT_TRUE(QFileInfo::exists(library.files().root() + "/Orphaned/" + orphan + "/a.pdf"));
    for (const QString& uuid : {known, claimedLater})
        EXPECT_TRUE(library.files().existingFile(uuid, "a.pdf")) << uuid.toStdString();
}
