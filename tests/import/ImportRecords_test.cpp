/*
 * Checks the bookkeeping of an import on plain values, with no library involved. A report's counts
 * become one German sentence, and the follow-up list is filled, read back through a snapshot and
 * emptied again.
 */
#include "import/ImportRecords.h"

#include <gtest/gtest.h>

#include "import/ImportFollowUp.h"
#include "support/Printers.h"

using namespace tessora;

TEST(ImportReport, Summary) {
    ImportReport empty;
    EXPECT_EQ(empty.summary(), "Nichts zu importieren");

    ImportReport onlyFolders;
    // A created folder never shows in the sentence: with no file counted and no cancel, the text
    // is the same as for an empty report.
    onlyFolders.foldersCreated = 1;
    EXPECT_EQ(onlyFolders.summary(), "Nichts zu importieren");

    ImportReport cancelled;
    cancelled.cancelled = true;
    EXPECT_EQ(cancelled.summary(), "abgebrochen");

    ImportReport mixed;
    mixed.importedIDs = {1, 2, 3};
    mixed.duplicates = 1;
    mixed.cancelled = true;
    EXPECT_EQ(mixed.summary(), "3 importiert, 1 bereits vorhanden, abgebrochen");

    // The words agree with the count: one waits, many wait.
    ImportReport ones;
    ones.importedIDs = {7};
    ones.duplicates = 1;
    ones.deferred = {"a.pdf"};
    ones.failed = {{"b.pdf", "kaputt"}};
    ones.warnings = {"Achtung."};
    EXPECT_EQ(ones.summary(),
              "1 importiert, 1 bereits vorhanden, 1 wartet auf Abschluss des Schreibvorgangs, "
              "1 fehlgeschlagen, 1 Warnung");

    ImportReport many;
    many.deferred = {"a", "b", "c"};
    many.failed = {{"d", "x"}, {"e", "y"}};
    many.warnings = {"1.", "2."};
    EXPECT_EQ(many.summary(), "3 warten auf Abschluss des Schreibvorgangs, 2 fehlgeschlagen, 2 Warnungen");
}

TEST(ImportFollowUp, AppendObserveAndReset) {
    ImportFollowUp followUp;
    followUp.append({1, "/lib/Import/a.pdf", {}, 100, std::nullopt});
    followUp.append({2, "/lib/Import/a.pdf", {}, 200, QString("/lib/Import/link.pdf")});
    followUp.append({3, "/elsewhere/b.pdf", {}, 300, std::nullopt});
    // The observed paths form a set, so entries 1 and 2 share one path while the snapshot keeps
    // both. The optional link.pdf of entry 2 is not among them.
    EXPECT_EQ(followUp.observedSourcePaths(), (QSet<QString>{"/lib/Import/a.pdf", "/elsewhere/b.pdf"}));
    auto [entries, generation] = followUp.snapshot();
    EXPECT_EQ(entries.size(), 3u);  // no merging of equal sources
    EXPECT_EQ(generation, 0);

    followUp.reset();
    std::tie(entries, generation) = followUp.snapshot();
    EXPECT_TRUE(entries.empty());
    // Three appends left the generation at 0; the reset alone raises it.
    EXPECT_EQ(generation, 1);
    EXPECT_TRUE(followUp.observedSourcePaths().isEmpty());
}
