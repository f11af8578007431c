/*
 * Supplies the benchmarks with real text from the system's manual pages and documentation, and
 * with clocks, memory figures and an artificial CPU load. The text side unpacks pages with gzip,
 * strips their markup and returns them in sorted path order, so that runs on the same system get
 * the same input. The measuring side reads getrusage and /proc, so it depends on Linux; most
 * readings fall back to a neutral value instead of reporting an error. Child processes are found
 * through /proc and their CPU time is added to that of the children already waited for.
 */
#include "BenchSupport.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace tessora::bench {

namespace {

QByteArray gunzip(const QString& path) {
    QProcess p;
    p.start("gzip", {"-dc", path});
    // A gzip that does not start or takes over ten seconds gives an empty result, which manPages
    // then drops as too short.
    if (!p.waitForFinished(10000)) return {};
    return p.readAllStandardOutput();
}

// Maps every file of every installed package to the package's name.
QHash<QString, QString> packageOfFiles() {
    QHash<QString, QString> map;
    QDir info("/var/lib/dpkg/info");
    for (const QString& list : info.entryList({"*.list"}, QDir::Files)) {
        // "libc6:amd64.list" loses its ending and then the architecture after the colon, which
        // leaves "libc6".
        QString package = list.chopped(5);
        package = package.section(':', 0, 0);
        QFile f(info.filePath(list));
        if (!f.open(QIODevice::ReadOnly)) continue;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            // Only paths of manual pages are kept, since manPages looks up nothing else; this
            // keeps the map small.
            if (line.startsWith("/usr/share/man/")) map.insert(line, package);
        }
    }
    return map;
}

