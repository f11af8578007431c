/*
 * Runs whole migrations with small shell scripts in place of the export script and checks the
 * report, the progress phases and what the library holds afterwards. The fixture's record and
 * source build the exchange data, fakeScript wraps it in a script that copies it to the output
 * path, and run appends to the shared phases list, which a test with several runs has to clear or
 * allow for. The error cases rest on MigrationError being thrown before anything reaches the
 * library. Two tests change TMPDIR for the process and put it back before their first assertion
 * that could leave the test.
 */
#include "migration/LegacyImportService.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "MigrationFixture.h"
#include "platform/FileSystemError.h"
#include "storage/FileStoreError.h"

using namespace tessora;
using namespace tessora::test;

namespace {

double local(int y, int mo, int d, int h, int mi, int s) {
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch());
}

// Gives an empty text when the file cannot be opened, so the callers check the number of lines
// before they use one.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

using LegacyImportServiceTest = MigrationFixture;

// Eight records, each taking another way through the import: four come in, three are refused as
// duplicates and one is skipped, which adds up to eight. The second run sends the same bytes
// again.
TEST_F(LegacyImportServiceTest, RecordsBecomeFiledDocumentsInTheirGroups) {
    // Made before the run, so the level "privat" of the last record has to find it despite the
    // small letter and must not count as a created group.
    const qint64 privat = library->createFolder("Privat", std::nullopt);
    const QString a = source("a.txt", "Rechnung über 12 Euro");
    QByteArray exchange;
    // The full record: two levels to create, tags with blanks around them, a creation date without
    // a modification date, and a rating of 9, which is beyond the scale.
    exchange += record({"u1", "Rechnung.pdf", "Rechnung.pdf", path({"Finanzen", "Steuer"}), a,
                        QString(" ") + QChar(0x1F) + "Steuer" + QChar(0x1F) + "2021\t", "Zeile 1\nZeile\t2",
                        "https://example.org/r", "2021-03-04T05:06:07", "", "pdf", "9"});
    // Names the same two groups with other case, outer blanks and an empty last level, and must
    // land in the group u1 created. Only the modification date is given here.
    exchange += record({"u2", "Scan.PDF", "scan.pdf", path({" finanzen ", "STEUER", ""}),
                        source("b.txt", "Scan"), "", "", "", "", "2020-01-02T03:04:05", "", "-1"});
    // Has content of its own, so it is the repeated id alone that refuses it.
    exchange += record({"u1", "Wiederholt", "w.txt", "", source("c.txt", "wiederholt")});
    // No file was written at this path, so the record is skipped; its id is used up all the same.
    exchange += record({"u4", "Fehlt", "fehlt.txt", "", dir.file("Alt/fehlt.txt")});
    // The file exists this time, yet the id was seen in the skipped record before it, so this one
    // counts as a duplicate.
    exchange += record({"u4", "Wieder u4", "d.txt", "", source("d.txt", "zweites u4")});
    exchange += record({"u6", "Ohne Gruppe", "e.txt", "", source("e.txt", "ohne Gruppe")});
    // A new id with the bytes of a.txt: the content alone refuses it while u1's document is in the
    // library.
    exchange += record({"u7", "Gleicher Inhalt", "f.txt", "", source("f.txt", "Rechnung über 12 Euro")});
    // Without a name, the record takes its file name, and the document then loses the ending:
    // "Privates.txt" becomes "Privates".
    exchange += record({"u8", "", "Privates.txt", path({"privat"}), source("g.txt", "privat")});

    const MigrationReport report = run(fakeScript(exchange));
    EXPECT_EQ(report.imported, 4);
    EXPECT_EQ(report.duplicates, 3);  // u1 repeated, u4 repeated after being skipped, content of a.txt
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(report.foldersCreated, 2);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(report.summary(), QString::fromUtf8("4 Dokumente übernommen · 2 Gruppen angelegt · 3 bereits "
                                                  "vorhanden · 1 ohne Datei übersprungen"));
    EXPECT_EQ(documentCount(), 4);

    const auto first = bySource("u1");
    const auto second = bySource("u2");
    const auto ungrouped = bySource("u6");
    const auto personal = bySource("u8");
    ASSERT_TRUE(first && second && ungrouped && personal);
    // The ids come in the order of the records, with no gaps for the refused and skipped ones.
    EXPECT_EQ(report.importedIDs, std::vector<qint64>({first->id, second->id, ungrouped->id, personal->id}));

    const auto steuer = library->findFolder("Steuer", library->findFolder("Finanzen", std::nullopt)->id);
    ASSERT_TRUE(steuer);
    // In the group list's order: by sort index (Steuer first below Finanzen, Finanzen after Privat), then
    // name.
    EXPECT_EQ(report.createdFolderIDs, std::vector<qint64>({steuer->id, *steuer->parentID}));
    EXPECT_EQ(library->folderPathMap().value(steuer->id), QString::fromUtf8("Finanzen › Steuer"));

    EXPECT_EQ(first->name, "Rechnung");
    EXPECT_EQ(first->folderID, steuer->id);
    EXPECT_EQ(first->state, DocumentState::filed);
    EXPECT_EQ(first->source, "legacy");
    // Sorted first, since the test does not depend on the order in which the library returns tags.
    QStringList tags = first->tags;
    tags.sort();
    EXPECT_EQ(tags, QStringList({"2021", "Steuer"}));
    EXPECT_EQ(first->comment, "Zeile 1\nZeile\t2");
    EXPECT_EQ(first->url, "https://example.org/r");
    EXPECT_EQ(first->addedAt, local(2021, 3, 4, 5, 6, 7));
    EXPECT_EQ(first->docDate, local(2021, 3, 4, 5, 6, 7));
    // A rating of 9 is cut to 5 here, and the -1 of u2 is raised to 0 below.
    EXPECT_EQ(first->rating, 5);
    EXPECT_TRUE(QFileInfo::exists(a));  // the previous program's file stays

    EXPECT_EQ(second->name, "Scan");
    EXPECT_EQ(second->folderID, steuer->id);
    // Taken from the modification date, because u2 has no creation date. With neither, as for u6,
    // the clock's time is used.
    EXPECT_EQ(second->addedAt, local(2020, 1, 2, 3, 4, 5));
    EXPECT_EQ(second->rating, 0);

    EXPECT_EQ(ungrouped->state, DocumentState::filed);
    EXPECT_EQ(ungrouped->folderID, std::nullopt);
    EXPECT_EQ(ungrouped->addedAt, clock.now());
    EXPECT_EQ(personal->name, "Privates");
    EXPECT_EQ(personal->folderID, privat);

    // Reading and parsing, one phase before each of the eight records, and a closing one: 11.
    ASSERT_EQ(phases.size(), 2u + 8u + 1u);
    EXPECT_EQ(phases[0], MigrationPhase::reading());
    EXPECT_EQ(phases[1], MigrationPhase::parsing());
    // Counts the records finished so far, so the first shows 0 of 8 and the eighth 7 of 8. The
    // name is the record's own, with its ending, not the document's.
    EXPECT_EQ(phases[2], MigrationPhase::importing(0, 8, "Rechnung.pdf"));
    EXPECT_EQ(phases[9], MigrationPhase::importing(7, 8, "Privates.txt"));
    EXPECT_EQ(phases.back(), MigrationPhase::importing(8, 8, ""));

    // Taken over once, a record stays held while its document lies in the trash; its content alone
    // does not (u7, refused before for the content of u1, comes in now).
    library->trash(first->id);
    // Now u7 comes in. Duplicates are u1 twice, u2, the second u4, u6 and u8, which makes 6; the
    // first u4 is skipped again for its missing file.
    const MigrationReport again = run(fakeScript(exchange));
    EXPECT_EQ(again.imported, 1);
    EXPECT_EQ(again.duplicates, 6);
    EXPECT_EQ(again.skipped, 1);
    EXPECT_EQ(again.foldersCreated, 0);
    EXPECT_TRUE(again.createdFolderIDs.empty());
    EXPECT_TRUE(bySource("u7"));
}

