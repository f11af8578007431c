/*
 * Exercises the app model's backup and restore of a library against real folders in the fixture's
 * temporary directory. Each test queues the folder panels' answers in panels->openAnswers, then
 * calls createBackup() or restoreBackup(), which use those answers up in order. A backup goes on
 * after the call returns, so waitForBackup() comes before its outcome is read, and a restore that
 * succeeds is followed by openingEnds(). The outcome is read from the model's toast and error
 * message, from the recorded panel requests and from what lies on disk. Copies are compared with
 * their source through the content hashes of their stored files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "model/support/CommandsSupport.h"
#include "model/support/ModelFixture.h"
#include "platform/Leftovers.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"

namespace tessora::test {
namespace {

// Start of the name of the folder that a backup or a restore makes inside the chosen one. The rest
// of the name varies from run to run, so the tests filter by these prefixes instead of comparing
// whole names.
const QString backupPrefix = QStringLiteral("tessora-Sicherung-");
const QString restorePrefix = QStringLiteral("tessora-Wiederherstellung-");

// Adds to the model fixture what both directions need: a fingerprint of a library's files, folders
// to choose in the panels, and a backup made without going through the model.
struct AppStateBackupTest : ModelFixture {
    // The content hash of the stored file of every document outside the trash, by document name.
    static QMap<QString, QString> storedHashes(Library& library) {
        // Keyed by document name, so two documents of the same name would collapse into one entry;
        // tests that compare hashes give their documents different names.
        QMap<QString, QString> hashes;
        for (const LibraryDocument& d : library.documents(LibraryScope::all(), DocumentSort::nameAsc, 100))
            hashes.insert(d.name, FileStore::hash(library.files().url(d.uuid, d.filename)));
        return hashes;
    }
    // Makes the folder with all its parents and returns its full path; one that exists already is
    // left as it is.
    QString folder(const QString& relative) {
        QDir().mkpath(dir.file(relative));
        return dir.file(relative);
    }
    void waitForBackup() {
        // A failed ASSERT leaves only this helper, not the test that called it. After a timeout
        // the test goes on to its own checks.
        ASSERT_TRUE(waitUntil([&] { return !model->backupInProgress(); }));
    }
    // A backup of the open library made by the library itself.
    QString backupAt(const QString& relative) {
        // Only the parent is created here. The target folder itself is left for makeBackup() to
        // make.
        const QString target = dir.file(relative);
        QDir().mkpath(QFileInfo(target).path());
        library->makeBackup(target);
        return target;
    }
    // The fallback text lets a comparison fail with readable output when there is no error,
    // instead of reading an empty optional.
    QString message() const { return model->errorMessage().value_or("no message"); }
};

TEST_F(AppStateBackupTest, ABackupIsAVerifiedCopyInANewDatedFolder) {
    openLibrary();
    addDocument({.name = "Rechnung"});
    addDocument({.name = "Vertrag", .state = DocumentState::trash});
    const QString chosen = folder("Sicherungen");
    // A folder that is there already must survive the backup and must not be mistaken for one.
    dir.write("Sicherungen/Alt/notiz.txt", "bleibt");

    panels->openAnswers = {{chosen}};
    model->createBackup();
    // Checked before any waiting: the call returns while the backup is still running, with the
    // flag and the first toast already set.
    EXPECT_TRUE(model->backupInProgress());
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Sicherung läuft …");
    waitForBackup();

    const QStringList made = entriesOf(chosen).filter(backupPrefix);
    ASSERT_EQ(made.size(), 1);
    // Exactly the old folder and the new one: no working folder may remain beside the finished
    // backup.
    EXPECT_EQ(entriesOf(chosen), (QStringList{"Alt", made[0]}));
    EXPECT_EQ(model->toast()->message, "Sicherung erstellt: " + made[0]);
    EXPECT_FALSE(model->errorMessage());
    // Opening the copy as a library shows that it is complete enough to be used, not merely that
    // files were copied.
    Library copy(chosen + "/" + made[0]);
    EXPECT_EQ(storedHashes(copy), storedHashes(*library));
    // storedHashes() leaves out the trash, so the trashed document needs a check of its own.
    EXPECT_EQ(copy.counts().trash, 1);

    expectFolderPanel(panels->openRequests.front(), "Zielordner für die Sicherung wählen",
                      "Sicherung hier ablegen");
}

// A restore usually follows a backup made long before: its panel starts where the last backup went,
// as does the next backup's. A folder that has gone since gives way to the nearest one above it.
TEST_F(AppStateBackupTest, TheBackupAndRestorePanelsStartWhereTheLastBackupWent) {
    openLibrary();
    addDocument({.name = "Rechnung"});
    const QString chosen = folder("Platte/Sicherungen");
    panels->openAnswers = {{chosen}};
    model->createBackup();
    waitForBackup();
    ASSERT_FALSE(model->errorMessage()) << message().toStdString();
    EXPECT_FALSE(panels->openRequests.back().startFolder);  // the first backup: the home folder
    EXPECT_EQ(model->settings()->lastBackupFolder(), chosen);

    // Two cancelled panels, one for each call. Request 0 belongs to the first backup, so the
    // restore's is request 1 and the second backup's is request 2.
    panels->openAnswers = {{}, {}};
    model->restoreBackup();
    model->createBackup();
    ASSERT_EQ(panels->openRequests.size(), 3u);
    EXPECT_EQ(panels->openRequests[1].message, "Sicherungsordner auswählen");
    EXPECT_EQ(panels->openRequests[1].startFolder, chosen);
    EXPECT_EQ(panels->openRequests[2].startFolder, chosen);

    // Removes Platte/Sicherungen but leaves Platte, which is then the nearest folder that still
    // exists.
    QDir(chosen).removeRecursively();
    panels->openAnswers = {{}};
    model->restoreBackup();
    EXPECT_EQ(panels->openRequests.back().startFolder, dir.file("Platte"));
}

// Backups made before they held the library's content only still carry its lock and journals, and one
// whose run was killed while it took its name the marker of its working folder, which the restored
// library does not carry on.
TEST_F(AppStateBackupTest, AnOlderBackupWithTheLibrarysLockAndJournalsStillRestores) {
    openLibrary();
    addDocument({.name = "Rechnung"});
    // Taken now, because the fixture's library is no longer the open one once the restored copy
    // takes its place.
    const QMap<QString, QString> hashes = storedHashes(*library);
    const QString backup = backupAt("Sicherungen/Sicherung");
    // What such a backup held: the lock, the marker, and the journals its read-only check left.
    dir.write("Sicherungen/Sicherung/.tessora.lock", "");
    dir.write(QStringLiteral("Sicherungen/Sicherung/") + leftovers::markerName, "");
    {
        // The inner scope closes this connection before the restore starts. The check after it
        // makes sure that a journal file really stayed behind; otherwise the test would restore an
        // ordinary backup.
        Database check(backup + "/tessora.sqlite", Database::ReadOnly{});
        check.quickCheck();
    }
    ASSERT_TRUE(QFile::exists(backup + "/tessora.sqlite-shm"));

    // The first answer is the backup to read, the second the folder in which the restored library
    // is created.
    panels->openAnswers = {{backup}, {dir.file("Sicherungen")}};
    model->restoreBackup();
    ASSERT_TRUE(openingEnds());
    EXPECT_FALSE(model->errorMessage()) << message().toStdString();
    ASSERT_TRUE(model->library());
    // The prefix in the root path shows that the new copy was opened and not the backup folder
    // itself.
    EXPECT_TRUE(model->library()->rootURL().contains(restorePrefix));
    EXPECT_EQ(storedHashes(*model->library()), hashes);
    EXPECT_FALSE(QFile::exists(model->library()->rootURL() + "/" + leftovers::markerName));
}

// Goes through the reasons to refuse a backup in turn. The error is cleared before each further
// attempt, so that a message left by the one before can't satisfy the check.
TEST_F(AppStateBackupTest, ABackupIsRefusedWhileImportingInsideTheLibraryOrOverAnEarlierOne) {
    openLibrary();
    addDocument({});

    // No import runs: the state alone is enough for the refusal, which comes before a panel is
    // shown. It has to be reset below, or the later cases would stop at this same message.
    model->setImportState(ImportState{"Import", 0, 1, {}});
    model->createBackup();
    EXPECT_EQ(message(), "Import oder OCR läuft gerade. Bitte die Sicherung danach starten.");
    EXPECT_TRUE(panels->openRequests.empty());
    model->setImportState(std::nullopt);

    // Both the library's root itself and a folder below it count as inside.
    for (const QString& inside : {library->rootURL(), library->rootURL() + "/Files"}) {
        model->clearError();
        panels->openAnswers = {{inside}};
        model->createBackup();
        EXPECT_EQ(message(), "Die Sicherung darf nicht innerhalb der Bibliothek liegen.");
    }

    const QString chosen = folder("Sicherungen");
    // The callback occupies the name the backup is about to take and then starts the backup. Both
    // have to happen under the same name, or the backup would find its name free and succeed.
    withinOneMinute(backupPrefix, [&](const QString& name) {
        QDir().mkpath(chosen + "/" + name);
        model->clearError();
        panels->openAnswers = {{chosen}};
        model->createBackup();
        waitForBackup();
    });
    EXPECT_EQ(message(), "Im Zielordner existiert bereits eine Sicherung mit diesem Namen.");
    EXPECT_EQ(entriesOf(chosen).size(), 1);
    // The folder that was in the way is still empty: nothing was written into it before the
    // refusal.
    EXPECT_TRUE(entriesOf(chosen + "/" + entriesOf(chosen)[0]).isEmpty());

    model->clearError();
    panels->openAnswers = {{}};  // cancelled
    model->createBackup();
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->backupInProgress());
}

// A document can have its database row without a stored file. Such a gap must not stop the backup:
// the row is copied, the file is reported as lacking, and the message counts as a notice.
TEST_F(AppStateBackupTest, DocumentsWhoseFileTheLibraryLacksAreNamedAndTheRestIsBackedUp) {
    openLibrary();
    addDocument({.name = "Vorhanden"});
    addDocument({.name = "Ohne Datei", .storedFile = false});
    const QString chosen = folder("Sicherungen");

    panels->openAnswers = {{chosen}};
    model->createBackup();
    waitForBackup();
    const QStringList made = entriesOf(chosen).filter(backupPrefix);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(model->toast()->message, "Sicherung erstellt: " + made[0]);
    EXPECT_EQ(message(), "Sicherung erstellt: " + made[0] +
                             ".\n\n1 Dokument hat in der Bibliothek keine Datei und ist in der Sicherung nur "
                             "mit seinen Angaben enthalten: „Ohne Datei“.");
    // The backup holds: a notice, not an error.
    EXPECT_TRUE(model->errorIsNotice());
    // One name fits into the message, so there is nothing left for the details.
    EXPECT_EQ(model->errorDetails(), "");
    Library copy(chosen + "/" + made[0]);
    // Both rows are in the copy, including the one without a file.
    EXPECT_EQ(copy.db().scalarInt("SELECT COUNT(*) FROM documents"), 2);

    // Past five the rest are counted, and every one is in the details.
    for (int i = 2; i <= 6; ++i) addDocument({.name = QString("Ohne Datei %1").arg(i), .storedFile = false});
    model->clearError();
    panels->openAnswers = {{folder("Zweite")}};
    model->createBackup();
    waitForBackup();
    // With the document from above there are now six: five are named in the message and 6 - 5 = 1
    // is counted. The singular wording of the first backup changes to the plural.
    EXPECT_TRUE(message().endsWith(": „Ohne Datei“, „Ohne Datei 2“, „Ohne Datei 3“, „Ohne Datei 4“, "
                                   "„Ohne Datei 5“ und 1 weitere (siehe Details)."))
        << message().toStdString();
    EXPECT_TRUE(message().contains("6 Dokumente haben in der Bibliothek keine Datei und sind in der "
                                   "Sicherung nur mit ihren Angaben enthalten"));
    // One line for each of the six names, with no line break at the end, which would give a
    // seventh part.
    EXPECT_EQ(model->errorDetails().split('\n').size(), 6);
}

// Runs through sources and targets that restoreBackup() must turn down, then checks at the end
// that no copy was started and that the open library is untouched.
TEST_F(AppStateBackupTest, ARestoreIsRefusedBeforeAnythingIsCopied) {
    openLibrary();
    addDocument({});
    const QString backup = backupAt("Sicherungen/Sicherung");
    const QString empty = folder("Leer");
    // Gives the subfolder of the open library a database file, so that it is refused for where it
    // lies and not for lacking a database.
    dir.write("Bibliothek/Unter/tessora.sqlite", "");
    const QString root = library->rootURL();

    struct Case {
        QStringList source;
        QStringList target;  // empty: the second panel is not shown
        QString message;
    };
    // A bad source is reported after the first panel; a bad target needs a valid source first.
    // Targets inside the backup or inside the open library are refused just like those folders
    // themselves.
    const std::vector<Case> cases = {
        {{empty}, {}, "Im gewählten Ordner liegt keine vollständige Sicherung."},
        {{root}, {}, "Die aktive Bibliothek kann nicht als Sicherung verwendet werden."},
        {{root + "/Unter"}, {}, "Die aktive Bibliothek kann nicht als Sicherung verwendet werden."},
        {{backup}, {backup}, "Der Zielordner ist ungültig oder existiert bereits."},
        {{backup}, {backup + "/Files"}, "Der Zielordner ist ungültig oder existiert bereits."},
        {{backup}, {root}, "Der Zielordner ist ungültig oder existiert bereits."},
        {{backup}, {root + "/Import"}, "Der Zielordner ist ungültig oder existiert bereits."},
    };
    for (const Case& c : cases) {
        model->clearError();
        panels->openRequests.clear();
        panels->openAnswers = {c.source};
        // The second answer is queued only where a second panel is expected, and the number of
        // requests below confirms it: 1 for a bad source, 2 for a bad target.
        if (!c.target.isEmpty()) panels->openAnswers.push_back(c.target);
        model->restoreBackup();
        EXPECT_EQ(message(), c.message) << c.source[0].toStdString();
        EXPECT_EQ(panels->openRequests.size(), c.target.isEmpty() ? 1u : 2u);
    }

    // A target that exists already, and cancelled panels.
    const QString targets = folder("Ziele");
    // As with the backup above, the folder must carry the very name the restore is about to
    // choose.
    withinOneMinute(restorePrefix, [&](const QString& name) {
        QDir().mkpath(targets + "/" + name);
        model->clearError();
        panels->openAnswers = {{backup}, {targets}};
        model->restoreBackup();
    });
    EXPECT_EQ(message(), "Der Zielordner ist ungültig oder existiert bereits.");
    model->clearError();
    // Three answers serve two restores: the first is cancelled at the source panel, the second
    // picks the backup and is cancelled at the target panel.
    panels->openAnswers = {{}, {backup}, {}};
    model->restoreBackup();
    model->restoreBackup();
    EXPECT_FALSE(model->errorMessage());

    // Only the folder made by the test itself is there, and no progress was ever shown.
    EXPECT_EQ(entriesOf(targets).size(), 1);
    EXPECT_TRUE(panels->progress.isEmpty());
    EXPECT_EQ(model->library(), library);
    EXPECT_TRUE(library->db().isOpen());

    // The last two requests are the two panels of the second restore, source before target.
    expectFolderPanel(panels->openRequests[panels->openRequests.size() - 2], "Sicherungsordner auswählen",
                      "Sicherung auswählen");
    expectFolderPanel(panels->openRequests.back(), "Zielordner für die Wiederherstellung wählen",
                      "Wiederherstellen");
}

// Here the sources pass the first checks and the copy is made, but it can't be opened as a
// library. The copy has to be removed again and the library that was open stays open.
TEST_F(AppStateBackupTest, ARestoreWhoseCopyDoesNotOpenLeavesNothingAndKeepsTheLibrary) {
    openLibrary();
    addDocument({});
    // Not a database at all, and an empty database beside stored files (an incomplete copy).
    const QString broken = dir.write("Kaputt/tessora.sqlite", "kein SQLite");
    Q_UNUSED(broken);
    {
        Library incomplete(dir.file("Unvollständig"));
        // Stores a file without adding a document for it, which gives the empty database beside a
        // filled Files folder. The library is closed so that the restore finds it as a finished
        // folder.
        incomplete.files().store(dir.write("quelle.pdf", "%PDF-1.4\n"), uuid::newText(), "quelle.pdf");
        incomplete.close();
    }
    const QString targets = folder("Ziele");
    dir.write("Ziele/Alt/notiz.txt", "bleibt");

    for (const QString& source : {dir.file("Kaputt"), dir.file("Unvollständig")}) {
        model->clearError();
        panels->openAnswers = {{source}, {targets}};
        model->restoreBackup();
        EXPECT_TRUE(message().startsWith("Wiederherstellung fehlgeschlagen: ")) << message().toStdString();
        // Checked after each source: the copy is gone, and the unrelated folder is still there.
        EXPECT_EQ(entriesOf(targets), QStringList{"Alt"});
        // The file named is the backup's, not that of the copy, which is gone.
        if (source == dir.file("Kaputt")) {
            EXPECT_TRUE(message().startsWith("Wiederherstellung fehlgeschlagen: Die Datei „" +
                                             paths::abbreviatedHome(source) +
                                             "/tessora.sqlite“ ist keine lesbare Datenbank"))
                << message().toStdString();
        }
    }
    // The error was cleared at the start of each round, so this is the message of the last source,
    // the incomplete library.
    EXPECT_TRUE(
        message().endsWith("Die Datenbank enthält keine Dokumente, aber unter Files liegen Dateien. Das "
                           "ist meist eine unvollständige Sicherung. Bitte eine vollständige Sicherung "
                           "öffnen."))
        << message().toStdString();
    // One entry for each of the two attempts: unlike the refused restores, these got as far as
    // copying.
    EXPECT_EQ(panels->progress,
              (QStringList{"Sicherung wird wiederhergestellt …", "Sicherung wird wiederhergestellt …"}));
    EXPECT_EQ(model->library(), library);
    EXPECT_TRUE(library->db().isOpen());
    EXPECT_FALSE(model->toast());
}

// The full path of a successful restore: the copy is made, opened and recorded as the library in
// the settings, the former library is closed, and the backup stays as it was.
TEST_F(AppStateBackupTest, ARestoredCopyBesideTheBackupBecomesTheLibrary) {
    openLibrary();
    addDocument({.name = "Rechnung"});
    addDocument({.name = "Vertrag", .state = DocumentState::filed, .folder = addGroup("Verträge")});
    const QMap<QString, QString> hashes = storedHashes(*library);
    const QString backup = backupAt("Sicherungen/Sicherung");
    const QStringList backupEntries = entriesOf(backup);
    // The bytes before the restore, compared again afterwards. Opening the backup's database for
    // writing could change them even if every document stayed the same.
    const QByteArray backupDatabase = [&] {
        QFile file(backup + "/tessora.sqlite");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // Restored into the folder that holds the backup: the copy lies beside it. What a restore cut short
    // left there goes.
    const QString cutShort = "Sicherungen/.tessora-restore-" + uuid::newText();
    dir.write(cutShort + "/Bibliothek/tessora.sqlite", "halb");
    dir.write(cutShort + "/" + leftovers::markerName, "");
    panels->openAnswers = {{backup}, {dir.file("Sicherungen")}};
    model->restoreBackup();
    ASSERT_TRUE(openingEnds());
    EXPECT_FALSE(model->errorMessage()) << message().toStdString();
    const QStringList restored = entriesOf(dir.file("Sicherungen")).filter(restorePrefix);
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(entriesOf(dir.file("Sicherungen")), (QStringList{"Sicherung", restored[0]}));
    // The model reports its root as a resolved path, so the expected one is resolved too; a
    // symbolic link in the temporary directory's path would otherwise make them differ.
    const QString target = paths::resolved(dir.file("Sicherungen/" + restored[0]));
    EXPECT_TRUE(QFile::exists(target + "/tessora.sqlite"));
    EXPECT_EQ(entriesOf(backup), backupEntries);  // the backup itself is never opened
    QFile database(backup + "/tessora.sqlite");
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    EXPECT_EQ(database.readAll(), backupDatabase);
    EXPECT_EQ(panels->progress, QStringList{"Sicherung wird wiederhergestellt …"});
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Sicherung wiederhergestellt.");

    ASSERT_TRUE(model->library());
    EXPECT_EQ(model->library()->rootURL(), target);
    EXPECT_TRUE(model->libraryReady());
    EXPECT_EQ(storedHashes(*model->library()), hashes);
    EXPECT_EQ(model->settings()->libraryRootPath(), target);
    // The fixture still holds the former library, so its closed database can be checked after the
    // switch.
    EXPECT_FALSE(library->db().isOpen());
}

}  // namespace
}  // namespace tessora::test
