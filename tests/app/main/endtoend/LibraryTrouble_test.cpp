// The real program, on an X server of its own, on a library folder that is not what it should be: one
// whose import folder is blocked by a link in its place opens, its document listed, and names the import
// folder with what to do; one that is moved away while the program runs is closed with words that say
// so, nothing is made again at its old place, and it opens at its new one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ScenarioProgram.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"

namespace tessora::test {
namespace {

// A library made by the program in `library`, with the document "Stromrechnung" handed to it.
void makeLibrary(TempDir& dir, const QString& library) {
    TextPage page;
    page.mediaBox = QRectF(0, 0, 595, 842);
    page.start = QPointF(60, 760);
    page.lines = QStringList{"Stromrechnung der Stadtwerke", "Kundennummer 4711"};
    const QString pdf = dir.write("Stromrechnung.pdf", textPagesPDF({page}));
    Program first(library, "expect:Stromrechnung", {pdf});
    ASSERT_TRUE(first.lineStartingWith("found ", runLimitMs)) << first.report();
    ASSERT_EQ(first.exitCode(30000), 0) << first.report();
}

TEST(LibraryTroubleTest, AnImportFolderBlockedByALinkIsNamedAndTheLibraryOpens) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    const QString library = dir.file("Bibliothek");
    makeLibrary(dir, library);
    ASSERT_TRUE(QDir(library + "/Import").removeRecursively());
    ASSERT_TRUE(QFile::link(library + "/Import", library + "/Import"));

    Program second(library, "blocked-import-folder:Stromrechnung");
    const std::optional<QString> alert = second.lineStartingWith("alert ", startLimitMs);
    ASSERT_TRUE(alert) << second.report();
    EXPECT_EQ(*alert, "Der Importordner „" + shownPath(library + "/Import") +
                          "“ ist nicht verwendbar: An seiner Stelle liegt eine Verknüpfung, die im Kreis auf "
                          "sich selbst verweist. Alles andere in der Bibliothek funktioniert weiter. Bitte "
                          "entfernen Sie „Import“ aus dem Bibliotheksordner oder benennen Sie es um und "
                          "wählen Sie dann „Importordner jetzt prüfen“; tessora legt den Importordner dann "
                          "neu an.");
    EXPECT_EQ(second.exitCode(30000), 0) << second.report();
}

TEST(LibraryTroubleTest, ALibraryFolderMovedAwayIsNamedAndNothingIsMadeAtItsOldPlace) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    const QString library = dir.file("Bibliothek");
    makeLibrary(dir, library);

    {
        Program second(library, "library-gone");
        const std::optional<QString> ready = second.lineStartingWith("ready ", startLimitMs);
        ASSERT_TRUE(ready) << second.report();
        EXPECT_EQ(*ready, library);
        ASSERT_TRUE(QDir().rename(library, library + "-verschoben"));

        const std::optional<QString> setup = second.lineStartingWith("setup ", runLimitMs);
        ASSERT_TRUE(setup) << second.report();
        EXPECT_EQ(*setup, libraryGoneNote(library));
        EXPECT_EQ(second.lineStartingWith("old place ", 10000), "empty") << second.report();
        EXPECT_EQ(second.exitCode(30000), 0) << second.report();
    }
    EXPECT_FALSE(QFileInfo::exists(library));

    // At its new place the library is whole.
    Program third(library + "-verschoben", "expect:Stromrechnung");
    EXPECT_TRUE(third.lineStartingWith("found ", startLimitMs)) << third.report();
    EXPECT_EQ(third.exitCode(30000), 0) << third.report();
}

}  // namespace
}  // namespace tessora::test
