#include "platform/BoundedProcess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ScriptRunner.h"
#include "support/ChildProcesses.h"
#include "support/ProgramEnding.h"
#include "support/TempDir.h"

using namespace tessora;
using tessora::test::running;
using tessora::test::TempDir;

namespace {

// Waits (at most `patience`, polling) until `done` holds.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds patience = std::chrono::seconds(60)) {
    const QDeadlineTimer deadline(patience);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace

// A child started through run() or kept for requests is killed as soon as its parent is, also by the
// SIGTERM of a logout, instead of running on under init.
TEST(BoundedProcess, AChildDoesNotOutliveItsParent) {
    for (const char* way : {"run", "kept"}) {
        SCOPED_TRACE(way);
        TempDir dir;
        const QString pidFile = dir.file("child.pid");
        QProcess parent;
        parent.start(QStringLiteral(TESSORA_BOUNDED_PARENT_PATH), {pidFile, QString::fromLatin1(way)});
        ASSERT_TRUE(parent.waitForStarted());
        qint64 child = 0;
        ASSERT_TRUE(eventually([&] {
            QFile file(pidFile);
            child = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
            return child > 0 && running(child);
        }));

        ::kill(pid_t(parent.processId()), SIGTERM);
        ASSERT_TRUE(parent.waitForFinished());
        EXPECT_TRUE(eventually([&] { return !running(child); }));
        if (running(child)) ::kill(pid_t(child), SIGKILL);
    }
}

// Every child gets a CPU time to match its time limit beside its address space: one that runs on while
// nothing watches it any longer still ends.
TEST(BoundedProcess, EveryChildHasACpuTimeBesideItsMemory) {
    const QString limitsScript = QStringLiteral("ulimit -t; ulimit -v");
    BoundedProcess::Limits limits;
    limits.time = std::chrono::milliseconds(2500);
    limits.addressSpaceBytes = 512ll * 1024 * 1024;
    const BoundedProcess::Outcome ran =
        BoundedProcess::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), limitsScript}, limits);
    EXPECT_TRUE(ran.succeeded);
    EXPECT_EQ(ran.output, "4\n524288\n");

    QProcess kept;
    BoundedProcess::limitChild(kept, 0, std::chrono::seconds(7));
    kept.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read x; ulimit -t; echo end")});
    ASSERT_TRUE(kept.waitForStarted());
    const BoundedProcess::Outcome answered = BoundedProcess::exchange(
        kept, "request\n", [](const QByteArray& output) { return output.endsWith("end\n") ? output.size() : -1; },
        1024, std::chrono::seconds(60));
    EXPECT_TRUE(answered.succeeded);
    EXPECT_EQ(answered.output, "7\nend\n");
    kept.waitForFinished();

    try {
        ScriptRunner::run(QStringLiteral("echo \"TESSORA-ERROR 1 $(ulimit -t)\" >&2; exit 1"), {},
                          std::chrono::seconds(30));
        ADD_FAILURE() << "the script ran without its error";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.message(), "31");
    }
}

