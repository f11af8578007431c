// The start of the program on a library of 100,000 documents (500 groups, 1,000 tags): from the start
// of the process to the first drawing of the library window's document list, and to the first drawing
// of the main window at all (the notice of the opening, which runs off the GUI thread), offscreen,
// measured from outside the program: the scenario program, which is the program with a scripted
// scenario beside it, reports each drawing through its scenario "first-paint" and then ends. One start after
// the library was made warms the system's caches; the figures are the starts after it.
//
// The floor is the one piece of work that every opening must do and that grows with the library: the
// full-text index rebuilt in one transaction, through the sqlite3 C API on the same file with the
// library's connection settings and the page cache its opening gives the rebuild (64 MiB); its commit copies
// the log into the file, as SQLite does by default. The ratio of the start to the drawn list over that floor
// is what the program adds on top of it (process start, lock, schema upgrade, integrity check, lists,
// window). The program copies the rebuild's log into the file only after the start, on a connection of its
// own: the same rebuild with that copy left out is printed beside, with its ratio. Beside it too the bare
// opening of the library in this process (Library's constructor) and the integrity check alone, without
// ratios: they are parts of the start, not the same work. Each round runs every side once, in the same order,
// each after the disk has written out what the side before left to write.
//
// bench_startup [folder [program]]: the library is kept in the folder and used again by later runs (made
// there when it is missing); a second scenario program, e.g. the build before a change, starts in every
// round right after this build's, and its median is printed with its ratio to the same floor.
//
// The round runs twice: quiet, then with busy processes beside it on the same cores (two per core), as
// other programs on a busy desktop take their turns; each round prints its figures and its ratios.
//
// Last, one more start stays until the classifier's rebuild after the opening has ended and three quiet
// seconds more, and reports its resident memory: the idle memory of one start with the library open.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "storage/Library.h"
#include "support/BenchLibrary.h"
#include "support/BenchSupport.h"

using namespace tessora;

namespace {

constexpr int runs = 5;
constexpr int loadedRuns = 3;
// The busy processes beside each core the benchmark may use in its loaded round.
constexpr int loadPerCore = 2;
constexpr int limitMs = 120000;

// Milliseconds of CPU (user and system) of `who`: RUSAGE_THREAD, or RUSAGE_CHILDREN for the programs
// started and ended so far.
double cpuMs(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Writes out what the side before left to be written, so that its writing does not slow the next side.
void settleDisk() { ::sync(); }

// The first line of the scenario program that begins with `start`, and the milliseconds from the start
// of the process to it (negative when it did not come).
struct Said {
    double ms = -1;
    QByteArray line;
};
Said firstLine(const QString& library, const QString& home, const QString& scenario, const QByteArray& start,
               const QString& executable = QStringLiteral(TESSORA_PROGRAM)) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSORA_LIBRARY_DIR", library);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_RUNTIME_DIR", home + "/.runtime");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    settleDisk();
    QElapsedTimer clock;
    clock.start();
    program.start(executable, {"--test-scenario=" + scenario});
    Said said;
    while (said.ms < 0 && clock.elapsed() < limitMs && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(100);
        while (said.ms < 0 && program.canReadLine()) {
            const QByteArray line = program.readLine().trimmed();
            if (!line.startsWith(start)) continue;
            said = {double(clock.nsecsElapsed()) / 1e6, line};
        }
    }
    if (!program.waitForFinished(limitMs)) program.kill();
    program.waitForFinished();
    return said;
}

// Milliseconds from the start of the process to its line "painted"; a negative value when it did not come.
double startToFirstPaint(const QString& library, const QString& home,
                         const QString& scenario = "first-paint",
                         const QString& executable = QStringLiteral(TESSORA_PROGRAM)) {
    return firstLine(library, home, scenario, "painted", executable).ms;
}

