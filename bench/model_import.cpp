// The application model's scan of an import folder holding the import corpus (2,000 files), against the
// bare ImportService on the same files: listing, the test of known contents and the batch in one run.
// What the model adds (progress notices, the follow-up list, the checkpoint, reading the documents back,
// the completion on the GUI thread) is the difference. Three rounds, bare and model in turn (each first
// in every other round), so that other load on the machine falls on both; medians. Also the longest time the
// GUI thread was blocked during the model's runs, measured by how late a 5 ms timer fired.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "model/AppState.h"
#include "model/BackgroundPools.h"
#include "storage/Library.h"
#include "support/BenchCorpus.h"
#include "support/BenchSupport.h"
#include "support/NoPanels.h"

using namespace tessora;

namespace {

constexpr int rounds = 3;

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    QString summary;
    qint64 longestBlockMs = 0;
    qint64 notices = 0;
};

Run bareRun(const QString& root, const QStringList& files) {
    const auto library = bench::libraryWithImportFolder(root, files);
    const double start = bench::now();
    const double cpuStart = bench::cpuSeconds();
    const ImportReport report = bench::importFolderContents(library);
    const Run run{bench::now() - start, bench::cpuSeconds() - cpuStart, report.summary(), 0, 0};
    library->close();
    return run;
}

// From the request of a manual scan to its summary toast.
Run modelRun(const QString& root, const QStringList& files) {
    AppState::Dependencies dependencies;
    dependencies.panels = std::make_shared<bench::NoPanels>();
    dependencies.settings = std::make_unique<AppSettings>(
        std::make_unique<QSettings>(root + "-settings.ini", QSettings::IniFormat));
    AppState model(std::move(dependencies));
    model.settings()->setAutoOCREnabled(false);
    const auto library = bench::libraryWithImportFolder(root, files);
    model.activate(library, root, false);
    model.settings()->setLibraryRootPath(root);
    if (model.watcher()) model.watcher()->stop();

    Run run;
    QEventLoop loop;
    const double start = bench::now();
    const double cpuStart = bench::cpuSeconds();
    QObject::connect(&model, &AppState::toastChanged, [&] {
        if (!model.toast() || !run.summary.isEmpty()) return;
        run.seconds = bench::now() - start;
        run.cpuSeconds = bench::cpuSeconds() - cpuStart;
        run.summary = model.toast()->message;
        loop.quit();
    });
    QObject::connect(&model, &AppState::importStateChanged, [&] { ++run.notices; });

    constexpr int probeMs = 5;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceProbe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (sinceProbe.isValid())
            run.longestBlockMs = std::max(run.longestBlockMs, sinceProbe.elapsed() - probeMs);
        sinceProbe.restart();
    });
    probe.start(probeMs);
    QTimer::singleShot(0, &model, [&] { model.scanImportFolder(false); });
    loop.exec();
    probe.stop();
    BackgroundPools::waitForDone();
    QCoreApplication::processEvents();
    library->close();
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList files = bench::filesOf(bench::importCorpus());
    QTemporaryDir work(QDir::tempPath() + "/tessora-bench-model-import-XXXXXX");

    std::vector<double> bare, bareCPU;
    std::vector<double> model, modelCPU;
    qint64 longestBlockMs = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each goes first in every other round, so that neither always follows the other's writes.
        Run b;
        Run m;
        const auto bareOne = [&] { b = bareRun(work.filePath(QStringLiteral("Bare%1").arg(round)), files); };
        const auto modelOne = [&] {
            m = modelRun(work.filePath(QStringLiteral("Model%1").arg(round)), files);
        };
        if (round % 2 == 0) {
            bareOne();
            modelOne();
        } else {
            modelOne();
            bareOne();
        }
        std::printf(
            "round %d: bare %.2f s, %.2f s processor (%s); model %.2f s, %.2f s processor (%s, %lld progress "
            "notices, longest block %lld ms)\n",
            round + 1, b.seconds, b.cpuSeconds, qPrintable(b.summary), m.seconds, m.cpuSeconds,
            qPrintable(m.summary), qlonglong(m.notices), qlonglong(m.longestBlockMs));
        std::fflush(stdout);
        bare.push_back(b.seconds);
        bareCPU.push_back(b.cpuSeconds);
        model.push_back(m.seconds);
        modelCPU.push_back(m.cpuSeconds);
        longestBlockMs = std::max(longestBlockMs, m.longestBlockMs);
    }
    const double bareMedian = bench::percentile(bare, 50);
    const double modelMedian = bench::percentile(model, 50);
    std::printf("bare ImportService: %.2f s, %.0f files/s (median)\n", bareMedian,
                double(files.size()) / bareMedian);
    std::printf("model scan: %.2f s, %.0f files/s (median)\n", modelMedian,
                double(files.size()) / modelMedian);
    std::printf("ratio model/bare: %.3f\n", modelMedian / bareMedian);
    // Processor time is what the work itself costs; the time on the clock also holds the other load.
    std::printf("processor time: bare %.2f s, model %.2f s, ratio %.3f (medians)\n",
                bench::percentile(bareCPU, 50), bench::percentile(modelCPU, 50),
                bench::percentile(modelCPU, 50) / bench::percentile(bareCPU, 50));
    std::printf("longest GUI-thread block during the model's runs: %lld ms\n", qlonglong(longestBlockMs));
    std::printf("peak memory: %.0f MiB\n", bench::peakMemoryMiB());
    return 0;
}