// A kept child counted per request has its CPU time for each request however much it used before, and
// one that runs over it within a request still ends, long before the time on the clock would end it.
TEST(BoundedProcess, AKeptChildHasItsCPUTimeForEachRequest) {
    // Each answer takes `cost` seconds of CPU time.
    const QString script = QStringLiteral(
        "$| = 1; my $cost = shift;\n"
        "while (<STDIN>) {\n"
        "    my $start = (times)[0] + (times)[1];\n"
        "    1 while (times)[0] + (times)[1] - $start < $cost;\n"
        "    print \"end\\n\";\n"
        "}\n");
    const auto frame = [](const QByteArray& output) { return output.endsWith("end\n") ? output.size() : -1; };
    const std::chrono::seconds cpuTime(1);
    QProcess answering;
    BoundedProcess::limitChild(answering, 0, cpuTime, {}, BoundedProcess::CPUTimeCount::perRequest);
    answering.start(QStringLiteral("perl"), {QStringLiteral("-e"), script, QStringLiteral("0.3")});
    ASSERT_TRUE(answering.waitForStarted());
    for (int request = 0; request < 5; ++request) {
        BoundedProcess::renewCPUTime(answering, cpuTime);
        const BoundedProcess::Outcome answered =
            BoundedProcess::exchange(answering, "request\n", frame, 1024, std::chrono::seconds(60));
        EXPECT_TRUE(answered.succeeded) << request;
    }
    answering.kill();
    answering.waitForFinished();

    QProcess endless;
    BoundedProcess::limitChild(endless, 0, cpuTime, {}, BoundedProcess::CPUTimeCount::perRequest);
    endless.start(QStringLiteral("perl"), {QStringLiteral("-e"), script, QStringLiteral("3600")});
    ASSERT_TRUE(endless.waitForStarted());
    BoundedProcess::renewCPUTime(endless, cpuTime);
    const BoundedProcess::Outcome ended =
        BoundedProcess::exchange(endless, "request\n", frame, 1024, std::chrono::seconds(60));
    EXPECT_FALSE(ended.succeeded);
    EXPECT_FALSE(ended.timedOut);
    EXPECT_EQ(endless.exitStatus(), QProcess::CrashExit);
}

// A kept child's answer ends where the frame says, within its time and output; a child that does not
// answer is killed at its limits, one that ends first gives neither.
TEST(BoundedProcess, AKeptChildAnswersWithinItsLimitsOrIsKilled) {
    struct Case {
        const char* name;
        const char* script;
        qint64 maxBytes;
        bool succeeded, timedOut, cutOff;
        QByteArray output;
    };
    const Case cases[] = {
        {"answers", "read x; printf 'eins\\nend\\nzwei\\n'; sleep 600", 1024, true, false, false, "eins\nend\n"},
        {"silent", "read x; exec sleep 600", 1024, false, true, false, ""},
        {"chatty", "read x; yes", 4096, false, false, true, {}},
        {"ends", "read x; printf 'eins\\n'", 1024, false, false, false, "eins\n"},
    };
    const auto frame = [](const QByteArray& output) -> qsizetype {
        const qsizetype end = output.indexOf("end\n");
        return end < 0 ? -1 : end + 4;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess child;
        BoundedProcess::limitChild(child, 0, std::chrono::seconds(60));
        child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(c.script)});
        ASSERT_TRUE(child.waitForStarted());
        const BoundedProcess::Outcome outcome =
            BoundedProcess::exchange(child, "request\n", frame, c.maxBytes, std::chrono::seconds(c.timedOut ? 1 : 60));
        EXPECT_EQ(outcome.succeeded, c.succeeded);
        EXPECT_EQ(outcome.timedOut, c.timedOut);
        EXPECT_EQ(outcome.cutOff, c.cutOff);
        if (c.cutOff) {
            EXPECT_EQ(outcome.output.size(), c.maxBytes);
            EXPECT_TRUE(outcome.output.startsWith("y\ny\n"));
        } else {
            EXPECT_EQ(outcome.output, c.output);
        }
        child.kill();
        child.waitForFinished();
    }
}

