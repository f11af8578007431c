#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tessora::bench {

// One manual page of the running system, read at run time (never committed).
struct ManPage {
    QString path;     // the page's source file
    QString name;     // e.g. "ls"
    QString section;  // e.g. "1"
    QString package;  // the Debian package that ships it, or "" when unknown
    QString text;     // the page's text with the roff requests stripped
};

// Up to `limit` manual pages under /usr/share/man (language "" for English, "de" for German),
// in a stable order.
std::vector<ManPage> manPages(size_t limit, const QString& language = {});

// Plain-text and HTML documentation files under /usr/share/doc, up to `limit`.
QStringList docFiles(size_t limit);

// The system's load averages over 1, 5 and 15 minutes as /proc/loadavg gives them ("0.52 0.61 0.70").
QString loadAverage();
// Prints "<name>: load average at <when>: …": every benchmark does so at its start and its end, so that
// a figure taken on a busy machine shows as such.
void printLoad(const char* name, const char* when);

// Seconds on a monotonic clock.
double now();
// Processor time used by all threads of this process so far (user and system), in seconds.
double cpuSeconds();
// Processor time of this process and of its children so far: those that ended and were waited for
// (with their own waited-for children), and those still running (read from /proc).
double cpuSecondsWithChildren();
// A child process of this one that is still running, as /proc tells it.
struct ChildProcess {
    qint64 pid = 0;
    QString command;  // its name as the system keeps it (at most 15 characters)
    double cpuSeconds = 0;
    double peakMemoryMiB = 0;  // VmHWM
};
std::vector<ChildProcess> childProcesses();
// Starts this process's peak resident set size (VmHWM, statusMemoryMiB) anew from its present size.
void resetPeakMemory();
// Peak resident set size of this process in MiB.
double peakMemoryMiB();
// Resident set size of this process now, in MiB.
double residentMemoryMiB();
// A memory line of /proc/self/status in MiB ("VmRSS" now, "VmHWM" its peak); 0 when it cannot be read.
double statusMemoryMiB(const char* field);
// The p-th percentile (0..100) of a list of values (copied and sorted).
double percentile(std::vector<double> values, double p);

// The cores this process may run on (its affinity, as taskset sets it).
int coresAllowed();

// A fixed CPU load beside a benchmark while the object lives: `perCore` processes for each core this
// process may run on, each spinning without end on those cores (they inherit the affinity), as other
// programs on a busy desktop take their turns. They end with the object, and with this process.
class CPULoad {
public:
    explicit CPULoad(int perCore);
    ~CPULoad();
    CPULoad(const CPULoad&) = delete;
    CPULoad& operator=(const CPULoad&) = delete;

    int processes() const { return int(children_.size()); }

private:
    std::vector<int> children_;
};

}  // namespace tessora::bench
