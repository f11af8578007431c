// Runs the program as a user starts it, on an X server of its own, and drives it through its scripted
// scenarios (the scenario program, --test-scenario): a new library, a PDF dropped into its import folder by
// this test, a search for one of its words, Strg+Q, and a second start that finds the library again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "ScenarioProgram.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"

namespace tessora::test {
namespace {

TEST(EndToEndTest, ImportSearchQuitAndOpenAgain) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    const QString library = dir.file("Bibliothek");
    const QByteArray pdf =
        textPagesPDF({letterPage({"Stromrechnung der Stadtwerke fuer das Jahr 2024", "Kundennummer 4711",
                                  "Jahresverbrauch 2300 Kilowattstunden", "Abschlag monatlich 62 Euro"})});

    {
        Program first(library, "import-and-search:Jahresverbrauch");
        const std::optional<QString> importFolder = first.lineStartingWith("ready ", startLimitMs);
        ASSERT_TRUE(importFolder) << first.report();
        ASSERT_TRUE(QDir(*importFolder).exists()) << importFolder->toStdString();
        // Written beside the folder and moved in whole, as a scanner finishing its file would.
        const QString written = dir.write("Stromrechnung.pdf", pdf);
        ASSERT_TRUE(QFile::rename(written, *importFolder + "/Stromrechnung.pdf"));

        const std::optional<QString> found = first.lineStartingWith("found ", runLimitMs);
        ASSERT_TRUE(found) << first.report();
        EXPECT_EQ(*found, "Stromrechnung");
        EXPECT_EQ(first.exitCode(30000), 0) << "Strg+Q ends the program; " << first.report();
    }

    Program second(library, "expect:Stromrechnung");
    EXPECT_TRUE(second.lineStartingWith("found ", startLimitMs)) << second.report();
    EXPECT_EQ(second.exitCode(30000), 0) << second.report();
}

// The shipped program knows no scenario: the option is refused as any unknown option is, before a window or a
// library is made.
TEST(EndToEndTest, ShippedProgramHasNoScenarioOption) {
    TempDir dir;
    QProcess shipped;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSORA_LIBRARY_DIR", dir.file("Bibliothek"));
    shipped.setProcessEnvironment(environment);
    shipped.start(TESSORA_SHIPPED_PROGRAM, {"--test-scenario=first-paint"});
    ASSERT_TRUE(shipped.waitForFinished(30000));
    EXPECT_EQ(shipped.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(shipped.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(shipped.readAllStandardError()).contains("test-scenario"));
    EXPECT_FALSE(QDir(dir.file("Bibliothek")).exists());
}

}  // namespace
}  // namespace tessora::test