// A signal meant for the program ends no child of it: neither what a terminal sends to the program's
// process group (Strg+C's SIGINT, the SIGHUP of a terminal gone) nor the SIGTERM that systemd, stopping
// a session, sends to each of its processes. The parent takes them as the program does, and the child's
// work comes to its end, whether it runs through run(), as a kept child or as a script.
TEST(BoundedProcess, ASignalMeantForTheProgramEndsNoChild) {
    struct Case {
        QString way;
        int signal;
        bool toTheGroup;  // else to the child alone
    };
    std::vector<Case> cases;
    const std::pair<int, bool> sendings[] = {{SIGINT, true}, {SIGHUP, true}, {SIGTERM, false}};
    for (const char* way : {"run", "kept", "script"})
        for (const auto& [number, toTheGroup] : sendings) cases.push_back({QString::fromLatin1(way), number, toTheGroup});
    TempDir dir;
    // All at once, each parent leading its process group as a terminal's job does.
    std::vector<std::unique_ptr<QProcess>> parents;
    for (size_t i = 0; i < cases.size(); ++i) {
        auto parent = std::make_unique<QProcess>();
        parent->setChildProcessModifier([] { ::setpgid(0, 0); });
        parent->start(QStringLiteral(TESSORA_BOUNDED_PARENT_PATH),
                      {dir.file(QString::number(i) + ".pid"), cases[i].way, QStringLiteral("finish")});
        parents.push_back(std::move(parent));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.way.toStdString() + " " + ::strsignal(c.signal) + (c.toTheGroup ? " to the group" : ""));
        qint64 child = 0;
        ASSERT_TRUE(eventually([&] {
            QFile file(dir.file(QString::number(i) + ".pid"));
            child = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
            return child > 0;
        }));
        ASSERT_EQ(::kill(c.toTheGroup ? -pid_t(parents[i]->processId()) : pid_t(child), c.signal), 0);
    }
    for (size_t i = 0; i < cases.size(); ++i) dir.write(QString::number(i) + ".pid.go", {});
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].way.toStdString() + " " + ::strsignal(cases[i].signal));
        ASSERT_TRUE(parents[i]->waitForFinished(60000));
        EXPECT_EQ(parents[i]->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(parents[i]->exitCode(), 0) << "the child's work came to its end";
    }
}

// The program's end stops every child at once, whether it runs through run(), as a kept child waiting
// for its answer or as a script, with everything it started, and from then on none is started.
TEST(BoundedProcess, TheProgramsEndStopsEveryChildAtOnce) {
    TempDir dir;
    const std::chrono::hours aLongTime(1);
    const QString work = QStringLiteral("echo $$ > \"$0\"; exec sleep 600");
    struct Case {
        const char* way;
        std::function<bool(const QString& pidFile)> stopped;  // runs the child; whether it ended as stopped
    };
    const Case cases[] = {
        {"run",
         [&](const QString& pidFile) {
             BoundedProcess::Limits limits;
             limits.time = aLongTime;
             return BoundedProcess::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), work, pidFile}, limits)
                 .stopped;
         }},
        {"kept",
         [&](const QString& pidFile) {
             QProcess process;
             BoundedProcess::limitChild(process, 0, BoundedProcess::cpuTimeFor(aLongTime));
             process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "read x; " + work, pidFile});
             return process.waitForStarted() &&
                    BoundedProcess::exchange(process, "request\n", [](const QByteArray&) { return qsizetype(-1); },
                                             1024, aLongTime)
                        .stopped;
         }},
        {"script",
         [&](const QString& pidFile) {
             try {
                 ScriptRunner::run("echo $$ > \"__PID_FILE__\"; sleep 600 & echo $! >> \"__PID_FILE__\"; wait",
                                   {{QStringLiteral("__PID_FILE__"), QStringLiteral("TESSORA_PID_FILE"), pidFile}},
                                   aLongTime);
                 return false;
             } catch (const ScriptError& error) {
                 return error.code() == ScriptRunner::stoppedCode;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        const QString pidFile = dir.file(QString::fromLatin1(c.way) + ".pid");
        std::optional<test::ProgramEnding> ending;
        std::vector<qint64> children;
        QThread* end = QThread::create([&] {
            // Once the child runs, and (for the script) the one it started.
            eventually([&] {
                QFile file(pidFile);
                children.clear();
                if (file.open(QIODevice::ReadOnly))
                    for (const QByteArray& line : file.readAll().split('\n'))
                        if (line.toLongLong() > 0) children.push_back(line.toLongLong());
                return children.size() == (QByteArrayView(c.way) == "script" ? 2u : 1u);
            });
            ending.emplace();
        });
        end->start();
        EXPECT_TRUE(c.stopped(pidFile));
        end->wait();
        delete end;
        for (const qint64 child : children) {
            EXPECT_TRUE(eventually([&] { return !running(child); })) << child;
            if (running(child)) ::kill(pid_t(child), SIGKILL);
        }

        // None starts while the program ends.
        const QString notStarted = dir.file(QString::fromLatin1(c.way) + "-danach.pid");
        EXPECT_TRUE(c.stopped(notStarted));
        EXPECT_FALSE(QFile::exists(notStarted));
    }
}
