/*
 * Exports a whole library into a chosen folder and checks the result down to the bytes: one folder
 * per group path, copies with unique names, and a table with a row for each exported document.
 * Other tests cover the refusals, which end before any progress is shown, and a failure midway,
 * which has to leave the chosen folder empty. exportInto ties them together: it queues the folder,
 * runs the export and finds the new folder by its prefix, since the rest of the name is the
 * current time. The last two tests check the table's quoting and the dated name on their own.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>

#include "model/DatedFolderName.h"
#include "model/support/CommandsSupport.h"
#include "model/support/ModelFixture.h"
#include "platform/Leftovers.h"
#include "platform/Uuid.h"

namespace tessora::test {
namespace {

const QString exportPrefix = QStringLiteral("tessora-Export-");
// The first line of the table names its nine columns without quotes, while the fields of the rows
// below are quoted.
const QByteArray header = "Name;Gruppe;Dokumentdatum;Absender;Typ;Stichwörter;Bewertung;Kommentar;Datei\n";

struct AppStateExportTest : ModelFixture {
    QString folder(const QString& relative) {
        QDir().mkpath(dir.file(relative));
        return dir.file(relative);
    }
    // Exports into `chosen`; the export folder made, or empty.
    QString exportInto(const QString& chosen) {
        panels->openAnswers = {{chosen}};
        model->exportLibrary();
        // The name ends in a time the test does not know, so the prefix has to do. Two matching
        // folders also give an empty result, so chosen should hold no earlier export when the path
        // is needed.
        const QStringList made = entriesOf(chosen).filter(exportPrefix);
        return made.size() == 1 ? chosen + "/" + made[0] : QString();
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Stands in for an absent error with readable text, so a failed expectation can print it
    // without checking first.
    QString message() const { return model->errorMessage().value_or("no message"); }
    // A library whose second document lies in a group whose path is longer than a path may be: its
    // folder cannot be made, after the first document was copied.
    void openLibraryWhoseExportFails() {
        openLibrary();
        std::optional<qint64> deepest;
        // 25 names of 200 characters nest to 5000, more than the 4096 that Linux allows for a
        // path, while each name alone stays under the usual 255. The single groups are thus valid
        // and only their sum fails.
        for (int level = 0; level < 25; ++level) deepest = addGroup(QString(200, 'x'), deepest);
        // The newer document is exported first, so with 200 against 100 one copy already exists
        // when the deep folder fails.
        addDocument({.name = "Zuerst", .addedAt = 200});
        addDocument({.name = "Tief", .state = DocumentState::filed, .folder = deepest, .addedAt = 100});
        model->reloadAll();
    }
};

TEST_F(AppStateExportTest, FoldersFollowTheGroupPathsAndTheTableDescribesEveryCopy) {
    openLibrary();
    const qint64 finances = addGroup("Finanzen");
    const qint64 taxes = addGroup("Steuern", finances);
    // A slash or a colon in a group's name must not split or break the path: this group becomes
    // the folder "A-B-C".
    const qint64 slashed = addGroup("A/B:C");
    // This single group has the path separator in its own name. It is exported as two nested
    // folders, "x/y", while the table keeps "x › y".
    const qint64 arrowed = addGroup("x › y");
    const qint64 first = addDocument({.name = "=SUMME(A1)", .tags = {"Strom"}, .addedAt = 900});
    // Noon keeps the time well away from midnight, where a small shift would change the day in the
    // table.
    const double date = double(QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toSecsSinceEpoch());
    library->db().run(
        "UPDATE documents SET doc_date = ?, correspondent = '+49 Stadtwerke', document_type = 'Rechnung', "
        "rating = 4 WHERE id = ?",
        {date, first});
    // Three documents of one name in one group force numbered copies: "Rechnung.pdf",
    // "Rechnung-2.pdf" and "Rechnung-3.pdf".
    for (const double added : {800.0, 700.0, 600.0})
        addDocument({.name = "Rechnung", .state = DocumentState::filed, .folder = taxes, .addedAt = added});
    addDocument({.name = "Plan", .state = DocumentState::filed, .folder = slashed, .addedAt = 500});
    addDocument({.name = "Teil", .state = DocumentState::filed, .folder = arrowed, .addedAt = 400});
    // A document in the trash is left out altogether: neither the files nor the table below
    // mention it.
    addDocument({.name = "Weg", .state = DocumentState::trash, .folder = taxes, .addedAt = 350});
    addDocument({.name = "Ohne Datei", .addedAt = 300, .storedFile = false});
    const qint64 last = addDocument({.name = "Mahnung", .tags = {"Bank", "Amt"}, .addedAt = 200});
    // Holds both a quote and a line break, the characters that would end a field or a row early if
    // the table did not quote them.
    library->setComment(last, "Er sagte \"zahlen\"\nbis Freitag");
    storeContent(last, "%PDF-1.4 Mahnung\n%%EOF\n");
    model->reloadAll();

    // Events keep being handled while the copies are made, so the windows keep repainting.
    bool served = false;
    // A timer of zero fires as soon as events are handled. It can set served before exportInto
    // returns only if the export lets them through.
    QTimer::singleShot(0, [&] { served = true; });
    const QString exported = exportInto(folder("Exporte"));
    EXPECT_TRUE(served);
    ASSERT_FALSE(exported.isEmpty()) << message().toStdString();
    ASSERT_TRUE(model->toast());
    const QString done = "Bibliothek exportiert: " + QFileInfo(exported).fileName();
    EXPECT_EQ(model->toast()->message, done);
    // The one document without a file is named; its row is all the export holds of it.
    EXPECT_EQ(message(), done + ".\n\n1 Dokument hat in der Bibliothek keine Datei und ist im Export nur mit "
                                "seinen Angaben enthalten: „Ohne Datei“.");
    EXPECT_TRUE(model->errorIsNotice());  // the export holds: no error
    EXPECT_EQ(panels->progress, QStringList{"Bibliothek wird exportiert …"});

    // The list is sorted, and "-" comes before ".", so the numbered copies stand ahead of
    // "Rechnung.pdf".
    EXPECT_EQ(
        filesBelow(exported),
        (QStringList{"A-B-C/Plan.pdf", "Finanzen/Steuern/Rechnung-2.pdf", "Finanzen/Steuern/Rechnung-3.pdf",
                     "Finanzen/Steuern/Rechnung.pdf", "Posteingang/=SUMME(A1).pdf", "Posteingang/Mahnung.pdf",
                     "metadaten.csv", "x/y/Teil.pdf"}));
    EXPECT_EQ(read(exported + "/Posteingang/Mahnung.pdf"), "%PDF-1.4 Mahnung\n%%EOF\n");
    // The rows follow addedAt from 900 down to 200. A missing date becomes "–" and an unset rating
    // "0". The name and the sender get an apostrophe because they start with "=" and "+", but the
    // file column does not, as "Posteingang/=SUMME(A1).pdf" starts with a letter.
    const QByteArray table =
        header +
        "\"'=SUMME(A1)\";\"Posteingang\";\"05.03.2024\";\"'+49 Stadtwerke\";\"Rechnung\";"
        "\"Strom\";\"4\";\"\";\"Posteingang/=SUMME(A1).pdf\"\n"
        "\"Rechnung\";\"Finanzen › Steuern\";\"–\";\"\";\"\";\"\";\"0\";\"\";\"Finanzen/Steuern/Rechnung.pdf\"\n"
        "\"Rechnung\";\"Finanzen › Steuern\";\"–\";\"\";\"\";\"\";\"0\";\"\";\"Finanzen/Steuern/Rechnung-2.pdf\"\n"
        "\"Rechnung\";\"Finanzen › Steuern\";\"–\";\"\";\"\";\"\";\"0\";\"\";\"Finanzen/Steuern/Rechnung-3.pdf\"\n"
        "\"Plan\";\"A/B:C\";\"–\";\"\";\"\";\"\";\"0\";\"\";\"A-B-C/Plan.pdf\"\n"
        "\"Teil\";\"x › y\";\"–\";\"\";\"\";\"\";\"0\";\"\";\"x/y/Teil.pdf\"\n"
        "\"Ohne Datei\";\"Posteingang\";\"–\";\"\";\"\";\"\";\"0\";\"\";\"– (fehlt in der Bibliothek)\"\n"
        "\"Mahnung\";\"Posteingang\";\"–\";\"\";\"\";\"Bank Amt\";\"0\";"
        "\"Er sagte \"\"zahlen\"\"\nbis Freitag\";\"Posteingang/Mahnung.pdf\"\n";
    EXPECT_EQ(read(exported + "/metadaten.csv"), table);
}

TEST_F(AppStateExportTest, DocumentsWithoutStoredFilesLeaveOnlyTheirRowsAndAreNamed) {
    openLibrary();
    addDocument({.name = "Brief", .addedAt = 200, .storedFile = false});
    addDocument({.name = "Vertrag",
                 .state = DocumentState::filed,
                 .folder = addGroup("Haus"),
                 .addedAt = 100,
                 .storedFile = false});
    model->reloadAll();
    const QString exported = exportInto(folder("Exporte"));
    ASSERT_FALSE(exported.isEmpty()) << message().toStdString();
    // Two documents without a file leave nothing to copy, yet the export succeeds and still writes
    // its table.
    EXPECT_EQ(filesBelow(exported), QStringList{"metadaten.csv"});
    EXPECT_EQ(read(exported + "/metadaten.csv"),
              header +
                  "\"Brief\";\"Posteingang\";\"–\";\"\";\"\";\"\";\"0\";\"\";\"– (fehlt in der Bibliothek)\"\n"
                  "\"Vertrag\";\"Haus\";\"–\";\"\";\"\";\"\";\"0\";\"\";\"– (fehlt in der Bibliothek)\"\n");
    // Two missing files take the plural wording, with the names in the order of the rows. Only the
    // end is compared, because the beginning carries the export's name and so the time.
    EXPECT_TRUE(message().endsWith("2 Dokumente haben in der Bibliothek keine Datei und sind im Export nur "
                                   "mit ihren Angaben enthalten: „Brief“, „Vertrag“."))
        << message().toStdString();
}

TEST_F(AppStateExportTest, AnExportIsRefusedWhileImportingInsideTheLibraryOrOverAnEarlierOne) {
    openLibrary();
    addDocument({});
    model->reloadAll();

    // An import that is under way, at 0 of 1.
    model->setImportState(ImportState{"Import", 0, 1, {}});
    model->exportLibrary();
    EXPECT_EQ(message(), "Bitte den Import abwarten, bevor die Bibliothek exportiert wird.");
    // The refusal comes before the folder is asked for, so the user does not choose one in vain.
    EXPECT_TRUE(panels->openRequests.empty());
    // Ends the import again. Otherwise the attempts below would be refused for it and never reach
    // their own checks.
    model->setImportState(std::nullopt);

    model->clearError();
    EXPECT_TRUE(exportInto(library->rootURL() + "/Files").isEmpty());
    EXPECT_EQ(message(), "Der Export darf nicht innerhalb der Bibliothek liegen.");

    const QString chosen = folder("Exporte");
    // The export's name is exact to the minute. The folder made here collides only if the export
    // runs within that same minute, hence the helper around both steps.
    withinOneMinute(exportPrefix, [&](const QString& name) {
        QDir().mkpath(chosen + "/" + name);
        model->clearError();
        // The result is ignored: the folder made above matches the prefix too, so a path comes
        // back although nothing was exported.
        exportInto(chosen);
    });
    EXPECT_EQ(message(), "Im Zielordner existiert bereits ein Export mit diesem Namen.");
    // The folder that was in the way has received no files.
    EXPECT_TRUE(filesBelow(chosen).isEmpty());

    model->clearError();
    // An empty answer is a cancelled panel, which ends the export without a message.
    panels->openAnswers = {{}};
    model->exportLibrary();
    EXPECT_FALSE(model->errorMessage());
    // Covers the whole test: none of the attempts got as far as showing progress.
    EXPECT_TRUE(panels->progress.isEmpty());

    // The first attempt opened no panel, so the first request belongs to the export into the
    // library.
    expectFolderPanel(panels->openRequests.front(), "Zielordner für den Bibliotheksexport wählen",
                      "Exportieren");
}

// A partial export never carries the export's name: it is written into a hidden folder that takes the
// name only when complete and goes when the export fails, as does what an export cut short left there.
TEST_F(AppStateExportTest, TheFirstCopyThatFailsStopsTheExportAndLeavesNothing) {
    openLibraryWhoseExportFails();

    const QString chosen = folder("Exporte");
    // Imitates an interrupted export by its hidden name, a half-written copy and the marker file,
    // so the new export has something to clear away.
    const QString cutShort = "Exporte/.tessora-export-" + uuid::newText();
    dir.write(cutShort + "/Posteingang/Halb.pdf", "%PDF");
    dir.write(cutShort + "/" + leftovers::markerName, "");
    EXPECT_TRUE(exportInto(chosen).isEmpty());
    EXPECT_TRUE(message().startsWith("Export fehlgeschlagen: Der Ordner „")) << message().toStdString();
    EXPECT_FALSE(model->toast());
    // Neither the planted leftover, nor the copy already made of "Zuerst", nor a folder with the
    // export's name is there.
    EXPECT_EQ(entriesOf(chosen), QStringList{});
}

// A failed export's working folder, which may hold gigabytes of copies, is removed by the export's
// own work on the pool, never by the GUI thread after it: it is gone the moment the work has ended.
TEST_F(AppStateExportTest, AFailedExportIsRemovedBeforeTheWorkEnds) {
    openLibraryWhoseExportFails();

    const QString chosen = folder("Exporte");
    // Empty until the hook has run, so a hook that was never called cannot pass for a folder found
    // empty.
    std::optional<QStringList> leftWhenTheWorkEnded;
    // Looks into the folder while exportLibrary is still running. A check after its return could
    // not tell who removed the copies.
    panels->afterBlockingWork = [&] { leftWhenTheWorkEnded = entriesOf(chosen); };
    EXPECT_TRUE(exportInto(chosen).isEmpty());
    EXPECT_TRUE(message().startsWith("Export fehlgeschlagen: ")) << message().toStdString();
    ASSERT_TRUE(leftWhenTheWorkEnded);
    EXPECT_EQ(*leftWhenTheWorkEnded, QStringList{});
}

TEST(ExportTable, EveryFieldIsQuotedAndNoneCanRunAsAFormula) {
    struct Case {
        QStringList fields;
        QString line;
    };
    // Quotes inside a field are doubled and line breaks stay as they are. A field starting with =,
    // +, -, @, a tab or a carriage return gets an apostrophe in front: ="x" becomes '="x" and,
    // once quoted, "'=""x""". The last case shows that just the first character counts, so a
    // space, a letter, an apostrophe or a quote ahead of the = leaves the field without one.
    const std::vector<Case> cases = {
        {{"Brief", "", "0"}, "\"Brief\";\"\";\"0\"\n"},
        {{"Er sagte \"ja\""}, "\"Er sagte \"\"ja\"\"\"\n"},
        {{"Zeile 1\nZeile 2\r\n"}, "\"Zeile 1\nZeile 2\r\n\"\n"},
        {{"=1+1", "+49", "-5", "@SUMME", "\tTab", "\rZeile"},
         "\"'=1+1\";\"'+49\";\"'-5\";\"'@SUMME\";\"'\tTab\";\"'\rZeile\"\n"},
        {{"=\"x\""}, "\"'=\"\"x\"\"\"\n"},
        {{" =x", "a=b", "'=x", "\"=x", "–"}, "\" =x\";\"a=b\";\"'=x\";\"\"\"=x\";\"–\"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppState::csvRow(c.fields), c.line) << c.fields.join('|').toStdString();
}

TEST(DatedFolderName, GermanShortDateAndTimeMadeOneFileName) {
    // Seconds are dropped, not rounded: 14:07:59 stays 14-07. The hyphen replaces the colon, which
    // Windows does not allow in file names.
    EXPECT_EQ(datedFolderName(exportPrefix, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59))),
              "tessora-Export-05.03.24 14-07");
    // Midnight keeps its zeros as 00-00, so the names have the same length at any hour.
    EXPECT_EQ(datedFolderName("tessora-Sicherung-", QDateTime(QDate(2025, 12, 31), QTime(0, 0))),
              "tessora-Sicherung-31.12.25 00-00");
}

}  // namespace
}  // namespace tessora::test