// A rough cleaning, not a roff interpreter: a line like .SH "NAME" becomes NAME, and \fB\-a\fR
// becomes a, as the escaped hyphen is removed too.
QString stripRoff(const QByteArray& raw) {
    static const QRegularExpression escapes(R"(\\f[BIRP]|\\f\(..|\\\(..|\\[&e-]|\\s[+-]?\d)");
    QString out;
    const QStringList lines = QString::fromUtf8(raw).split('\n');
    for (QString line : lines) {
        if (line.startsWith('.') || line.startsWith('\'')) {
            // Keep the text of heading and font requests, drop all other requests.
            static const QRegularExpression textRequest(R"(^\.(SH|SS|B|I|BR|IR|RB|BI|IB|TP|IP)\s+(.*)$)");
            auto m = textRequest.match(line);
            // Requests outside the list vanish with their whole line, roff comments among them.
            if (!m.hasMatch()) continue;
            line = m.captured(2).remove('"');
        }
        line.replace(escapes, QString());
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace

std::vector<ManPage> manPages(size_t limit, const QString& language) {
    const QString root = language.isEmpty() ? QString("/usr/share/man") : "/usr/share/man/" + language;
    QStringList files;
    QDirIterator it(root, {"*.gz"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // English pages only directly below man<N>/.
        if (language.isEmpty() && !QFileInfo(f).absolutePath().section('/', -2, -2).startsWith("man"))
            continue;
        files << f;
    }
    // The iterator gives no fixed order; without sorting, the limit could pick different pages
    // from one system to the next.
    files.sort();
    const auto packages = packageOfFiles();
    std::vector<ManPage> pages;
    for (const QString& f : files) {
        // The limit counts accepted pages, not files, and is tested before unpacking, so no
        // further gzip is started once it is reached.
        if (pages.size() >= limit) break;
        const QByteArray raw = gunzip(f);
        // A page beginning with .so merely points to another page and would add no text of its
        // own.
        if (raw.size() < 200 || raw.startsWith(".so ")) continue;
        ManPage page;
        page.path = f;
        QString base = QFileInfo(f).fileName();
        // "systemd.unit.5.gz" loses ".gz"; the part after the last dot is the section "5", the
        // rest the name "systemd.unit".
        base.chop(3);
        page.section = base.section('.', -1);
        page.name = base.section('.', 0, -2);
        page.package = packages.value(f);
        page.text = stripRoff(raw);
        pages.push_back(std::move(page));
    }
    return pages;
}

QStringList docFiles(size_t limit) {
    QStringList files;
    QDirIterator it("/usr/share/doc", {"*.txt", "*.html", "README", "*.md"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    if (size_t(files.size()) > limit) files = files.mid(0, qsizetype(limit));
    return files;
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(u' ', 0, 2);
}

void printLoad(const char* name, const char* when) {
    std::printf("%s: load average at %s: %s\n", name, when, qPrintable(loadAverage()));
    std::fflush(stdout);
}

// The steady clock has no fixed starting point, so only the difference of two calls means
// anything; changes of the system time do not disturb it.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// RUSAGE_CHILDREN holds only children that have ended and been waited for; those still listed in
// /proc are added one by one. The busy processes of a living CPULoad are children too and are
// counted.
double cpuSecondsWithChildren() {
    rusage ended{};
    getrusage(RUSAGE_CHILDREN, &ended);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    double cpu = cpuSeconds() + seconds(ended.ru_utime) + seconds(ended.ru_stime);
    for (const ChildProcess& child : childProcesses()) cpu += child.cpuSeconds;
    return cpu;
}

namespace {

// The processes that may be children of this one: those the system lists as children of its threads,
// read in a moment even on a busy machine; every process where the system keeps no such list.
QStringList possibleChildren() {
    QStringList found;
    // Kept apart from found, because a readable but empty list means there are no children and
    // must not lead to the search through every process.
    bool listed = false;
    // The system lists children under the thread that started them, so the main thread's list
    // alone would miss some.
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children("/proc/self/task/" + task + "/children");
        if (!children.open(QIODevice::ReadOnly)) continue;
        listed = true;
        for (const QByteArray& child : children.readAll().simplified().split(' '))
            if (!child.isEmpty()) found << QString::fromLatin1(child);
    }
    // The fallback also returns entries that are no children or no processes; childProcesses drops
    // them by their stat file and parent id.
    return listed ? found : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

}  // namespace

std::vector<ChildProcess> childProcesses() {
    std::vector<ChildProcess> children;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    for (const QString& entry : possibleChildren()) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // The command in parentheses, then state, parent, …, user time (field 14), system time.
        const QByteArray line = stat.readAll();
        // A command may itself contain spaces and parentheses, so the fields are counted from the
        // last closing one. After it, index 0 is the state, 1 the parent, and fields 14 and 15 of
        // the whole line are at 11 and 12.
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // The parent test is what makes the result right with either source of candidates; the
        // size test covers a process that vanished while being read.
        if (fields.size() <= 12 || fields[1] != self) continue;
        ChildProcess child;
        child.pid = entry.toLongLong();
        child.command = QString::fromUtf8(line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1));
        child.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / ticks;
        QFile status("/proc/" + entry + "/status");
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& field : status.readAll().split('\n'))
                if (field.startsWith("VmHWM:"))
                    child.peakMemoryMiB = field.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
        children.push_back(child);
    }
    return children;
}

// Writing 5 sets the peak (VmHWM) back to the present resident size, so that a later reading
// covers only what follows. Where the file cannot be opened, the old peak stays.
void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// Counts the cores this process may run on, not those of the machine: started under taskset with
// two cores it gives 2. A failed query counts as one core.
int coresAllowed() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return std::max(1, CPU_COUNT(&cores));
}

// Two per core on four allowed cores start eight processes. A fork that fails is left out, so
// there may be fewer.
CPULoad::CPULoad(int perCore) {
    const pid_t parent = getpid();
    for (int i = 0; i < perCore * coresAllowed(); ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // Only what is safe after a fork in a program with threads.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have ended before prctl took effect, and then its death signal would
            // never come; the changed parent id shows this.
            if (getppid() != parent) _exit(0);
            // volatile keeps the compiler from removing the loop, which has no other effect.
            volatile unsigned long spin = 0;
            while (true) spin = spin + 1;
        }
        if (child > 0) children_.push_back(child);
    }
}

CPULoad::~CPULoad() {
    // All are killed before the first wait, so none keeps running while another is reaped. The
    // wait leaves no zombies, but it also adds their CPU time to RUSAGE_CHILDREN, so a difference
    // of that figure should not span this destructor.
    for (const int child : children_) kill(child, SIGKILL);
    for (const int child : children_) waitpid(child, nullptr, 0);
}

double peakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB.
    return double(usage.ru_maxrss) / 1024.0;
}

double residentMemoryMiB() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return 0;
    // The second field of statm is the resident size in pages, hence the page size.
    return fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double statusMemoryMiB(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // The name is passed without its colon. A line "VmRSS: 262144 kB" gives 256, so this suits
    // only fields in kB; an unknown field gives 0.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// Interpolates between neighbours: for 10, 20, 30, 40 and p = 50 the rank is 1.5, halfway between
// 20 and 30, so 25. p must lie between 0 and 100, or the indexes leave the vector. The values come
// as a copy because they are sorted here.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double rank = p / 100.0 * double(values.size() - 1);
    const size_t lo = size_t(std::floor(rank)), hi = size_t(std::ceil(rank));
    return values[lo] + (values[hi] - values[lo]) * (rank - double(lo));
}

}  // namespace tessora::bench
