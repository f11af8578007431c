// A parent for the bounded children's test: starts a child that writes its process id into the file
// named by the first argument and then sleeps, and waits for it until it is killed itself. "run" starts
// it through BoundedProcess::run, "kept" as a kept child that is sent a request it never answers.
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include "platform/BoundedProcess.h"

using namespace tessora;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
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
