#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

class QProcess;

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
    // It ended by itself with exit status 0.
    bool succeeded = false;
};

// Gives the process, when it is started, an address space (RLIMIT_AS) of at most `bytes`.
void limitAddressSpace(QProcess& process, qint64 bytes);

// Runs `program` with `arguments` (no shell), standard input and error on the null device, and
// collects its standard output while it runs. Blocks the calling thread for the whole run.
Outcome run(const QString& program, const QStringList& arguments, const Limits& limits);

}  // namespace tessora::BoundedProcess
