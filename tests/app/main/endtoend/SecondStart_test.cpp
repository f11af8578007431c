// Starts the real program several times at once, as a user does from the desktop and from a terminal:
// a start for another library folder opens that library in a program of its own beside the running one,
// and a start for the running one's library hands over to it and ends.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include "ScenarioProgram.h"
#include "support/Printers.h"
#include "support/TempDir.h"

namespace tessora::test {
namespace {

TEST(SecondStartTest, AnotherLibraryOpensBesideTheRunningOneAndTheSameOneHandsOver) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    const QString archive = dir.file("Archiv"), office = dir.file("Buero");

    // Neither start ever finds the word, so each keeps running until the test ends it.
    Program first(archive, "import-and-search:Nirgendwo");
    const std::optional<QString> firstImport = first.lineStartingWith("ready ", startLimitMs);
    ASSERT_TRUE(firstImport) << first.report();
    EXPECT_EQ(QDir::cleanPath(*firstImport), QDir(archive).filePath("Import"));

    Program other(office, "import-and-search:Nirgendwo");
    const std::optional<QString> otherImport = other.lineStartingWith("ready ", startLimitMs);
    ASSERT_TRUE(otherImport) << "the other library must open in its own program; exit code "
                             << other.exitCode(0) << "; " << other.report();
    EXPECT_EQ(QDir::cleanPath(*otherImport), QDir(office).filePath("Import"));
    EXPECT_TRUE(QFile::exists(QDir(office).filePath("tessora.sqlite")));

    // The first library again, spelt another way: the running program takes the start over.
    Program again(archive + "/", "import-and-search:Nirgendwo");
    EXPECT_EQ(again.exitCode(30000), 0) << again.report();
    EXPECT_FALSE(again.lines.contains("ready " + *firstImport)) << again.report();
    EXPECT_EQ(first.process.state(), QProcess::Running) << first.report();
    EXPECT_EQ(other.process.state(), QProcess::Running) << other.report();
}

// A start from a shell with a file while the running program imports: the file is handed over and
// imported once the run ends, not dropped.
TEST(SecondStartTest, AFileHandedOverWhileAnImportRunsIsImportedAfterIt) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    const QString archive = dir.file("Archiv");
    Program running(archive, "while-busy:Nachgereicht");
    const std::optional<QString> importFolder = running.lineStartingWith("ready ", startLimitMs);
    ASSERT_TRUE(importFolder) << running.report();

    // A file that grows now and then holds the import folder's run in its wait for the files to settle.
    QFile growing(QDir(*importFolder).filePath("Wachsend.txt"));
    ASSERT_TRUE(growing.open(QIODevice::WriteOnly));
    const auto grow = [&growing] {
        growing.write("Zeile um Zeile\n");
        growing.flush();
    };
    grow();
    const std::optional<QString> busy = running.lineStartingWith("busy ", startLimitMs);
    ASSERT_TRUE(busy) << running.report();
    EXPECT_EQ(*busy, "Importiere 1 Datei aus dem Importordner");

    const QString handed = dir.write("Quellen/Nachgereicht.txt", "nachgereicht aus der Shell");
    Program second(archive, "expect:Nirgendwo", {handed});
    const QDeadlineTimer deadline(30000);
    bool ended = false;
    while (!ended && !deadline.hasExpired()) {
        grow();
        ended = second.process.state() == QProcess::NotRunning || second.process.waitForFinished(1000);
    }
    ASSERT_TRUE(ended) << second.report();
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0) << second.report();
    growing.close();

    const std::optional<QString> found = running.lineStartingWith("found ", runLimitMs);
    ASSERT_TRUE(found) << running.report();
    EXPECT_EQ(*found, "Nachgereicht after Importiere 1 Datei aus dem Importordner|Importiere 1 Datei");
    EXPECT_EQ(running.exitCode(30000), 0) << running.report();
}

}  // namespace
}  // namespace tessora::test
