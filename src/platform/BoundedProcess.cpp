#include "platform/BoundedProcess.h"

#include <sys/resource.h>

#include <QElapsedTimer>
#include <QProcess>

namespace tessora::BoundedProcess {

void limitAddressSpace(QProcess& process, qint64 bytes) {
    process.setChildProcessModifier([bytes = rlim_t(bytes)] {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
    });
}

Outcome run(const QString& program, const QStringList& arguments, const Limits& limits) {
    Outcome outcome;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (limits.addressSpaceBytes > 0) limitAddressSpace(process, limits.addressSpaceBytes);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(int(limits.time.count()))) {
        process.kill();
        process.waitForFinished();
        outcome.failedToStart = true;
        return outcome;
    }
    const auto stop = [&process] {
        process.kill();
        process.waitForFinished(-1);
    };
    while (true) {
        outcome.output += process.read(limits.maxOutputBytes - outcome.output.size());
        if (outcome.output.size() >= limits.maxOutputBytes && process.bytesAvailable() > 0) {
            stop();
            outcome.cutOff = true;
            return outcome;
        }
        if (process.state() == QProcess::NotRunning) {
            outcome.output += process.read(limits.maxOutputBytes - outcome.output.size());
            outcome.cutOff = process.bytesAvailable() > 0;
            outcome.succeeded =
                !outcome.cutOff && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
            return outcome;
        }
        const qint64 left = limits.time.count() - clock.elapsed();
        if (left <= 0) {
            stop();
            outcome.timedOut = true;
            return outcome;
        }
        process.waitForReadyRead(int(left));
    }
}

}  // namespace tessora::BoundedProcess
