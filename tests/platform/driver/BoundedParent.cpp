// A parent for the bounded children's test: starts a child that writes its process id into the file
// named by the first argument and then sleeps, and waits for it until it is killed itself. "run" starts
// it through BoundedProcess::run, "kept" as a kept child that is sent a request it never answers.
//
// With a third argument "finish" the child waits until a file named as the first one with ".go" after
// it exists and then ends its work, and the parent takes SIGTERM, SIGINT and SIGHUP as the program does
// (it goes on and ends from its own loop): it ends with status 0 when the child's work came to its end,
// 1 otherwise; "script" then runs the child as the migration's script runner does.
#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include "platform/BoundedProcess.h"
#include "platform/ScriptRunner.h"

using namespace tessora;

namespace {

void noted(int) {}

int finish(const QString& pidFile, const QString& way) {
    struct sigaction action {};
    action.sa_handler = noted;
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
    const QString work =
        QStringLiteral("echo $$ > \"$0\"; while [ ! -e \"$0.go\" ]; do sleep 0.05; done; echo done");
    const std::chrono::minutes patience(1);
    if (way == u"run") {
        BoundedProcess::Limits limits;
        limits.time = patience;
        const BoundedProcess::Outcome ran =
            BoundedProcess::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), work, pidFile}, limits);
        return ran.succeeded && ran.output == "done\n" ? 0 : 1;
    }
    if (way == u"kept") {
        QProcess process;
        BoundedProcess::limitChild(process, 0, BoundedProcess::cpuTimeFor(patience));
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "read x; " + work, pidFile});
        if (!process.waitForStarted()) return 1;
        const BoundedProcess::Outcome answered = BoundedProcess::exchange(
            process, "request\n",
            [](const QByteArray& output) { return output.endsWith("done\n") ? output.size() : qsizetype(-1); },
            1024, patience);
        return answered.succeeded ? 0 : 1;
    }
    try {
        ScriptRunner::run("echo $$ > \"__PID_FILE__\"; while [ ! -e \"__PID_FILE__.go\" ]; do sleep 0.05; done",
                          {{QStringLiteral("__PID_FILE__"), QStringLiteral("TESSORA_PID_FILE"), pidFile}},
                          patience);
        return 0;
    } catch (const ScriptError&) {
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 4 && arguments[3] == u"finish") return finish(arguments[1], arguments[2]);
    if (arguments.size() != 3) return 2;
    const QStringList child = {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 600"),
                               arguments[1]};
    const std::chrono::hours aLongTime(1);
    if (arguments[2] == u"run") {
        BoundedProcess::Limits limits;
        limits.time = aLongTime;
        BoundedProcess::run(QStringLiteral("/bin/sh"), child, limits);
        return 0;
    }
    QProcess process;
    BoundedProcess::limitChild(process, 0, BoundedProcess::cpuTimeFor(aLongTime));
    process.start(QStringLiteral("/bin/sh"), child);
    if (!process.waitForStarted()) return 1;
    BoundedProcess::exchange(process, "request\n", [](const QByteArray&) { return qsizetype(-1); }, 1024, aLongTime);
    return 0;
}
