#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class QProcess;

// Helper programs (the PDF reader, catdoc, the migration's script) run as bounded children: each gets
// limits on its time, its output, its memory and its CPU time, and dies with the thread that started it,
// also when the program is killed (a logout's SIGTERM, a crash), so that no helper goes on without a
// parent. A signal meant for the program never ends a child: the program decides how its helpers end
// (at its end it stops them all, stopEveryChild), so that a child's death always says something of its
// work.
namespace tessora::BoundedProcess {

// How long a program may run, how much it may print and how much memory it may take.
struct Limits {
    std::chrono::milliseconds time{30'000};
    // Bytes of standard output kept at most; the program is killed once it has printed more.
    qint64 maxOutputBytes = 16'000'000;
    // The program's address space (RLIMIT_AS) in bytes; 0 leaves it as it is.
    qint64 addressSpaceBytes = 0;
};

struct Outcome {
    // Standard output as far as it was read (also from a program that was killed).
    QByteArray output;
    // It could not be started.
    bool failedToStart = false;
    // It ran out of time and was killed.
    bool timedOut = false;
    // It printed more than `maxOutputBytes` and was killed; `output` holds the first ones.
    bool cutOff = false;
    // It ended by itself with exit status 0; for a kept child (`exchange`): it answered in full.
    bool succeeded = false;
    // Killed because its caller no longer wanted the answer (`exchange`), or never started or killed
    // because the program ends (stopEveryChild): it says nothing of the child's work.
    bool stopped = false;
};

// The CPU time a child with the time limit `time` may use: the time rounded up to whole seconds and
// one more, so that it never ends a child that the time limit would not end, and still stops one that
// no parent watches any longer.
std::chrono::seconds cpuTimeFor(std::chrono::milliseconds time);

// How a child's CPU time is held to its bound: over its whole life, as for a child that does one thing
// and ends; or per request, as for a kept child (exchange): before each request renewCPUTime gives it
// what it has used so far and the bound once more, so that a child that served many requests has as
// much for the next one as a fresh child.
enum class CPUTimeCount { overLife, perRequest };

// Sets the child up as it is started: it is killed when the thread that starts it ends
// (PR_SET_PDEATHSIG, set race-free: a child whose parent is already gone ends at once); it leads a
// process group of its own, so that what a terminal sends to the program's group (Strg+C's SIGINT, the
// SIGHUP of a terminal gone) does not reach it, and ignores SIGTERM, SIGINT and SIGHUP, so that neither
// do those sent to every process of a session (systemd stopping it); its CPU time
// (RLIMIT_CPU) is at most `cpuTime`, counted as `count` says (a child counted per request that runs over
// it ends by SIGXCPU, without a core file), and, unless `addressSpaceBytes` is 0, its address space
// (RLIMIT_AS) at most that. Replaces the process's child modifier; `alsoInChild` runs in the child after
// these.
void limitChild(QProcess& process, qint64 addressSpaceBytes, std::chrono::seconds cpuTime,
                std::function<void()> alsoInChild = {}, CPUTimeCount count = CPUTimeCount::overLife);

// Gives a running child counted per request (CPUTimeCount::perRequest) the CPU time it has used so far,
// rounded up to whole seconds, and `cpuTime` more: called while it waits for its next request, it has
// `cpuTime` for that request however long it ran before. Nothing changes where the system refuses.
void renewCPUTime(const QProcess& process, std::chrono::seconds cpuTime);

// Where a framed answer ends in the output read so far (the bytes after it are not part of it);
// -1 while it is incomplete.
using AnswerEnd = std::function<qsizetype(const QByteArray& output)>;

// Writes `request` to a started child that stays (reading requests from its standard input) and reads
// its framed answer within `time`: complete (`succeeded`, the output cut to the answer), or the child is
// killed when it ran out of time (`timedOut`) or printed `maxOutputBytes` without ending its answer
// (`cutOff`); a child that ended before its answer was complete gives neither. While it waits it asks
// `stopWanted` (when given) every few milliseconds, and kills the child once it says yes, or once the
// program ends (stopEveryChild): `stopped`. Blocks the calling thread, which must be the process's thread.
Outcome exchange(QProcess& process, const QByteArray& request, const AnswerEnd& answerEnd,
                 qint64 maxOutputBytes, std::chrono::milliseconds time,
                 const std::function<bool()>& stopWanted = {});

// Runs `program` with `arguments` (no shell), standard input and error on the null device, set up by
// `limitChild` (CPU time `cpuTimeFor(limits.time)`), and collects its standard output while it runs.
// Once the program ends (stopEveryChild) the child is killed, or not started: `stopped`.
// Blocks the calling thread for the whole run.
Outcome run(const QString& program, const QStringList& arguments, const Limits& limits);

// The program ends: every child that `run` or `exchange` waits for is killed within a few milliseconds
// and ends as `stopped`, and none is started or asked from here on, for the rest of the process, so
// that the end waits for no helper's work (and nothing takes their death for a verdict on their work).
// Any thread; returns at once.
void stopEveryChild();
// Whether stopEveryChild() was called. Any thread.
bool everyChildStopped();

namespace detail {
// Lets children run again after stopEveryChild(), as in a new run of the program. For tests.
void startChildrenAgain();
}  // namespace detail

}  // namespace tessora::BoundedProcess