// Seconds of one SQL script on its own connection to the file, with the library's connection settings
// and the opening's page cache; `copyLog` false leaves the log in place at the commits, as the opening does.
double timedScript(const QString& database, const char* script, bool copyLog = true, double* cpu = nullptr) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(database).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_exec(db,
                 "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                 "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -65536;",
                 nullptr, nullptr, nullptr);
    if (!copyLog) sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0;", nullptr, nullptr, nullptr);
    settleDisk();
    const double start = bench::now();
    const double cpuStart = cpuMs(RUSAGE_THREAD);
    const int result = sqlite3_exec(db, script, nullptr, nullptr, nullptr);
    const double seconds = bench::now() - start;
    if (cpu) *cpu = cpuMs(RUSAGE_THREAD) - cpuStart;
    sqlite3_close(db);
    return result == SQLITE_OK ? seconds : -1;
}

// The figures of one round of starts, each side's in milliseconds.
struct Figures {
    std::vector<double> times;
    std::vector<double> others;
    std::vector<double> windows;
    std::vector<double> openings;
    std::vector<double> rebuilds;
    std::vector<double> rebuildsLeavingLog;
    std::vector<double> checks;
    std::vector<double> cpuTimes;
    std::vector<double> rebuildCPUs;
};

// `count` rounds of every side, in the same order each time; false (said on standard error) when a side
// did not give its figure.
bool measureRound(int count, const QString& root, const QString& home, const QString& database,
                  const QString& other, Figures& f) {
    for (int i = 0; i < count; ++i) {
        const double cpuBefore = cpuMs(RUSAGE_CHILDREN);
        const double ms = startToFirstPaint(root, home);
        f.cpuTimes.push_back(cpuMs(RUSAGE_CHILDREN) - cpuBefore);
        if (ms < 0) {
            std::fprintf(stderr, "run %d: the program did not draw its library window\n", i + 1);
            return false;
        }
        f.times.push_back(ms);
        if (!other.isEmpty()) {
            const double theirs = startToFirstPaint(root, home, "first-paint", other);
            if (theirs < 0) {
                std::fprintf(stderr, "run %d: the other program did not draw its library window\n", i + 1);
                return false;
            }
            f.others.push_back(theirs);
        }
        const double window = startToFirstPaint(root, home, "first-paint:window");
        if (window < 0) {
            std::fprintf(stderr, "run %d: the program did not draw its window\n", i + 1);
            return false;
        }
        f.windows.push_back(window);
        settleDisk();
        const double start = bench::now();
        Library(root).close();
        f.openings.push_back((bench::now() - start) * 1000);
        double rebuildCPU = 0;
        const double rebuild = timedScript(
            database, "BEGIN IMMEDIATE; INSERT INTO documents_fts(documents_fts) VALUES('rebuild'); COMMIT;",
            true, &rebuildCPU);
        f.rebuildCPUs.push_back(rebuildCPU);
        const double leavingLog = timedScript(
            database, "BEGIN IMMEDIATE; INSERT INTO documents_fts(documents_fts) VALUES('rebuild'); COMMIT;",
            false);
        const double check = timedScript(database, "PRAGMA quick_check;");
        if (rebuild < 0 || leavingLog < 0 || check < 0) {
            std::fprintf(stderr, "run %d: the floor's statements failed\n", i + 1);
            return false;
        }
        f.rebuilds.push_back(rebuild * 1000);
        f.rebuildsLeavingLog.push_back(leavingLog * 1000);
        f.checks.push_back(check * 1000);
    }
    return true;
}