// A path that leads nowhere and an empty path are treated alike.
TEST_F(LegacyImportServiceTest, RecordsWithoutFilesAreAllSkipped) {
    const QByteArray exchange = record({"u1", "A", "a.pdf", path({"Gruppe"}), dir.file("Alt/a.pdf")}) +
                                record({"u2", "B", "b.pdf", "", ""});
    const MigrationReport report = run(fakeScript(exchange));
    EXPECT_EQ(report.imported, 0);
    EXPECT_EQ(report.skipped, 2);
    EXPECT_EQ(report.foldersCreated, 0);  // a skipped record resolves no group
    EXPECT_TRUE(library->allFolders().empty());
}

// The import asks once before each record: the answers to questions 1 to 3 let three records
// through and the fourth ends the run, so the counter stands at 4 and the other six records are
// never asked about.
TEST_F(LegacyImportServiceTest, CancellingAfterTheThirdOfTenRecords) {
    QByteArray exchange;
    for (int i = 1; i <= 10; ++i)
        exchange += record({"u" + QString::number(i), "Dokument " + QString::number(i), "d.txt", "",
                            source(QString("d%1.txt").arg(i), "Inhalt " + QByteArray::number(i))});
    int asked = 0;
    const MigrationReport report = run(fakeScript(exchange), "zotero", [&] { return ++asked > 3; });
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.imported, 3);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(documentCount(), 3);
    EXPECT_TRUE(report.summary().endsWith(QString::fromUtf8(" · abgebrochen")));
    // Three records began, so three importing phases lie between the first two and the closing
    // one. The closing phase says 10 of 10 even though the run was cancelled.
    ASSERT_EQ(phases.size(), 2u + 3u + 1u);
    EXPECT_EQ(phases[4], MigrationPhase::importing(2, 10, "Dokument 3"));
    EXPECT_EQ(phases.back(), MigrationPhase::importing(10, 10, ""));
}

