// The application model's reload and search on a library of 100,000 documents with 500 groups and
// 1,000 tags, each against the library reads it is made of, called directly: what the model adds on
// top of them (comparing, storing and announcing the lists) is the difference.
//
// The floor of reloadAll() makes exactly the reads the reload makes on the GUI thread (the counts once,
// serving the group tree too, and no listing of the stored files, which the reload leaves to a pool);
// the reads are also timed one by one. The pool's listing and test of the stored files is timed apart,
// from the reload's call to its missing-file count, without a floor.
// performSearch() reads on a pool: it is timed from the call to its hits delivered on the GUI thread,
// against library.search() with the same text. Model and floor take turns run by run.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstdio>
#include <functional>
#include <random>

#include "model/AppState.h"
#include "model/BackgroundPools.h"
#include "model/ModelTasks.h"
#include "storage/Library.h"
#include "support/BenchLibrary.h"
#include "support/BenchModel.h"
#include "support/BenchSupport.h"
#include "support/NoPanels.h"

using namespace tessora;

namespace {

double timed(const std::function<void()>& body) {
    const double start = bench::now();
    body();
    return bench::now() - start;
}

// Lets the background work of the previous run finish, so that runs do not overlap.
void settle() {
    BackgroundPools::waitForDone();
    QCoreApplication::processEvents();
}

// The median of `repeats` runs of each, after one warm-up run of each. `between` runs untimed after
// each run.
std::pair<double, double> compare(int repeats, const std::function<void()>& model,
                                  const std::function<void()>& reads, const std::function<void()>& between) {
    model();
    between();
    reads();
    between();
    std::vector<double> a, b;
    for (int i = 0; i < repeats; ++i) {
        a.push_back(timed(model));
        between();
        b.push_back(timed(reads));
        between();
    }
    return {bench::percentile(a, 50), bench::percentile(b, 50)};
}

void print(const char* what, double model, double reads) {
    std::printf("%-40s model %9.3f ms   library reads %9.3f ms   ratio %.2f\n", what, model * 1000,
                reads * 1000, reads > 0 ? model / reads : 0);
}

void printRead(const char* what, double seconds) { std::printf("%-40s %9.3f ms\n", what, seconds * 1000); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path() + "/Bibliothek";
    const bench::GeneratedLibrary generated =
        bench::generateLibrary(root, {.documents = 100000, .groups = 500, .tags = 1000, .storedFiles = true});
    if (!generated.library) return 1;
    Library& library = *generated.library;

    const std::unique_ptr<AppState> owned = bench::makeModel(dir.path());
    AppState& model = *owned;
    model.activate(generated.library, root, true);
    settle();

    // The reads of one reload, as the model makes them, for the list of the current scope. Their results
    // are kept, as the model keeps its lists, and let go outside the timed runs.
    struct Reads {
        std::vector<FolderNode> tree;
        std::vector<LibraryFolder> folders;
        QHash<qint64, QString> paths;
        LibraryCounts counts;
        qint64 scans = 0;
        std::vector<std::pair<QString, qint64>> tags;
        std::vector<FilingRule> rules;
        std::vector<LibraryDocument> documents;
    };
    std::optional<Reads> kept;
    const auto reloadReads = [&](const LibraryScope& scope) {
        library.clearLastError();
        Reads reads;
        reads.counts = library.counts();
        reads.tree = library.folderTree(reads.counts);
        reads.folders = library.allFolders();
        reads.paths = library.folderPathMap();
        reads.scans = library.countDocumentsNeedingOCR();
        reads.tags = library.allTags();
        reads.rules = library.rules();
        reads.documents = library.documents(scope, DocumentSort::addedDesc, 1000);
        kept = std::move(reads);
        library.lastError();
    };
    const auto between = [&] {
        settle();
        kept.reset();
    };

    std::printf("the reads one by one (median of 9):\n");
    const auto median = [](const std::function<void()>& body) {
        body();
        std::vector<double> runs;
        for (int i = 0; i < 9; ++i) runs.push_back(timed(body));
        return bench::percentile(runs, 50);
    };
    printRead("  folderTree()", median([&] { library.folderTree(); }));
    printRead("  allFolders()", median([&] { library.allFolders(); }));
    printRead("  folderPathMap()", median([&] { library.folderPathMap(); }));
    printRead("  counts()", median([&] { library.counts(); }));
    printRead("  countDocumentsNeedingOCR()", median([&] { library.countDocumentsNeedingOCR(); }));
    printRead("  allTags()", median([&] { library.allTags(); }));
    printRead("  rules()", median([&] { library.rules(); }));
    printRead("  documents(inbox), limit 1000",
              median([&] { library.documents(LibraryScope::inbox(), DocumentSort::addedDesc, 1000); }));
    printRead("  documents(all), limit 1000",
              median([&] { library.documents(LibraryScope::all(), DocumentSort::addedDesc, 1000); }));
    printRead("  documents(tag), limit 1000", median([&] {
                  library.documents(LibraryScope::tag("Schlagwort 7"), DocumentSort::addedDesc, 1000);
              }));
    printRead("  documents(all) by name, limit 1000",
              median([&] { library.documents(LibraryScope::all(), DocumentSort::nameAsc, 1000); }));
    printRead("  documents(all), limit 100000",
              median([&] { library.documents(LibraryScope::all(), DocumentSort::addedDesc, 100000); }));

    for (const auto& [what, item] : {std::pair{"reloadAll(), inbox", SidebarItem::inbox()},
                                     std::pair{"reloadAll(), all documents", SidebarItem::all()},
                                     std::pair{"reloadAll(), a group", SidebarItem::folder(7)},
                                     std::pair{"reloadAll(), a tag", SidebarItem::tag("Schlagwort 7")}}) {
        model.selectSidebar(item);
        settle();
        // The lists read equal the ones the model holds, so each is compared whole: the longest check.
        const auto [a, b] = compare(
            15, [&] { model.reloadAll(); }, [&] { reloadReads(item.scope()); }, between);
        print(what, a, b);
    }

    // The stored files are tested in the background after each reload.
    {
        model.selectSidebar(SidebarItem::inbox());
        settle();
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            model.setMissingFileCount(-1);
            const double start = bench::now();
            model.reloadAll();
            // Asleep until the answer comes, as the window waits: polling would take a core from the test.
            while (model.missingFileCount() < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            runs.push_back(bench::now() - start);
        }
        printRead("reloadAll() until the missing-file count", bench::percentile(runs, 50));
        std::printf("  missing stored files: %lld\n", static_cast<long long>(model.missingFileCount()));
    }

    // Search: 100 queries of one to three real words, limit 200.
    std::mt19937 random(42);
    std::vector<double> searchModel, searchLibrary;
    qint64 hits = 0;
    const QStringList& words = generated.queryWords;
    for (int q = 0; q < 100; ++q) {
        QStringList query;
        const int n = 1 + int(random() % 3);
        for (int w = 0; w < n; ++w) query << words[qsizetype(random() % quint32(words.size()))];
        const QString typed = query.join(' ');
        model.setSearchText(typed);
        // To the hits delivered: the search's answer is queued for the GUI thread before its work ends.
        const auto searched = [&] {
            model.setSearchHits({});
            model.performSearch();
            // Blocks until the pool's work has returned (without spinning beside it), then delivers.
            waitForBackgroundWork(&model, std::chrono::minutes(1));
            QCoreApplication::sendPostedEvents();
        };
        searched();
        library.search(typed, 200, SearchFilter::all);
        searchModel.push_back(timed(searched));
        hits += qint64(model.searchHits().size());
        searchLibrary.push_back(timed([&] { library.search(typed, 200, SearchFilter::all); }));
    }
    std::printf("search: 100 queries of 1-3 words, %lld hits in all\n", static_cast<long long>(hits));
    print("performSearch() p50", bench::percentile(searchModel, 50), bench::percentile(searchLibrary, 50));
    print("performSearch() p95", bench::percentile(searchModel, 95), bench::percentile(searchLibrary, 95));

    if (model.errorMessage()) std::printf("error: %s\n", qPrintable(*model.errorMessage()));
    std::printf("peak memory: %.0f MiB\n", bench::peakMemoryMiB());
    return 0;
}
