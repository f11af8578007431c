// Files the user chose, dropped or handed over while they were still being written, or without their
// end: each is taken up again by itself until it comes in or fails with its reason, and what is said
// about the files a run took reaches the user as its failures do.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "import/ImportService.h"
#include "model/support/ImportModelFixture.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"

namespace tessora::test {
namespace {

// A download that ended on the server's error page, saved under the name it was meant to have.
const QByteArray errorPage =
    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
    "<body><h1>Nicht gefunden</h1></body></html>\n";

// A PDF whose end is still to be written.
QByteArray cutOffPDF() { return textPDF({"Abschlag Strom Januar"}).left(300); }

const QString downloadAdvice = QStringLiteral(
    " und wurde trotzdem übernommen. Bitte prüfen Sie, woher die Datei stammt, und laden Sie sie "
    "gegebenenfalls erneut herunter.");

struct AppStateImportRetryTest : AppStateImportTest {
    // Past the grace of a file without its end marker that a test wrote 20 seconds ago.
    void graceOver() { clock->ahead = ImportService::incompleteGrace + 60; }
};

// "Importieren …" on a PDF without its end, written 20 seconds ago: it waits for its end, is taken up
// again by itself once the grace is over, and the alert says that it looks cut off.
TEST_F(AppStateImportRetryTest, AChosenFileWithoutItsEndComesInByItselfAndItsWarningIsShown) {
    panels->openAnswers = {{outside("rechnung.pdf", cutOffPDF(), 20)}};
    model->chooseFiles();
    finishImports();
    EXPECT_EQ(toasts, QStringList{"1 wartet auf Abschluss des Schreibvorgangs"});
    EXPECT_TRUE(documents().empty());
    EXPECT_FALSE(model->errorMessage());

    // Looked at again, still within the grace: it keeps waiting, without a word.
    QTest::qWait(int(3 * model->timings().deferredRescan.count()));
    finishImports();
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_TRUE(documents().empty());

    graceOver();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
    finishImports();
    EXPECT_EQ(toasts.back(), "1 importiert, 1 Warnung");
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(documents().front().name, "rechnung");
    EXPECT_EQ(documents().front().state, DocumentState::inbox);
    EXPECT_EQ(model->errorMessage(),
              "„rechnung.pdf“ wirkt unvollständig (fehlendes Dateiende) und wurde trotzdem übernommen.");
    EXPECT_TRUE(model->errorIsNotice());

    // Once in, it is not taken up again.
    QTest::qWait(int(3 * model->timings().deferredRescan.count()));
    finishImports();
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_EQ(documents().size(), 1u);
}

// A web page saved under a ".pdf" name has no end to wait for: it comes in at once, and the alert says
// what it really is.
TEST_F(AppStateImportRetryTest, AChosenFileThatCannotBeAPDFComesInAtOnceNamedAsWhatItIs) {
    panels->openAnswers = {{outside("rechnung.pdf", errorPage, 20)}};
    model->chooseFiles();
    finishImports();
    EXPECT_EQ(toasts, QStringList{"1 importiert, 1 Warnung"});
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(documents().front().name, "rechnung");
    EXPECT_EQ(model->errorMessage(),
              "„rechnung.pdf“ ist keine PDF-Datei, sondern eine Webseite (HTML)," + downloadAdvice);
    EXPECT_TRUE(model->errorIsNotice());
}

// Handed over with others into a group: what was ready comes in at once, the file without its end
// later into the same group; one that is gone by then fails with its reason, and neither is looked
// at again afterwards.
TEST_F(AppStateImportRetryTest, DeferredFilesGoWhereTheyWereToGoOrFailWithTheirReason) {
    const qint64 group = addGroup("Rechnungen");
    model->reloadAll();
    const QByteArray whole = textPDF({"Abschlag Strom Januar"});
    const QString ready = outside("Brief.txt", "Brief vom Amt");
    const QString cut = outside("Strom.pdf", whole.left(300), 20);
    const QString vanishing = outside("Gas.pdf", whole.left(200), 20);
    ASSERT_FALSE(whole.left(300).contains("%%EOF"));
    const QString gone =
        "Die Datei „Gas.pdf“ wurde nicht gefunden: Sie wurde gelöscht, verschoben oder umbenannt.";

    model->importFiles({ready, cut, vanishing}, group, DocumentState::filed);
    finishImports();
    EXPECT_EQ(toasts, QStringList{"1 importiert, 2 warten auf Abschluss des Schreibvorgangs"});
    // Both at once, before the next event: no run can come between them.
    ASSERT_TRUE(QFile::remove(vanishing));
    graceOver();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
    finishImports();
    EXPECT_EQ(toasts.back(), "1 importiert, 1 fehlgeschlagen, 1 Warnung");
    const auto power = named("Strom");
    ASSERT_TRUE(power);
    EXPECT_EQ(power->state, DocumentState::filed);
    EXPECT_EQ(power->folderID, group);
    EXPECT_EQ(model->errorMessage(),
              gone + "\n\nInsgesamt konnte 1 Datei nicht importiert werden, und zu 1 übernommenen Datei gibt "
                     "es eine Warnung; die Details nennen jede mit ihrem Grund.");
    EXPECT_EQ(model->errorDetails(),
              gone + "\n„Strom.pdf“ wirkt unvollständig (fehlendes Dateiende) und wurde trotzdem übernommen.");

    QTest::qWait(int(3 * model->timings().deferredRescan.count()));
    finishImports();
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_EQ(documents().size(), 2u);
}

// Files chosen from a stick written under another time zone are dated a day ahead: one comes in once it
// stayed the same over the quiet window, one without its end once the grace after the first look at it
// is over, and neither is taken up again.
TEST_F(AppStateImportRetryTest, FilesDatedADayAheadComeInAndAreNotTakenUpAgain) {
    const QByteArray whole = textPDF({"Abschlag Strom Januar"});
    const int dayAhead = -86400;
    panels->openAnswers = {
        {outside("Brief.pdf", whole, dayAhead), outside("Strom.pdf", whole.left(300), dayAhead)}};
    model->chooseFiles();
    finishImports();
    EXPECT_EQ(toasts, QStringList{"1 importiert, 1 wartet auf Abschluss des Schreibvorgangs"});
    EXPECT_TRUE(named("Brief"));
    EXPECT_FALSE(named("Strom"));

    // Its own date lies still ahead of the clock.
    clock->ahead = 60 + ImportService::incompleteGrace;
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
    finishImports();
    EXPECT_EQ(toasts.back(), "1 importiert, 1 Warnung");
    EXPECT_TRUE(named("Strom"));

    QTest::qWait(int(3 * model->timings().deferredRescan.count()));
    finishImports();
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_EQ(documents().size(), 2u);
}

// A dropped folder whose file is still without its end: the tree comes in, and the file follows into
// its folder's group.
TEST_F(AppStateImportRetryTest, AFileOfADroppedFolderFollowsIntoItsGroup) {
    const QByteArray whole = textPDF({"Steuerbescheid 2024"});
    outside("Steuern/Bescheid.txt", "Steuerbescheid Vorjahr");
    const QString folder = QFileInfo(outside("Steuern/2024/Bescheid.pdf", whole.left(300), 20)).path();
    model->importFiles({QFileInfo(folder).path()}, std::nullopt, DocumentState::inbox);
    finishImports();
    EXPECT_EQ(toasts, QStringList{"1 importiert, 1 wartet auf Abschluss des Schreibvorgangs"});

    graceOver();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
    finishImports();
    EXPECT_EQ(toasts.back(), "1 importiert, 1 Warnung");
    EXPECT_EQ(titles, (QStringList{"Übernehme Ordner „Steuern“", "Importiere 1 Datei"}));
    std::optional<LibraryDocument> notice;
    for (const LibraryDocument& document : documents())
        if (document.filename == "Bescheid.pdf") notice = document;
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->state, DocumentState::filed);
    EXPECT_EQ(model->folderPath(notice->folderID), "Steuern › 2024");
}

// A file left waiting belongs to the library of its run: opened again before the file is taken up,
// that library gets it; when another one is open by then, the file is named and imported nowhere.
TEST_F(AppStateImportRetryTest, AWaitingFileComesOnlyIntoTheLibraryOfItsRun) {
    const struct {
        const char* next;  // the library opened after the run's was closed
        QString error;
    } cases[] = {
        {"Bibliothek", {}},
        {"Firma", "„rechnung.pdf“ wurde nicht importiert, weil die Bibliothek „Bibliothek“ inzwischen "
                  "geschlossen wurde."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        clock->ahead = 60;
        model->importFiles({outside("rechnung.pdf", cutOffPDF(), 20)}, std::nullopt, DocumentState::inbox);
        finishImports();
        ASSERT_EQ(toasts.back(), "1 wartet auf Abschluss des Schreibvorgangs");
        model->closeLibrary();
        openLibrary(c.next);
        finishImports();
        model->clearError();
        const qsizetype shown = toasts.size();

        graceOver();
        if (c.error.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return toasts.size() > shown; }));
            finishImports();
            EXPECT_EQ(toasts.back(), "1 importiert, 1 Warnung");
            ASSERT_EQ(documents().size(), 1u);
            EXPECT_EQ(documents().front().name, "rechnung");
        } else {
            ASSERT_TRUE(waitUntil([&] { return model->errorMessage().has_value(); }));
            finishImports();
            EXPECT_EQ(model->errorMessage(), c.error);
            EXPECT_TRUE(documents().empty());
        }
        model->closeLibrary();
        openLibrary();
        finishImports();
        model->clearError();
    }
    // Nor did it come into the first library a second time.
    EXPECT_EQ(documents().size(), 1u);
}

