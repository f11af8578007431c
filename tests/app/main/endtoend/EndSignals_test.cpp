// The program ended by the system rather than by the user: a logout's SIGTERM, Strg+C's SIGINT in a
// terminal and the SIGHUP of a terminal that went away each end it as "Beenden" does, with the name
// typed into the inspector but not yet saved kept, and exit code 0. Each start finds what the one before
// it typed. Whatever the program is doing, the end does not wait for it: the page of an OCR, a backup,
// an export or a restore of a large library stop at once, each leaving its work to the next start, and
// a request to end that comes again while the program ends changes nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "ScenarioProgram.h"
#include "storage/Database.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"

namespace tessora::test {
namespace {

// How long an end may take here: far longer than it takes (well under a second), on a machine as busy as
// a test run's, and shorter than the work it must not wait for (a page of the OCR, a copy of gigabytes).
constexpr int endLimitMs = 8000;
// The size of the large file of the library: the file takes no room on the disk, its copies would.
constexpr qint64 largeFile = qint64(2) << 30;

// The entries of a folder, hidden ones included.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The stored files of the library's documents.
QStringList storedFiles(const QString& library) {
    QStringList found;
    QDirIterator files(library + "/Files", {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) found << files.next();
    return found;
}

// A copy of the folder in which each file of 64 MiB or more takes no room either.
void copyLight(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& entry :
         QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + entry.fileName();
        if (entry.isDir()) {
            copyLight(entry.filePath(), target);
        } else if (entry.size() >= (qint64(64) << 20)) {
            QFile file(target);
            if (file.open(QIODevice::WriteOnly)) file.resize(entry.size());
        } else {
            QFile::copy(entry.filePath(), target);
        }
    }
}

// A library made by a start of the program, whose one document's stored file is then made large.
QString largeLibrary(const TempDir& dir) {
    const QString library = dir.file("Bibliothek");
    const QString pdf =
        dir.write("Quelle/Stromrechnung.pdf",
                  textPagesPDF({letterPage({"Stromrechnung der Stadtwerke 2024", "Kundennummer 4711"})}));
    Program made(library, "expect:Stromrechnung", {pdf});
    if (!made.lineStartingWith("found ", startLimitMs) || made.exitCode(30000) != 0) return {};
    const QStringList stored = storedFiles(library);
    if (stored.size() != 1) return {};
    QFile file(stored.front());
    return file.resize(largeFile) ? library : QString();
}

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

// The OCR of a large scanned page, ended by SIGTERM (twice at once) while its page is drawn or recognised,
// and at the next start, where it takes the scan up again, by Strg+Q: each end comes at once, and the scan
// is not taken for one that failed.
TEST(EndToEndTest, TheEndDoesNotWaitForTheOCRsPage) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    const QString library = dir.file("Bibliothek");
    // A page of A3 and more, full of lines, scanned at 300 dpi: a minute and more for the recogniser.
    ScanPage page;
    page.size = QSizeF(900, 1300);
    page.fontPoints = 11;
    for (int i = 0; i < 70; ++i)
        page.lines
            << QString("Zeile %1 der Abrechnung mit Zaehlerstand Verbrauch und Abschlag im Monat").arg(i);
    const QByteArray scan = scannedPDF({page});

    {
        Program run(library, "ending:ocr");
        const std::optional<QString> importFolder = run.lineStartingWith("ready ", startLimitMs);
        ASSERT_TRUE(importFolder) << run.report();
        const QString written = dir.write("Scan.pdf", scan);
        ASSERT_TRUE(QFile::rename(written, *importFolder + "/Scan.pdf"));
        ASSERT_TRUE(run.lineStartingWith("busy ocr", runLimitMs)) << run.report();
        const pid_t pid = pid_t(run.process.processId());
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        ::kill(pid, SIGTERM);
        EXPECT_EQ(run.exitCode(endLimitMs), 0) << "SIGTERM ends the OCR's page\n" << run.report();
    }
    {
        Program again(library, "ending:ocr-keys");
        ASSERT_TRUE(again.lineStartingWith("busy ocr-keys", runLimitMs)) << again.report();
        EXPECT_EQ(again.exitCode(endLimitMs), 0) << "Strg+Q ends the OCR taken up again\n" << again.report();
    }
    Database database(library + "/tessora.sqlite", Database::ReadOnly{});
    const auto statuses =
        database.query("SELECT ocr_status, ocr_error FROM documents", {},
                       [](const SQLiteStatement& s) { return s.columnText(0) + " " + s.columnText(1); });
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_FALSE(statuses.front().startsWith("failed")) << statuses.front().toStdString();
}

// A backup, an export and a restore of a library with a large file, each ended by SIGTERM while it
// copies: the end comes at once, none of them leaves a finished folder (the restore does not switch to
// its copy), and the next start's sweep removes what each one had copied.
TEST(EndToEndTest, TheEndStopsABackupAnExportAndARestore) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    const QString library = largeLibrary(dir);
    ASSERT_FALSE(library.isEmpty());
    const QString backup = dir.file("Ablage/Sicherung");
    copyLight(library, backup);
    QFile::remove(backup + "/.tessora.lock");

    struct Case {
        const char* what;
        QString state;
        QString folder;  // where its folder would go
    };
    const Case cases[] = {
        {"a backup", "backup:" + dir.file("Sicherungen"), dir.file("Sicherungen")},
        {"an export", "export:" + dir.file("Exporte"), dir.file("Exporte")},
        {"a restore", "restore:" + backup + "|" + dir.file("Wiederhergestellt"),
         dir.file("Wiederhergestellt")},
    };
    for (const Case& c : cases) {
        QDir().mkpath(c.folder);
        {
            Program run(library, "ending:" + c.state);
            ASSERT_TRUE(run.lineStartingWith("busy ", runLimitMs)) << c.what << "\n" << run.report();
            ASSERT_EQ(::kill(pid_t(run.process.processId()), SIGTERM), 0);
            EXPECT_EQ(run.exitCode(endLimitMs), 0) << c.what << "\n" << run.report();
        }
        for (const QString& name : entriesOf(c.folder))
            EXPECT_TRUE(name.startsWith(".tessora-"))
                << c.what << " left a finished folder: " << name.toStdString();
        Program next(library, "expect:Stromrechnung");
        EXPECT_TRUE(next.lineStartingWith("found ", startLimitMs)) << c.what << "\n" << next.report();
        EXPECT_EQ(next.exitCode(30000), 0) << next.report();
        EXPECT_EQ(entriesOf(c.folder), QStringList()) << c.what << ": the start's sweep";
    }
    EXPECT_EQ(storedFiles(library).size(), 1);
    EXPECT_EQ(QFileInfo(storedFiles(library).value(0)).size(), largeFile);
}

// Requests to end that come again and again while the program ends its work (here a step of background
// work that takes three seconds to stop) change nothing: the program ends as the first one asked.
TEST(EndToEndTest, ARequestToEndThatComesAgainChangesNothing) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    Program run(dir.file("Bibliothek"), "ending:held");
    ASSERT_TRUE(run.lineStartingWith("busy held", startLimitMs)) << run.report();
    const pid_t pid = pid_t(run.process.processId());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(run.lineStartingWith("ending", endLimitMs)) << run.report();
    int sent = 0;
    while (!run.lineStartingWith("held work done", 200)) {
        if (run.process.state() == QProcess::NotRunning || ++sent > 100) break;
        ::kill(pid, SIGTERM);
    }
    EXPECT_GT(sent, 5);
    EXPECT_EQ(run.exitCode(endLimitMs), 0) << run.report();
}

}  // namespace
}  // namespace tessora::test
