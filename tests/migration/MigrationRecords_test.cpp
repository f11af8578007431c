/*
 * Checks the small value types of a migration without running one: the summary line of a report,
 * the German text of each error and the flag that carries a cancel request between threads.
 * Reports and errors are built by hand, so these tests fix the wording that the tests of whole
 * runs compare against.
 */
#include <gtest/gtest.h>

#include <thread>

#include "migration/CancellationFlag.h"
#include "migration/MigrationRecords.h"

using namespace tessora;

TEST(MigrationReport, SummaryCountsInWordsThatAgreeAndListsOnlyWhatHappened) {
    struct Case {
        MigrationReport report;
        const char* expected;
    };
    MigrationReport none;
    MigrationReport one;
    one.imported = 1;
    one.foldersCreated = 1;
    MigrationReport cancelledEmpty;
    cancelledEmpty.cancelled = true;
    MigrationReport all;
    all.imported = 12;
    all.foldersCreated = 3;
    all.duplicates = 1;
    all.skipped = 2;
    all.failed = 4;
    all.cancelled = true;
    // The imported count appears even when it is 0, while the other counts are left out at 0. One
    // takes the singular ("1 Dokument", "1 Gruppe"), and the parts keep a fixed order that ends
    // with the cancel mark.
    const Case cases[] = {
        {none, "0 Dokumente übernommen"},
        {one, "1 Dokument übernommen · 1 Gruppe angelegt"},
        {cancelledEmpty, "0 Dokumente übernommen · abgebrochen"},
        {all,
         "12 Dokumente übernommen · 3 Gruppen angelegt · 1 bereits vorhanden · 2 ohne Datei "
         "übersprungen · 4 fehlgeschlagen · abgebrochen"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.report.summary(), QString::fromUtf8(c.expected));
}

TEST(MigrationError, TextsByCase) {
    EXPECT_EQ(MigrationError::appleScript(42, "Nachricht \"x\"").errorDescription(),
              QString::fromUtf8("Die bisherige App meldet einen Fehler (42): Nachricht \"x\""));
    // Some numbers have a text of their own, which leaves the given message out, as "egal" shows.
    // Number 42 has none, so number and message both appear.
    EXPECT_EQ(MigrationError::appleScript(-600, "egal").errorDescription(),
              QString::fromUtf8("Die bisherige App konnte nicht gestartet werden."));
    EXPECT_TRUE(MigrationError::appleScript(-1712, "egal").errorDescription().startsWith(
        QString::fromUtf8("Die bisherige App hat nicht rechtzeitig geantwortet.")));
    EXPECT_FALSE(MigrationError::appleScript(-1743, "egal").errorDescription().contains("egal"));
    EXPECT_EQ(MigrationError::unreadableExport(MigrationError::emptyOrNotUTF8Detail()).errorDescription(),
              QString::fromUtf8("Die Exportdatei konnte nicht gelesen werden: Die Datei ist leer oder nicht "
                                "UTF-8-kodiert."));
    EXPECT_EQ(MigrationError::scriptMissing().errorDescription(),
              QString::fromUtf8("Das Übernahme-Skript fehlt im App-Paket."));
    EXPECT_EQ(MigrationError::appleScript(7, "m").kind(), MigrationError::Kind::appleScript);
    EXPECT_EQ(MigrationError::appleScript(7, "m").code(), 7);
}

// A second cancel changes nothing.
TEST(CancellationFlag, StartsClearAndStaysSetOnEveryThread) {
    auto flag = std::make_shared<CancellationFlag>();
    EXPECT_FALSE(flag->cancelled());
    flag->cancel();
    flag->cancel();
    bool seen = false;
    // The join ends the thread before seen is read, so a plain bool is enough here.
    std::thread([&] { seen = flag->cancelled(); }).join();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(flag->cancelled());
}