// A stop ends the run within the export script or within the import of a record, neither counted as a
// failure: the run ends as cancelled, the record under way left out.
TEST_F(LegacyImportServiceTest, AStopEndsTheScriptOrTheRecordUnderWay) {
    // One mebibyte of content gives the stop of the second case a document under way to end.
    const QByteArray exchange = record({"u1", "A", "a.txt", "", source("a.txt", QByteArray(1 << 20, 'a'))});
    const struct {
        const char* name;
        QString script;
        size_t phasesBeforeStop;
    } cases[] = {
        {"in the script", fakeScript(exchange, "sleep 30"), 1},  // reading
        {"in the import", fakeScript(exchange), 3},              // reading, parsing, the first record
    };
    // The stop condition looks at how many phases have been reported. One is reached while the
    // script still sleeps, three once the first record has been announced.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be emptied here: phases left from the first case would trigger the stop of the
        // second one too early.
        phases.clear();
        // Built directly because the fixture's run passes no stop condition. The cancel question
        // answers false throughout, so the stop alone brings about the cancelled report.
        const MigrationReport report =
            LegacyImportService(library, c.script, clock)
                .run(
                    "zotero", [this](const MigrationPhase& p) { phases.push_back(p); }, [] { return false; },
                    [&] { return phases.size() >= c.phasesBeforeStop; });
        EXPECT_TRUE(report.cancelled);
        EXPECT_EQ(report.imported, 0);
        EXPECT_EQ(report.failed, 0);
        EXPECT_EQ(documentCount(), 0);
    }
}

// Twenty-one failures, one more than the report keeps texts for; the count goes on after the list
// is full.
TEST_F(LegacyImportServiceTest, FailuresAreCountedAndTheFirstTwentyKeptWithTheirTexts) {
    QByteArray exchange;
    for (int i = 1; i <= 21; ++i) {
        // A folder exists, but cannot be imported.
        const QString folder = dir.file(QString("Alt/Ordner %1").arg(i));
        // The path exists, so the record is not skipped as one without a file; reading the folder
        // as a file is what fails.
        QDir().mkpath(folder);
        exchange += record({"u" + QString::number(i), "Eintrag " + QString::number(i), "", "", folder});
    }
    const MigrationReport report = run(fakeScript(exchange));
    EXPECT_EQ(report.failed, 21);
    EXPECT_EQ(report.skipped, 0);
    ASSERT_EQ(report.errors.size(), 20);
    // The text names the record by its name and the thing on disk by its own file name. As entry
    // 19 belongs to record 20, the first failures are kept and the last one is only counted.
    EXPECT_EQ(report.errors[0],
              "Eintrag 1: " + FileStoreError::unreadable("Ordner 1", EISDIR).errorDescription());
    EXPECT_TRUE(report.errors[19].startsWith("Eintrag 20: "));
    EXPECT_EQ(report.summary(), QString::fromUtf8("0 Dokumente übernommen · 21 fehlgeschlagen"));
}

