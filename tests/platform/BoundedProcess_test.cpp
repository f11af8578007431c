#include "platform/BoundedProcess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "platform/ScriptRunner.h"
#include "support/TempDir.h"

using namespace tessora;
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

// Whether the process runs (a zombie, which no one reaped yet, runs no longer).
bool running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) != "Z";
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
