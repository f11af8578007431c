// The start of the program on a library of 100,000 documents (500 groups, 1,000 tags): from the start
// of the process to the first drawing of the library window's document list, and to the first drawing
// of the main window at all (the notice of the opening, which runs off the GUI thread), offscreen,
// measured from outside the program: the scenario program, which is the program with a scripted
// scenario beside it, reports each drawing through its scenario "first-paint" and then ends. One start after the library was made warms the system's caches; the figures
// are the starts after it. Beside them, the bare opening of the same library in this process (its schema
// upgrade with the full-text index rebuild and its integrity check, which every opening runs): the difference
// is what the program adds on top of it.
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

constexpr int runs = 9;
constexpr int limitMs = 120000;

// Milliseconds from the start of the process to its line "painted"; a negative value when it did not come.
double startToFirstPaint(const QString& library, const QString& home,
                         const QString& scenario = "first-paint") {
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
    QElapsedTimer clock;
    clock.start();
    program.start(TESSORA_PROGRAM, {"--test-scenario=" + scenario});
    double painted = -1;
    while (painted < 0 && clock.elapsed() < limitMs && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(100);
        while (program.canReadLine())
            if (program.readLine().trimmed() == "painted") painted = double(clock.nsecsElapsed()) / 1e6;
    }
    if (!program.waitForFinished(limitMs)) program.kill();
    program.waitForFinished();
    return painted;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::printLoad("startup", "start");
    QTemporaryDir dir;
    const QString root = dir.path() + "/Bibliothek";
    {
        const bench::GeneratedLibrary generated = bench::generateLibrary(
            root, {.documents = 100000, .groups = 500, .tags = 1000, .storedFiles = true});
        if (!generated.library) return 1;
        generated.library->close();
    }
    const QString home = dir.path() + "/home";
    for (const char* folder : {"/.config", "/.local/share", "/.runtime"}) QDir().mkpath(home + folder);
    QFile::setPermissions(home + "/.runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    if (startToFirstPaint(root, home) < 0) {
        std::fprintf(stderr, "the program did not draw its library window\n");
        return 1;
    }
    std::vector<double> times;
    std::vector<double> windows;
    std::vector<double> openings;
    for (int i = 0; i < runs; ++i) {
        const double ms = startToFirstPaint(root, home);
        if (ms < 0) {
            std::fprintf(stderr, "run %d: the program did not draw its library window\n", i + 1);
            return 1;
        }
        times.push_back(ms);
        const double window = startToFirstPaint(root, home, "first-paint:window");
        if (window < 0) {
            std::fprintf(stderr, "run %d: the program did not draw its window\n", i + 1);
            return 1;
        }
        windows.push_back(window);
        const double start = bench::now();
        Library(root).close();
        openings.push_back((bench::now() - start) * 1000);
    }
    std::printf("process start to the first drawn library window, 100,000 documents (%d starts):\n", runs);
    std::printf("  median %8.1f ms   fastest %8.1f ms   slowest %8.1f ms\n", bench::percentile(times, 50),
                bench::percentile(times, 0), bench::percentile(times, 100));
    std::printf("  of which the bare opening of the library: median %8.1f ms\n",
                bench::percentile(openings, 50));
    std::printf("process start to the first drawn main window (the library still opening):\n");
    std::printf("  median %8.1f ms   fastest %8.1f ms   slowest %8.1f ms   (aim: under 1500 ms)\n",
                bench::percentile(windows, 50), bench::percentile(windows, 0),
                bench::percentile(windows, 100));
    bench::printLoad("startup", "end");
    return 0;
}