// The one usable record names a group, so an empty group list at the end shows that no group is
// created ahead of a failure.
TEST_F(LegacyImportServiceTest, FailedRunsEndWithTheirErrorAndImportNothing) {
    const QByteArray valid = record({"u1", "A", "a.txt", path({"Gruppe"}), source("a.txt", "a")});
    const QString scriptMissing = QString::fromUtf8("Das Übernahme-Skript fehlt im App-Paket.");
    const QString unreadable = QString::fromUtf8(
        "Die Exportdatei konnte nicht gelesen werden: Die Datei ist leer oder nicht UTF-8-kodiert.");
    // A script that is absent, not UTF-8 or cut inside a character counts as missing. A
    // "TESSORA-ERROR" line supplies number and text; without one, the exit status becomes the
    // number and the foreign words are dropped. A script that writes no exchange file gives
    // unreadableExport, while one that writes an empty file, or separators and blanks alone, gives
    // noDocuments.
    const struct {
        QString script;
        MigrationError::Kind kind;
        QString description;
    } cases[] = {
        {dir.file("kein-skript.sh"), MigrationError::Kind::scriptMissing, scriptMissing},
        {dir.write("latin1.sh", "echo \xe4\n"), MigrationError::Kind::scriptMissing, scriptMissing},
        {fakeScript(valid, "echo 'TESSORA-ERROR -1743 Keine Rechte' >&2; exit 1"),
         MigrationError::Kind::appleScript, MigrationError::appleScript(-1743, {}).errorDescription()},
        {fakeScript(valid, "echo 'TESSORA-ERROR 42 Nur Zotero' >&2; exit 1"),
         MigrationError::Kind::appleScript,
         QString::fromUtf8("Die bisherige App meldet einen Fehler (42): Nur Zotero")},
        // Another program's English, not the script's words: a German text says that it failed.
        {fakeScript(valid, "echo \"cp: error writing '/tmp/x': No space left on device\" >&2; exit 1"),
         MigrationError::Kind::appleScript,
         QString::fromUtf8(
             "Die Übernahme aus der bisherigen App ist mit einem unerwarteten Fehler abgebrochen "
             "(Nummer 1). Bitte starten Sie die Übernahme erneut.")},
        {dir.write("schreibt-nichts.sh", "exit 0\n"), MigrationError::Kind::unreadableExport, unreadable},
        {fakeScript("\xff\xfe kaputt"), MigrationError::Kind::unreadableExport, unreadable},
        // Cut off inside its last character: not the whole file.
        {fakeScript(valid + "\xc3"), MigrationError::Kind::unreadableExport, unreadable},
        {dir.write("abgeschnitten.sh", "exit 0 # \xc3"), MigrationError::Kind::scriptMissing, scriptMissing},
        {fakeScript(""), MigrationError::Kind::noDocuments, MigrationError::noDocuments().errorDescription()},
        {fakeScript(QByteArray("\x1d\n\x1e\x1d  \r\n", 8)), MigrationError::Kind::noDocuments,
         MigrationError::noDocuments().errorDescription()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        try {
            // Reaching the next statement means that nothing was thrown, which has to fail the
            // case by itself, since the handler's comparisons would not run.
            run(c.script);
            ADD_FAILURE() << "no error";
        } catch (const MigrationError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.errorDescription(), c.description);
        }
    }
    EXPECT_EQ(documentCount(), 0);
    EXPECT_TRUE(library->allFolders().empty());
}

// Creating a folder below a plain file fails with ENOTDIR, which brings the run to its end before
// the script starts.
TEST_F(LegacyImportServiceTest, WithoutItsPrivateFolderARunFailsInItsOwnWords) {
    // A file where the temporary folder should be.
    const QString notAFolder = dir.write("kein-ordner", "");
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    // The error is kept for later so that TMPDIR can be restored first: a failing ASSERT_TRUE
    // leaves the test at once, and later tests would inherit the broken folder.
    std::optional<MigrationError> error;
    try {
        run(fakeScript(record({"u1", "A", "a.txt", "", source("a.txt", "a")})));
    } catch (const MigrationError& failure) {
        error = failure;
    }
    qputenv("TMPDIR", previous);
    ASSERT_TRUE(error);
    // Not a failure of the previous application.
    EXPECT_EQ(error->errorDescription(),
              QString::fromUtf8("Die Übernahme konnte nicht beginnen: ") +
                  FileSystemError::folderNotCreated(notAFolder + "/tessora-migration-XXXXXX", ENOTDIR)
                      .errorDescription());
    EXPECT_EQ(documentCount(), 0);
}

