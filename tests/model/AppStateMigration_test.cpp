/*
 * Drives the model's takeover of documents from a legacy application: choosing the application,
 * running the export, cancelling, failing and undoing. A fake export script supplies the records,
 * and the model is observed through its signals, its report and the library's rows. Tests that
 * must act during a run hold the script back, start the run, do their work and then release it.
 * Undo is checked against the report of the last run, which decides which documents and groups are
 * taken back.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTest>

#include "model/support/MigrationModelFixture.h"

namespace tessora::test {
namespace {

struct AppStateMigrationTest : MigrationModelFixture {
    QStringList statuses;  // every status line shown, in order
    QStringList toasts;

    AppStateMigrationTest() {
        // The slot reads the status on each signal, so a line that a later one replaces is still
        // recorded.
        QObject::connect(model.get(), &AppState::migrationStatusChanged, model.get(),
                         [this] { statuses << model->migrationStatus(); });
        QObject::connect(model.get(), &AppState::toastChanged, model.get(), [this] {
            // The signal can also come with no toast set; skipping that case leaves only shown
            // messages in the list.
            if (model->toast()) toasts << model->toast()->message;
        });
    }

    // The condition goes into the statement as it stands, so it must be a complete SQL expression.
    // A query that yields no value gives -1, which no expected count can match by accident.
    qint64 countWhere(Library& in, const QString& condition) {
        return in.db().scalarInt("SELECT COUNT(*) FROM documents WHERE " + condition).value_or(-1);
    }
    // Gives nullopt when no group has the name, which the tests use to tell that a group is gone.
    std::optional<qint64> groupID(const QString& name) {
        return library->db().scalarInt("SELECT id FROM folders WHERE name = ?", {name});
    }
};

TEST_F(AppStateMigrationTest, ChoosingTheApplicationStoresItsEntryAndClearsTheLastFailure) {
    model->setMigrationError(QString("alt"));
    // An empty answer is a dismissed panel: the path stays empty and the earlier error stays on
    // show.
    panels->openAnswers.push_back({});
    model->chooseLegacySourceApp();
    EXPECT_EQ(model->settings()->legacySourceAppPath(), "");
    EXPECT_EQ(model->migrationError(), QString("alt"));

    panels->openAnswers.push_back({"/usr/share/applications/org.zotero.Zotero.desktop"});
    model->chooseLegacySourceApp();
    EXPECT_EQ(model->settings()->legacySourceAppName(), "org.zotero.Zotero");
    EXPECT_FALSE(model->migrationError());

    // The dismissed and the answered panel make two requests; the check must stop the test here,
    // since index 1 is read next.
    ASSERT_EQ(panels->openRequests.size(), 2u);
    const PlatformPanels::OpenPanel& panel = panels->openRequests[1];
    EXPECT_TRUE(panel.canChooseFiles);
    EXPECT_FALSE(panel.canChooseFolders);
    EXPECT_FALSE(panel.allowsMultipleSelection);
    EXPECT_EQ(panel.message,
              "Bitte wählen Sie die bisherige App aus, aus der die Daten übernommen werden sollen.");
    EXPECT_EQ(panel.prompt, "Auswählen");
    EXPECT_EQ(panel.startFolder, QString("/usr/share/applications"));
    EXPECT_EQ(panel.nameFilters, QStringList{"Programme (*.desktop)"});
}

TEST_F(AppStateMigrationTest, RunShowsItsPhasesAndEndsWithReportReloadAndToast) {
    openLibrary();
    chooseApp();
    // Two records but only one group path, hence "2 Dokumente" and "1 Gruppe" in the summary
    // below.
    writeExport(record("z1", "Rechnung", {"Finanzen"}) + record("z2", "Brief"));
    // Imports, the OCR queue and a backup do not keep a migration from running.
    model->setImportState(ImportState{"Import", 0, 3, ""});
    model->setOcrState(OCRState{});
    model->setBackupInProgress(true);

    migrate();
    // The whole list is compared, so a missing, repeated or reordered status line fails as well.
    // Each record adds one line with its title.
    EXPECT_EQ(statuses, (QStringList{"Die bisherige App wird gelesen …",
                                     "Die Datenbank der bisherigen App wird gelesen …",
                                     "Dokumente werden vorbereitet …", "Übernehme „Rechnung“",
                                     "Übernehme „Brief“", "Dokumente werden übernommen …", "Fertig"}));
    EXPECT_EQ(model->migrationCompleted(), 2);
    EXPECT_EQ(model->migrationTotal(), 2);
    EXPECT_EQ(model->migrationProgress(), 1.0);
    EXPECT_FALSE(model->migrationFlag());
    EXPECT_FALSE(model->migrationError());
    ASSERT_TRUE(model->migrationReport());
    EXPECT_EQ(model->migrationReport()->summary(), "2 Dokumente übernommen · 1 Gruppe angelegt");
    EXPECT_EQ(toasts, QStringList{"2 Dokumente übernommen · 1 Gruppe angelegt"});
    EXPECT_FALSE(model->toast()->canUndo);
    EXPECT_EQ(model->counts().all, 2);  // the lists were read again
    EXPECT_EQ(model->flatFolders().size(), 1u);

    // Opening the sheet again outside a run starts afresh: the report and its undo are gone.
    model->setShowMigrationSheet(false);
    model->prepareLegacyImport();
    EXPECT_TRUE(model->showMigrationSheet());
    EXPECT_FALSE(model->migrationReport());
    EXPECT_EQ(model->migrationStatus(), "");
    EXPECT_EQ(model->migrationTotal(), 0);
    EXPECT_EQ(model->migrationCompleted(), 0);
}

TEST_F(AppStateMigrationTest, StartIsIgnoredWithoutLibraryAndWhileRunningAndOnlyOpensTheSheetWithoutApp) {
    // The application is chosen first, so the missing library is the only thing that can stop this
    // start.
    chooseApp();
    model->startLegacyImport();
    EXPECT_FALSE(model->migrationActive());
    EXPECT_FALSE(model->showMigrationSheet());

    Library& opened = openLibrary();
    model->settings()->setLegacySourceAppPath("");
    model->startLegacyImport();
    EXPECT_TRUE(model->showMigrationSheet());
    EXPECT_FALSE(model->migrationActive());
    EXPECT_TRUE(statuses.isEmpty());

    chooseApp();
    // The script waits for release(), which keeps the run active through all the checks up to that
    // call.
    writeExport(record("z1", "Rechnung"), waitForRelease());
    model->startLegacyImport();
    ASSERT_TRUE(model->migrationActive());
    const CancellationFlagPtr flag = model->migrationFlag();
    ASSERT_TRUE(flag);
    model->startLegacyImport();
    // The same pointer means the second start did not replace the run under way; a new run would
    // bring its own flag.
    EXPECT_EQ(model->migrationFlag(), flag);

    // While it runs the sheet only shows again; its state stays.
    model->setShowMigrationSheet(false);
    model->prepareLegacyImport();
    EXPECT_TRUE(model->showMigrationSheet());
    EXPECT_FALSE(model->migrationStatus().isEmpty());

    // A scan of the import folder asked for meanwhile waits for a later import run.
    QFile::copy(dir.file("Alt/z1.txt"), opened.importURL() + "/Scan.txt");
    model->scanImportFolder(false);
    EXPECT_FALSE(model->importState());

    release();
    ASSERT_TRUE(waitUntil([&] { return !model->migrationActive(); }));
    // That something does not happen can only be seen by waiting: after three rescan intervals a
    // rescan set off by the end of the run would have shown in the counts below.
    QTest::qWait(int(3 * model->timings().rescanAfterRun.count()));
    settleBackgroundWork();
    EXPECT_EQ(countWhere(opened, "source = 'legacy'"), 1);
    EXPECT_EQ(countWhere(opened, "source = 'import'"), 0);
    EXPECT_FALSE(model->importState());
}

TEST_F(AppStateMigrationTest, FailedRunShowsItsErrorAndLeavesTheStatusAsItWas) {
    openLibrary();
    chooseApp();
    const struct {
        QByteArray script;  // none: no script at all
        QString error;
        // The last status shown before the failure. The first three cases fail while the database
        // is read; the fourth exports a bare newline, so it gets as far as preparing and then
        // finds no records.
        QString status;
    } cases[] = {
        {{}, "Das Übernahme-Skript fehlt im App-Paket.", "Die Datenbank der bisherigen App wird gelesen …"},
        {"echo 'TESSORA-ERROR 42 Datenbank gesperrt' >&2; exit 3",
         "Die bisherige App meldet einen Fehler (42): Datenbank gesperrt",
         "Die Datenbank der bisherigen App wird gelesen …"},
        {"echo 'TESSORA-ERROR -600 nicht gefunden' >&2; exit 1",
         "Die bisherige App konnte nicht gestartet werden.",
         "Die Datenbank der bisherigen App wird gelesen …"},
        {"printf '\\n' > \"__OUTPUT_PATH__\"",
         "Es wurden keine Dokumente gefunden. Ist die Datenbank der bisherigen App geöffnet und enthält sie "
         "Dokumente?",
         "Dokumente werden vorbereitet …"},
    };
    for (const auto& c : cases) {
        // All cases share one script path, so the previous script has to go first; otherwise a
        // case without one would run its predecessor's.
        QFile::remove(migrationScript());
        if (!c.script.isEmpty()) dir.write("export.sh", c.script);
        toasts.clear();
        migrate();
        EXPECT_EQ(model->migrationError(), c.error);
        EXPECT_EQ(model->migrationStatus(), c.status);
        EXPECT_FALSE(model->migrationReport());
        EXPECT_FALSE(model->migrationFlag());
        EXPECT_TRUE(toasts.isEmpty());
    }
}

TEST_F(AppStateMigrationTest, CancelledRunKeepsWhatItImportedAndCanBeUndone) {
    openLibrary();
    chooseApp();
    QByteArray exchange;
    for (int i = 1; i <= 10; ++i)
        exchange += record(QString("z%1").arg(i), QString("Akte %1").arg(i), {"Alt"});
    writeExport(exchange, waitForRelease());
    // The fourth file is still being written; while the run waits for it, the sheet cancels.
    const double now = double(QDateTime::currentSecsSinceEpoch());
    // The clock is moved 1000 seconds ahead, so files with real timestamps look long finished. The
    // fourth gets the clock's own time: with now at 5000, both stand at 6000 and its age is 0.
    fakeClock->set(now + 1000);
    const QString fourth = dir.file("Alt/z4.txt");
    QFile written(fourth);
    // Setting a file time needs an open file, and ReadWrite keeps the content that WriteOnly alone
    // would truncate.
    ASSERT_TRUE(written.open(QIODevice::ReadWrite));
    ASSERT_TRUE(written.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(now) + 1000),
                                    QFileDevice::FileModificationTime));
    written.close();
    // Captured by reference because the run creates its flag only when it starts, after the
    // callback is installed.
    CancellationFlagPtr flag;
    fakeClock->onSleep = [&flag, fourth](int) {
        flag->cancel();
        // The file grows during the wait, so it does not look finished when the run checks it
        // again.
        QFile growing(fourth);
        if (growing.open(QIODevice::Append)) growing.write("…");
    };

    model->startLegacyImport();
    // The flag must be fetched before the release: the callback dereferences it as soon as the run
    // sleeps on the fourth file.
    flag = model->migrationFlag();
    release();
    ASSERT_TRUE(waitUntil([&] { return !model->migrationActive(); }));
    settleBackgroundWork();

    EXPECT_EQ(model->migrationStatus(), "Fertig");
    ASSERT_TRUE(model->migrationReport());
    const MigrationReport& report = *model->migrationReport();
    EXPECT_TRUE(report.cancelled);
    // Of ten records, z1 to z3 are in and z4 failed; the six after it were not begun and count as
    // neither.
    EXPECT_EQ(report.imported, 3);
    EXPECT_EQ(report.failed, 1);
    EXPECT_TRUE(report.summary().endsWith(" · abgebrochen"));
    EXPECT_EQ(toasts, QStringList{report.summary()});
    EXPECT_EQ(model->counts().all, 3);

    model->undoLastMigration();
    EXPECT_EQ(countWhere(*library, "state = 'trash'"), 3);
    EXPECT_FALSE(groupID("Alt"));
    EXPECT_FALSE(model->migrationReport());
    // The three documents are still in the library, but in the trash, which this count leaves out.
    EXPECT_EQ(model->counts().all, 0);
    EXPECT_EQ(toasts.last(), "Übernahme rückgängig gemacht.");
    EXPECT_FALSE(model->toast()->canUndo);
}

TEST_F(AppStateMigrationTest, UndoKeepsTheGroupsThatHoldAnythingTheMigrationDidNotBring) {
    openLibrary();
    const qint64 privat = addGroup("Privat");
    chooseApp();
    // The groups overlap on purpose: "Archiv" is shared by two records, and "privat" differs from
    // the existing "Privat" only in case.
    writeExport(record("z1", "Steuerbescheid", {"Archiv", "Steuer"}) +
                record("z2", "Leer", {"Archiv", "Leer"}) + record("z3", "Neu", {"Neu"}) +
                record("z4", "Rein", {"Rein"}) + record("z5", "Privat", {"privat"}));
    migrate();
    ASSERT_TRUE(model->migrationReport());
    // Archiv, Steuer, Leer, Neu and Rein. "privat" was matched to the existing group, so it is not
    // among those an undo may remove.
    ASSERT_EQ(model->migrationReport()->createdFolderIDs.size(), 5u);

    // Afterwards the user files a document into a created subgroup, makes a group of their own below
    // a created one, and throws away a document filed in another.
    const qint64 steuer = *groupID("Steuer");
    const qint64 own =
        addDocument({.name = "Eigene Erklärung", .state = DocumentState::filed, .folder = steuer});
    const qint64 eigen = addGroup("Eigen", *groupID("Neu"));
    const qint64 thrown =
        addDocument({.name = "Weggeworfen", .state = DocumentState::trash, .folder = *groupID("Rein")});

    model->undoLastMigration();
    // The document thrown away by hand is in the trash too; the source condition keeps it out,
    // giving 5 and not 6.
    EXPECT_EQ(countWhere(*library, "source = 'legacy' AND state = 'trash'"), 5);
    // "Archiv" holds no document of the user's itself; it stays because its subgroup "Steuer"
    // does.
    for (const char* kept : {"Archiv", "Steuer", "Neu", "Eigen", "Privat"})
        EXPECT_TRUE(groupID(kept)) << kept;
    // "Rein" goes although a document was filed there, since one in the trash does not keep a
    // group.
    for (const char* gone : {"Leer", "Rein"}) EXPECT_FALSE(groupID(gone)) << gone;
    EXPECT_EQ(groupID("Privat"), privat);
    EXPECT_EQ(groupID("Eigen"), eigen);
    EXPECT_EQ(library->document(own)->folderID, steuer);
    EXPECT_EQ(library->document(own)->state, DocumentState::filed);
    EXPECT_EQ(library->document(thrown)->state, DocumentState::trash);
    EXPECT_EQ(model->flatFolders().size(), 5u);
}

TEST_F(AppStateMigrationTest, AfterAnUndoTheSameRecordsCountAsHeldAndTheirNewGroupsStay) {
    openLibrary();
    chooseApp();
    writeExport(record("z1", "Rechnung", {"Finanzen"}) + record("z2", "Brief"));
    migrate();
    model->undoLastMigration();
    // The group has to be gone here, or the second run could not report it as newly created.
    ASSERT_FALSE(groupID("Finanzen"));

    migrate();
    ASSERT_TRUE(model->migrationReport());
    EXPECT_EQ(model->migrationReport()->summary(),
              "0 Dokumente übernommen · 1 Gruppe angelegt · 2 bereits vorhanden");
    toasts.clear();
    // The second run brought no documents, so the undo does nothing at all: even the group that
    // run created stays, along with the report.
    model->undoLastMigration();
    EXPECT_TRUE(model->migrationReport());  // nothing to undo
    EXPECT_TRUE(groupID("Finanzen"));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(AppStateMigrationTest, ARunWhoseLibraryWasClosedLeavesTheNextOneAlone) {
    openLibrary();
    chooseApp();
    writeExport(record("z1", "Rechnung", {"Finanzen"}), waitForRelease());
    model->startLegacyImport();
    // The export outlasts the closing's wait.
    model->closeLibrary();
    const QString nextRoot = dir.file("Nächste");
    library = std::make_shared<Library>(nextRoot);
    model->activate(library, nextRoot, true);
    toasts.clear();

    release();
    // The old run stays active past the closing and the activation of the next library, until its
    // script ends.
    ASSERT_TRUE(waitUntil([&] { return !model->migrationActive(); }));
    settleBackgroundWork();
    EXPECT_FALSE(model->migrationFlag());
    ASSERT_TRUE(model->migrationReport());
    // Closing the library cancelled the run, which still leaves a report but shows no toast in the
    // library now open.
    EXPECT_TRUE(model->migrationReport()->cancelled);
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(" | ").toStdString();
    EXPECT_EQ(library->counts().all, 0);
}

TEST_F(AppStateMigrationTest, UndoIsRefusedInAnotherLibrary) {
    Library& first = openLibrary();
    // Holds the first library while the member points to the other one; the reference above would
    // dangle without it.
    const AppState::LibraryPtr firstLibrary = library;
    chooseApp();
    writeExport(record("z1", "Rechnung", {"Finanzen"}));
    migrate();
    ASSERT_TRUE(model->migrationReport());
    const qint64 migrated = model->migrationReport()->importedIDs.front();

    // Another library, whose document has the same id as the one the migration brought.
    const QString otherRoot = dir.file("Andere");
    library = std::make_shared<Library>(otherRoot);
    model->activate(library, otherRoot, true);
    const qint64 other =
        addDocument({.name = "Fremd", .state = DocumentState::filed, .folder = addGroup("Finanzen")});
    // The equal ids are the point of the test: an undo going by id alone would put this unrelated
    // document into the trash.
    ASSERT_EQ(other, migrated);

    toasts.clear();
    model->undoLastMigration();
    EXPECT_EQ(model->errorMessage(),
              QString("Die letzte Übernahme gehört zu einer anderen Bibliothek und kann hier "
                      "nicht rückgängig gemacht werden."));
    EXPECT_EQ(library->document(other)->state, DocumentState::filed);
    EXPECT_EQ(library->allFolders().size(), 1u);
    EXPECT_EQ(countWhere(first, "state = 'trash'"), 0);
    EXPECT_TRUE(toasts.isEmpty());

    // Back in its own library it can be undone.
    library = firstLibrary;
    model->activate(library, first.rootURL(), true);
    // The refused attempt left the report in place, so the same undo now works.
    model->undoLastMigration();
    EXPECT_EQ(countWhere(first, "state = 'trash'"), 1);
    EXPECT_EQ(toasts, QStringList{"Übernahme rückgängig gemacht."});
}

}  // namespace
}  // namespace tessora::test