// A run that is cancelled while it waits for its files leaves them to the user, also when none of them
// was ready, so that the cancellation never came to be asked.
TEST_F(AppStateImportRetryTest, ACancelledRunTakesNothingUpAgain) {
    // Held once the run has waited for its file.
    clock->hold = [] { return true; };
    model->importFiles({outside("rechnung.pdf", cutOffPDF(), 20)}, std::nullopt, DocumentState::inbox);
    ASSERT_TRUE(waitUntil([&] { return clock->held(); }));
    model->cancelImport();
    clock->release();
    finishImports();
    EXPECT_EQ(toasts, QStringList{"1 wartet auf Abschluss des Schreibvorgangs"});

    graceOver();
    QTest::qWait(int(3 * model->timings().deferredRescan.count()));
    finishImports();
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_TRUE(documents().empty());
}

// What the scans of the import folder last showed is theirs alone: a run that takes up a chosen file
// again shows its own failure, also one that reads as the scans' does, and leaves the next scan silent
// on the file that fails at every scan.
TEST_F(AppStateImportRetryTest, ARunThatTakesUpAFileAgainLeavesWhatTheScansShowedAlone) {
    ASSERT_TRUE(QFile::link(dir.file("weg.pdf"), library->importURL() + "/kaputt.pdf"));
    const QString gone = "Die Datei „kaputt.pdf“ ist eine Verknüpfung auf „" + dir.file("weg.pdf") +
                         "“, und dort liegt nichts: Das Ziel wurde gelöscht, verschoben oder umbenannt, "
                         "oder sein Datenträger ist nicht angeschlossen.";
    model->scanImportFolder(true);
    finishImports();
    ASSERT_EQ(model->errorMessage(), gone);
    model->clearError();

    // A chosen file of that name, a link to the same nothing when it is taken up again.
    const QByteArray cut = textPDF({"Abschlag Strom Januar"}).left(300);
    const QString vanishing = outside("kaputt.pdf", cut, 20);
    model->importFiles({vanishing}, std::nullopt, DocumentState::inbox);
    finishImports();
    ASSERT_EQ(toasts, (QStringList{"1 fehlgeschlagen", "1 wartet auf Abschluss des Schreibvorgangs"}));
    ASSERT_TRUE(QFile::remove(vanishing));
    ASSERT_TRUE(QFile::link(dir.file("weg.pdf"), vanishing));
    graceOver();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 3; }));
    finishImports();
    EXPECT_EQ(toasts.back(), "1 fehlgeschlagen");
    EXPECT_EQ(model->errorMessage(), gone);
    model->clearError();

    // One that comes in when it is taken up again.
    clock->ahead = 60;
    model->importFiles({outside("Strom.pdf", cut, 20)}, std::nullopt, DocumentState::inbox);
    finishImports();
    graceOver();
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 5; }));
    finishImports();
    EXPECT_EQ(toasts.back(), "1 importiert, 1 Warnung");
    model->clearError();

    model->scanImportFolder(true);
    finishImports();
    EXPECT_EQ(toasts.back(), "1 fehlgeschlagen");
    EXPECT_FALSE(model->errorMessage());
}