void printFigures(const char* condition, const Figures& f, const QString& other) {
    const auto median = [](const std::vector<double>& values) { return bench::percentile(values, 50); };
    std::printf("%s: process start to the first drawn library window, 100,000 documents (%zu starts):\n",
                condition, f.times.size());
    std::printf("  median %8.1f ms   fastest %8.1f ms   slowest %8.1f ms\n", median(f.times),
                bench::percentile(f.times, 0), bench::percentile(f.times, 100));
    std::printf(
        "  floor, the bare full-text rebuild in one transaction: median %8.1f ms   ratio %.2f (aim 1.10)\n",
        median(f.rebuilds), median(f.times) / median(f.rebuilds));
    // The program's CPU counts its whole run, which ends right after the drawing; it may pass its wall
    // time, as the opening works on more than one thread.
    std::printf("  CPU time (user and system): the program median %8.1f ms, the floor median %8.1f ms   "
                "ratio %.2f\n",
                median(f.cpuTimes), median(f.rebuildCPUs), median(f.cpuTimes) / median(f.rebuildCPUs));
    std::printf("  the same rebuild leaving the log for later, as the opening does: median %8.1f ms   ratio %.2f\n",
                median(f.rebuildsLeavingLog), median(f.times) / median(f.rebuildsLeavingLog));
    std::printf(
        "  beside it: the library's opening in this process median %8.1f ms, "
        "PRAGMA quick_check alone median %8.1f ms\n",
        median(f.openings), median(f.checks));
    if (!f.others.empty())
        std::printf("  the other program %s: median %8.1f ms   ratio to the floor %.2f\n", qPrintable(other),
                    median(f.others), median(f.others) / median(f.rebuilds));
    std::printf("%s: process start to the first drawn main window (the library still opening):\n", condition);
    std::printf("  median %8.1f ms   fastest %8.1f ms   slowest %8.1f ms   (aim: under 1500 ms)\n",
                median(f.windows), bench::percentile(f.windows, 0), bench::percentile(f.windows, 100));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::printLoad("startup", "start");
    // A folder named on the command line keeps the library for later runs, which use it again. A
    // scenario program named after it (another build, say the one before a change) starts in every
    // round right after this build's, on the same library.
    QTemporaryDir dir;
    const QString other = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString kept = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : QString();
    const QString root = kept.isEmpty() ? dir.path() + "/Bibliothek" : kept + "/Bibliothek";
    const QString home = (kept.isEmpty() ? dir.path() : kept) + "/home";
    if (kept.isEmpty() || !QFileInfo::exists(root + "/tessora.sqlite")) {
        const bench::GeneratedLibrary generated = bench::generateLibrary(
            root, {.documents = 100000, .groups = 500, .tags = 1000, .storedFiles = true});
        if (!generated.library) return 1;
        generated.library->close();
    }
    for (const char* folder : {"/.config", "/.local/share", "/.runtime"}) QDir().mkpath(home + folder);
    QFile::setPermissions(home + "/.runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    if (startToFirstPaint(root, home) < 0) {
        std::fprintf(stderr, "the program did not draw its library window\n");
        return 1;
    }
    const QString database = root + "/tessora.sqlite";
    Figures quiet;
    if (!measureRound(runs, root, home, database, other, quiet)) return 1;
    printFigures("quiet", quiet, other);
    Figures loaded;
    int busy = 0;
    bool loadedMeasured = false;
    {
        const bench::CPULoad load(loadPerCore);
        busy = load.processes();
        loadedMeasured = measureRound(loadedRuns, root, home, database, other, loaded);
    }
    const QByteArray condition = QByteArray("loaded (") + QByteArray::number(busy) + " busy processes on " +
                                 QByteArray::number(bench::coresAllowed()) + " cores)";
    // A start that outlasts the scenario's limit under the load leaves the round without figures; the
    // idle memory below is still measured, and the run fails at its end.
    if (loadedMeasured)
        printFigures(condition.constData(), loaded, other);
    else
        std::printf("%s: no figures, a start did not end within the scenario's limit\n", condition.constData());
    // Idle with the library open, once: the resident memory of one start, as a user's program has it.
    const Said idle = firstLine(root, home, "first-paint:idle", "memory ");
    if (idle.ms < 0) {
        std::fprintf(stderr, "the program did not report its memory\n");
        return 1;
    }
    std::printf("resident memory of the program (VmRSS), idle after one start and its classifier rebuild: "
                "%.0f MiB (aim: under 250 MiB)\n",
                idle.line.mid(7).toDouble() / 1024.0);
    bench::printLoad("startup", "end");
    return loadedMeasured ? 0 : 1;
}
