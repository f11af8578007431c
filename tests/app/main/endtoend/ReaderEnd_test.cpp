// The program ended while its PDF reader reads a file it imports: by a terminal, which sends Strg+C's
// SIGINT or a closed terminal's SIGHUP to the program's whole process group, and by systemd stopping the
// session, which sends SIGTERM to each of its processes, the reader too. Each ends the program as
// "Beenden" does, at once and with no reader left, and none takes the cut-off read for a verdict on the
// file: nothing is written into the reader's record, and the next start reads the file's text.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include "ScenarioProgram.h"
#include "support/ChildProcesses.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"

namespace tessora::test {
namespace {

// How long the end may take: far less than the reader's time limit of 60 s, which the end waited for.
constexpr int endLimitMs = 3000;

// The lines of the reader's record of files beyond its limits (PDFVerdicts.h), in the home the program
// shares with the test.
QByteArray verdicts() {
    QFile record(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                 "/tessora/pdfs-beyond-limits");
    return record.open(QIODevice::ReadOnly) ? record.readAll().trimmed() : QByteArray();
}

// Puts the PDF into the import folder whole, as a scanner finishing its file does, once the program is
// ready, and waits until the program's reader reads the stored copy; the readers of the program then.
std::vector<qint64> readersOnceReading(Program& run, const TempDir& dir, const QString& library,
                                       const QString& name, const QByteArray& pdf) {
    const std::optional<QString> importFolder = run.lineStartingWith("ready ", startLimitMs);
    if (!importFolder) return {};
    const QString written = dir.write(name + ".pdf", pdf);
    if (!QFile::rename(written, *importFolder + "/" + name + ".pdf")) return {};
    const QString stored = QFileInfo(library).canonicalFilePath() + "/Files";
    const QDeadlineTimer deadline(runLimitMs);
    while (!deadline.hasExpired() && run.process.state() == QProcess::Running) {
        if (!runningReaders(run.process.processId(), stored).empty()) return runningReaders(run.process.processId());
        QThread::msleep(20);
    }
    return {};
}

TEST(EndToEndTest, AnEndDuringAReadJudgesNoFile) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;

    // A terminal's signals during a read that takes the reader a few seconds.
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        const QString word = signal == SIGINT ? "Zaehlerstand" : "Abschlag";
        const QString library = dir.file(QStringLiteral("Bibliothek-%1").arg(signal));
        {
            Program run(library, "while-busy:Verschachtelt", {}, true);
            const std::vector<qint64> readers =
                readersOnceReading(run, dir, library, "Verschachtelt", nestedFormsPDF(14, 3, word.toUtf8()));
            ASSERT_FALSE(readers.empty()) << run.report();
            ASSERT_EQ(::kill(-pid_t(run.process.processId()), signal), 0);
            EXPECT_EQ(run.exitCode(endLimitMs), 0) << run.report();
            for (const qint64 reader : readers) EXPECT_FALSE(running(reader)) << reader;
        }
        EXPECT_EQ(verdicts(), "");

        Program again(library, "import-and-search:" + word);
        const std::optional<QString> found = again.lineStartingWith("found ", runLimitMs);
        EXPECT_EQ(found, "Verschachtelt") << again.report();
        EXPECT_EQ(again.exitCode(30000), 0) << again.report();
        EXPECT_EQ(verdicts(), "");
    }

    // systemd stopping the session, during a read the reader would not end before its time limit.
    const QString library = dir.file("Bibliothek-systemd");
    Program run(library, "while-busy:Formular", {}, true);
    const std::vector<qint64> readers = readersOnceReading(run, dir, library, "Formular", duplicateKidsPDF());
    ASSERT_FALSE(readers.empty()) << run.report();
    ASSERT_EQ(::kill(pid_t(run.process.processId()), SIGTERM), 0);
    for (const qint64 reader : readers) ::kill(pid_t(reader), SIGTERM);
    EXPECT_EQ(run.exitCode(endLimitMs), 0) << run.report();
    for (const qint64 reader : readers) EXPECT_FALSE(running(reader)) << reader;
    EXPECT_EQ(verdicts(), "");
}

}  // namespace
}  // namespace tessora::test