// The alert of a run names its first failure or warning and every one in its details.
TEST_F(AppStateImportRetryTest, TheAlertNamesTheFailuresThenTheWarnings) {
    const ImportReport::Failure failed{"a.pdf", "Die Datei „a.pdf“ konnte nicht gelesen werden."};
    const ImportReport::Failure other{"b.pdf", "Die Datei „b.pdf“ konnte nicht gelesen werden."};
    const QString warned = "„c.pdf“ wirkt unvollständig (fehlendes Dateiende) und wurde trotzdem übernommen.";
    const QString warnedToo = "„d.pdf“ ist keine PDF-Datei" + downloadAdvice;
    struct Case {
        std::vector<ImportReport::Failure> failed;
        QStringList warnings;
        QString message;  // the text after the first line
    };
    for (const Case& c : {
             Case{{}, {warned}, {}},
             Case{{}, {warned, warnedToo},
                  "Insgesamt gibt es zu 2 übernommenen Dateien Warnungen; die Details nennen jede mit ihrem "
                  "Text."},
             Case{{failed, other}, {warned},
                  "Insgesamt konnten 2 Dateien nicht importiert werden, und zu 1 übernommenen Datei gibt es "
                  "eine Warnung; die Details nennen jede mit ihrem Grund."},
             Case{{failed}, {warned, warnedToo},
                  "Insgesamt konnte 1 Datei nicht importiert werden, und zu 2 übernommenen Dateien gibt es "
                  "Warnungen; die Details nennen jede mit ihrem Grund."},
         }) {
        ImportReport report;
        report.failed = c.failed;
        report.warnings = c.warnings;
        QStringList lines;
        for (const ImportReport::Failure& failure : c.failed) lines << failure.message;
        lines << c.warnings;
        model->clearError();
        model->reportImportFailures(report);
        EXPECT_EQ(model->errorMessage(),
                  c.message.isEmpty() ? lines.front() : lines.front() + "\n\n" + c.message);
        EXPECT_EQ(model->errorDetails(), lines.size() > 1 ? lines.join('\n') : QString());
        // Files taken with a warning are a result that holds; a file not taken makes it an error.
        EXPECT_EQ(model->errorIsNotice(), c.failed.empty());
    }
}

}  // namespace
}  // namespace tessora::test
