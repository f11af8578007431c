#include "platform/BoundedProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <atomic>

namespace tessora::BoundedProcess {

namespace {

// How often a child's caller is asked whether it still wants the answer, and the end looked for.
constexpr qint64 stopCheckMilliseconds = 20;

std::atomic<bool>& ending() {
    static std::atomic<bool> flag = false;
    return flag;
}

// Reads the child's standard output into `outcome` until the answer is complete (with `answerEnd`),
// the child has ended (without it), or a limit is reached or the caller stops; kills the child then.
void collect(QProcess& process, Outcome& outcome, const AnswerEnd& answerEnd, qint64 maxOutputBytes,
             std::chrono::milliseconds time, const std::function<bool()>& stopWanted = {}) {
    const auto stop = [&process] {
        process.kill();
        process.waitForFinished(-1);
    };
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // What has arrived, not the whole bound at once, into room that grows by doubling, so that a
        // long answer (a page's image) is not copied over and over as it comes in.
        const qint64 arrived = std::min(maxOutputBytes - outcome.output.size(), process.bytesAvailable());
        if (outcome.output.size() + arrived > outcome.output.capacity())
            outcome.output.reserve(std::max(2 * outcome.output.capacity(), outcome.output.size() + arrived));
        outcome.output += process.read(arrived);
        if (answerEnd) {
            const qsizetype end = answerEnd(outcome.output);
            if (end >= 0) {
                outcome.output.truncate(end);
                outcome.succeeded = true;
                return;
            }
        }
        // A kept child's answer that fills the bound can no longer end within it.
        if (outcome.output.size() >= maxOutputBytes && (answerEnd || process.bytesAvailable() > 0)) {
            stop();
            outcome.cutOff = true;
            return;
        }
        if (process.state() == QProcess::NotRunning) {
            outcome.output +=
                process.read(std::min(maxOutputBytes - outcome.output.size(), process.bytesAvailable()));
            if (answerEnd) return;
            outcome.cutOff = process.bytesAvailable() > 0;
            outcome.succeeded =
                !outcome.cutOff && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
            return;
        }
        const qint64 left = time.count() - clock.elapsed();
        if (left <= 0) {
            stop();
            outcome.timedOut = true;
            return;
        }
        if (everyChildStopped() || (stopWanted && stopWanted())) {
            stop();
            outcome.stopped = true;
            return;
        }
        process.waitForReadyRead(int(std::min<qint64>(left, stopCheckMilliseconds)));
    }
}

}  // namespace

std::chrono::seconds cpuTimeFor(std::chrono::milliseconds time) {
    return std::chrono::ceil<std::chrono::seconds>(time) + std::chrono::seconds(1);
}

void limitChild(QProcess& process, qint64 addressSpaceBytes, std::chrono::seconds cpuTime,
                std::function<void()> alsoInChild, CPUTimeCount count) {
    process.setChildProcessModifier([parent = ::getpid(), bytes = rlim_t(addressSpaceBytes),
                                     seconds = rlim_t(std::max<qint64>(1, cpuTime.count())),
                                     perRequest = count == CPUTimeCount::perRequest,
                                     alsoInChild = std::move(alsoInChild)] {
        // Only calls that are safe between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the signal was asked for: then no signal comes.
        if (::getppid() != parent) ::_exit(127);
        // The program's requests to end are the program's: it ends its children itself.
        ::setpgid(0, 0);
        struct sigaction ignored {};
        ignored.sa_handler = SIG_IGN;
        for (const int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &ignored, nullptr);
        // Over its life the kernel kills the child at the hard limit. Per request the parent raises the
        // soft limit before each request (renewCPUTime), which it may do only below an open hard limit:
        // the child then ends by SIGXCPU, whose core file it is not given room for.
        const rlimit cpu{seconds, perRequest ? RLIM_INFINITY : seconds};
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (perRequest) {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
        }
        if (bytes > 0) {
            const rlimit memory{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        if (alsoInChild) alsoInChild();
    });
}

void renewCPUTime(const QProcess& process, std::chrono::seconds cpuTime) {
    const pid_t child = pid_t(process.processId());
    clockid_t clock{};
    timespec used{};
    if (child <= 0 || ::clock_getcpuclockid(child, &clock) != 0 || ::clock_gettime(clock, &used) != 0) return;
    const rlim_t seconds =
        rlim_t(used.tv_sec) + (used.tv_nsec > 0 ? 1 : 0) + rlim_t(std::max<qint64>(1, cpuTime.count()));
    const rlimit cpu{seconds, RLIM_INFINITY};
    ::prlimit(child, RLIMIT_CPU, &cpu, nullptr);
}

Outcome exchange(QProcess& process, const QByteArray& request, const AnswerEnd& answerEnd,
                 qint64 maxOutputBytes, std::chrono::milliseconds time,
                 const std::function<bool()>& stopWanted) {
    Outcome outcome;
    // Once the program ends a child is asked nothing more: it is stopped at once.
    if (!everyChildStopped()) process.write(request);
    collect(process, outcome, answerEnd, maxOutputBytes, time, stopWanted);
    return outcome;
}

Outcome run(const QString& program, const QStringList& arguments, const Limits& limits) {
    Outcome outcome;
    if (everyChildStopped()) {
        outcome.stopped = true;
        return outcome;
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    limitChild(process, limits.addressSpaceBytes, cpuTimeFor(limits.time));
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(int(limits.time.count()))) {
        process.kill();
        process.waitForFinished();
        outcome.failedToStart = true;
        return outcome;
    }
    collect(process, outcome, {}, limits.maxOutputBytes,
            std::max(std::chrono::milliseconds(0), limits.time - std::chrono::milliseconds(clock.elapsed())));
    return outcome;
}

void stopEveryChild() { ending() = true; }

bool everyChildStopped() { return ending(); }

void detail::startChildrenAgain() { ending() = false; }

}  // namespace tessora::BoundedProcess