// Three ways out: a run that imports, a script that exits with 3 before it copies the exchange
// file, and an empty exchange file.
TEST_F(LegacyImportServiceTest, TheExchangeFileLivesInAPrivateFolderRemovedOnEveryWayOut) {
    const QString where = dir.file("wo");
    // The script itself notes the output path and the octal mode of the folder around it, because
    // both are gone by the time the run returns.
    const QByteArray note =
        "d=$(dirname \"__OUTPUT_PATH__\"); printf '%s\\n%s\\n' \"__OUTPUT_PATH__\" "
        "\"$(stat -c %a \"$d\")\" > '" +
        where.toUtf8() + "'";
    const QByteArray valid = record({"u1", "A", "a.txt", "", source("a.txt", "a")});
    const QString scripts[] = {fakeScript(valid, note), fakeScript(valid, note + "; exit 3"),
                               fakeScript("", note)};
    for (const QString& script : scripts) {
        SCOPED_TRACE(script.toStdString());
        // Two of the three runs are expected to throw; how they fail is not the subject here, only
        // what they leave behind.
        try {
            run(script);
        } catch (const MigrationError&) {
        }
        const QStringList lines = readText(where).split('\n');
        // The note ends in a line break, so the split gives an empty third entry behind the path
        // and the mode.
        ASSERT_GE(lines.size(), 2);
        const QFileInfo exchange(lines[0]);
        EXPECT_TRUE(exchange.fileName().startsWith("tessora-import-")) << lines[0].toStdString();
        EXPECT_TRUE(exchange.fileName().endsWith(".tsv"));
        // 15 characters of prefix, 36 that differ from run to run and 4 for ".tsv" make 55.
        EXPECT_EQ(exchange.fileName().size(), QString("tessora-import-").size() + 36 + 4);
        EXPECT_TRUE(QFileInfo(exchange.path()).fileName().startsWith("tessora-migration-"));
        // Owner only: other users can neither list the folder nor reach the exchange file in it.
        EXPECT_EQ(lines[1], "700");
        EXPECT_FALSE(QFileInfo::exists(exchange.path()));
        // Removed so that a later script which wrote no note could not pass on the lines of an
        // earlier one.
        QFile::remove(where);
    }
}

TEST_F(LegacyImportServiceTest, QuotesBackslashesAndCommandsInNameAndPathReachTheScriptHarmlessly) {
    const QString pwned = dir.file("pwned");
    // Both kinds of quote, a backslash, two forms of command substitution and a variable. If the
    // shell evaluated the text, a file would appear at the path, or the line read back would
    // differ.
    const QString hostile = "a\"b'c\\d $(touch " + pwned + ") `touch " + pwned + "` ${HOME}";
    // The temporary folder, and so the exchange file's path, takes the hostile text as well.
    const QString temporary = dir.file("tmp " + QString(hostile).replace('/', '_'));
    // The slashes of the inner paths were replaced by underscores, since each would otherwise
    // begin another folder level.
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    const QString seen = dir.file("gesehen");
    // The application name and path go to printf as arguments, not as its format, so backslashes
    // in them are printed as they are.
    const QByteArray note =
        "printf '%s\\n%s' \"__SOURCE_APP__\" \"__OUTPUT_PATH__\" > '" + seen.toUtf8() + "'";
    // Declared outside the macro because EXPECT_NO_THROW runs its statement in a block of its own.
    MigrationReport report;
    EXPECT_NO_THROW(
        report = run(fakeScript(record({"u1", "A", "a.txt", "", source("a.txt", "a")}), note), hostile));
    qputenv("TMPDIR", previous);
    EXPECT_EQ(report.imported, 1);
    const QStringList lines = readText(seen).split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], hostile);
    EXPECT_TRUE(lines[1].startsWith(temporary + "/tessora-migration-")) << lines[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(pwned));
    // The exchange folder is removed under the hostile path as well, hidden entries included.
    EXPECT_EQ(QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList());
}
