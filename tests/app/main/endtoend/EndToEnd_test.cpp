// Runs the program as a user starts it, on an X server of its own, and drives it through its scripted
// scenarios (the hidden option --test-scenario): a new library, a PDF dropped into its import folder by
// this test, a search for one of its words, Strg+Q, and a second start that finds the library again.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"

namespace tessora::test {
namespace {

constexpr int startLimitMs = 60000;
constexpr int runLimitMs = 150000;

// A start of the program on the library folder with a scenario; stdout is read line by line.
struct Program {
    QProcess process;
    QStringList lines;
    QString errors;

    Program(const QString& library, const QString& scenario) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TESSORA_LIBRARY_DIR", library);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        process.setProcessEnvironment(environment);
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { errors += QString::fromUtf8(process.readAllStandardError()); });
        process.start(TESSORA_PROGRAM, {"--test-scenario=" + scenario});
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The next line that starts with `prefix`, without it; absent when none came within the limit.
    std::optional<QString> lineStartingWith(const QString& prefix, int limitMs) {
        const QDeadlineTimer deadline(limitMs);
        while (true) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                lines << line;
                if (line.startsWith(prefix)) return line.mid(prefix.size());
            }
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return std::nullopt;
            process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        }
    }
    // The exit code once the program ended by itself; -1 when it did not within the limit.
    int exitCode(int limitMs) {
        if (!process.waitForFinished(limitMs)) return -1;
        process.waitForReadyRead(0);
        while (process.canReadLine()) lines << QString::fromUtf8(process.readLine()).trimmed();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    std::string report() const {
        return ("output:\n" + lines.join('\n') + "\nerrors:\n" + errors).toStdString();
    }
};

TEST(EndToEndTest, ImportSearchQuitAndOpenAgain) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    const QString library = dir.file("Bibliothek");
    TextPage page;
    page.mediaBox = QRectF(0, 0, 595, 842);
    page.start = QPointF(60, 760);
    page.lines = QStringList{"Stromrechnung der Stadtwerke fuer das Jahr 2024", "Kundennummer 4711",
                             "Jahresverbrauch 2300 Kilowattstunden", "Abschlag monatlich 62 Euro"};
    const QByteArray pdf = textPagesPDF({page});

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

}  // namespace
}  // namespace tessora::test
