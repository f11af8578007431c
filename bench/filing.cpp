// Filing by the classifier on a library of 10,000 filed and 1,000 inbox documents (200 groups, the
// texts of one manual page in one group): the automatic filing of the 1,000 inbox documents after a
// rebuild, the command that files every confident inbox document, and the latency of one suggestion for
// a listed document. For the filings it prints the time until the toast, the time the GUI thread spent
// handling events in all (the longest single event too) and how many documents were filed. No floor
// and no ratio; the library's reads and moves, which the filings make on a pool, are timed beside.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "model/AppState.h"
#include "model/BackgroundPools.h"
#include "storage/Library.h"
#include "support/BenchLibrary.h"
#include "support/BenchModel.h"
#include "support/BenchSupport.h"
#include "support/TimedApplication.h"

using namespace tessora;

namespace {

using TimedApplication = bench::TimedApplication<QCoreApplication>;

struct Run {
    double total = 0;    // from the call until `finished`
    double gui = 0;      // the call itself and every event handled on the GUI thread meanwhile
    double longest = 0;  // the longest of those
};

// Calls `start` and handles events until `finished` holds (at most two minutes).
Run measure(TimedApplication& app, const std::function<void()>& start,
            const std::function<bool()>& finished) {
    app.reset();
    const double begin = bench::now();
    start();
    const double call = bench::now() - begin;
    while (!finished() && bench::now() - begin < 120)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return {bench::now() - begin, call + app.busy, std::max(call, app.longest)};
}

void print(const char* what, const Run& run, qint64 filed) {
    std::printf("%-34s total %8.1f ms   GUI thread %7.1f ms   longest event %6.1f ms   filed %lld\n", what,
                run.total * 1000, run.gui * 1000, run.longest * 1000, static_cast<long long>(filed));
}

// Lets every background work end and its answers arrive.
void settle(AppState& model) {
    while (model.isBuildingModel()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    BackgroundPools::waitForDone();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path() + "/Bibliothek";
    const bench::GeneratedLibrary generated = bench::generateLibrary(root, {.documents = 11000,
                                                                            .groups = 200,
                                                                            .tags = 20,
                                                                            .inboxEvery = 11,
                                                                            .trashEvery = 0,
                                                                            .learnable = true});
    if (!generated.library) return 1;
    Library& library = *generated.library;

    const std::unique_ptr<AppState> owned = bench::makeModel(dir.path());
    AppState& model = *owned;
    model.activate(generated.library, root, true);
    model.settings()->setAutoFileEnabled(true);

    const double rebuildStart = bench::now();
    model.rebuildModel();
    settle(model);
    std::printf("model: %lld documents, %lld groups, %lld terms, rebuilt in %.0f ms (with the debounce)\n",
                static_cast<long long>(model.modelStats().documents),
                static_cast<long long>(model.modelStats().folders),
                static_cast<long long>(model.modelStats().terms), (bench::now() - rebuildStart) * 1000);

    const std::vector<LibraryDocument> inbox =
        library.documents(LibraryScope::inbox(), DocumentSort::addedDesc, 100000);
    AppState::IDList ids;
    for (const LibraryDocument& document : inbox) ids.push_back(document.id);
    std::printf("inbox: %zu documents; threshold %.2f, margin %.2f\n", ids.size(),
                model.settings()->autoFileThreshold(), model.settings()->autoFileMargin());

    const auto backToTheInbox = [&] {
        library.db().transaction([&] {
            for (const qint64 id : ids) library.move(id, std::nullopt, DocumentState::inbox);
        });
        model.reloadAll();
        model.rebuildModel();
        settle(model);
    };
    const auto filedCount = [&] { return qint64(ids.size()) - library.counts().inbox; };

    // Suggestion latency first, while nothing is cached: each listed document once, one at a time.
    model.selectSidebar(SidebarItem::inbox());
    {
        std::vector<double> latencies;
        for (const LibraryDocument& document : model.documents()) {
            bool answered = false;
            const double start = bench::now();
            model.suggestionResult(document, &model,
                                   [&](std::optional<ClassificationResult>) { answered = true; });
            while (!answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            latencies.push_back(bench::now() - start);
        }
        std::printf("suggestion for a listed document (%zu, uncached): p50 %.2f ms   p95 %.2f ms\n",
                    latencies.size(), bench::percentile(latencies, 50) * 1000,
                    bench::percentile(latencies, 95) * 1000);
    }

    for (int run = 0; run < 3; ++run) {
        backToTheInbox();
        model.setToast(std::nullopt);
        const Run autoFiling = measure(
            app, [&] { model.autoFile(ids); }, [&] { return model.toast().has_value(); });
        print("autoFile(ids:), 1,000 ids", autoFiling, filedCount());
    }
    for (int run = 0; run < 3; ++run) {
        backToTheInbox();
        model.selectSidebar(SidebarItem::all());
        model.selectSidebar(SidebarItem::inbox());  // the 1,000 inbox documents listed, nothing cached
        model.setToast(std::nullopt);
        const Run command = measure(
            app, [&] { model.fileAllConfidentInbox(); }, [&] { return model.toast().has_value(); });
        print("fileAllConfidentInbox()", command, filedCount());
    }

    // What the filings' pool work is made of: the moves (one transaction each) and the reads that check
    // that a document is still in the inbox, called directly.
    {
        backToTheInbox();
        const double readStart = bench::now();
        for (const qint64 id : ids) library.document(id);
        const double reads = bench::now() - readStart;
        const double moveStart = bench::now();
        for (const qint64 id : ids) library.move(id, 1, DocumentState::filed);
        const double moves = bench::now() - moveStart;
        std::printf("library reads document(id:), 1,000: %.1f ms   library moves, 1,000: %.1f ms\n",
                    reads * 1000, moves * 1000);
    }

    if (model.errorMessage()) std::printf("error: %s\n", qPrintable(*model.errorMessage()));
    std::printf("peak memory: %.0f MiB\n", bench::peakMemoryMiB());
    return 0;
}
