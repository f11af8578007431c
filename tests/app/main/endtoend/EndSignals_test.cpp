// The program ended by the system rather than by the user: a logout's SIGTERM, Strg+C's SIGINT in a
// terminal and the SIGHUP of a terminal that went away each end it as "Beenden" does, with the name
// typed into the inspector but not yet saved kept, and exit code 0. Each start finds what the one before
// it typed.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>

#include "ScenarioProgram.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"

namespace tessora::test {
namespace {

TEST(EndToEndTest, TheSystemsRequestsToEndKeepWhatTheUserTyped) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    const QString library = dir.file("Bibliothek");
    const QByteArray pdf =
        textPagesPDF({letterPage({"Wasserrechnung der Stadtwerke fuer das Jahr 2024", "Kundennummer 4712",
                                  "Zaehlerstand 1234 Kubikmeter", "Abschlag monatlich 31 Euro"})});

    struct Case {
        const char* what;
        int signal;
        QString typed;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM, "Wasser 2023"},
                          {"SIGINT", SIGINT, "Wasser 2024"},
                          {"SIGHUP", SIGHUP, "Wasser 2025"}};
    QString before = "Wasserrechnung";
    for (const Case& c : cases) {
        Program run(library, "rename-unsaved:" + c.typed);
        const std::optional<QString> importFolder = run.lineStartingWith("ready ", startLimitMs);
        ASSERT_TRUE(importFolder) << c.what << "\n" << run.report();
        if (c.signal == SIGTERM) {
            const QString written = dir.write("Wasserrechnung.pdf", pdf);
            ASSERT_TRUE(QFile::rename(written, *importFolder + "/Wasserrechnung.pdf"));
        }
        const std::optional<QString> typedOver = run.lineStartingWith("typed over ", runLimitMs);
        ASSERT_TRUE(typedOver) << c.what << "\n" << run.report();
        EXPECT_EQ(*typedOver, before) << c.what << ": the run before kept its name";

        ASSERT_EQ(::kill(pid_t(run.process.processId()), c.signal), 0);
        EXPECT_EQ(run.exitCode(30000), 0) << c.what << " ends the program as Strg+Q does\n" << run.report();
        before = c.typed;
    }

    Program last(library, "expect:" + before);
    EXPECT_TRUE(last.lineStartingWith("found ", startLimitMs)) << last.report();
    EXPECT_EQ(last.exitCode(30000), 0) << last.report();
}

}  // namespace
}  // namespace tessora::test
