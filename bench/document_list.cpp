// The document list on the offscreen platform: a full list of 1,000 documents and 200 search hits
// with snippets, each replaced by another list (one reset of the rows) and drawn, a single document
// leaving the list, and scrolling through the whole list once with every step drawn. Times only, no
// floor and no ratio.
#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "model/AppState.h"
#include "model/BackgroundPools.h"
#include "storage/Library.h"
#include "support/BenchLibrary.h"
#include "support/BenchModel.h"
#include "support/BenchSupport.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/Symbols.h"

using namespace tessora;

namespace {

double medianMs(int repeats, const std::function<void()>& body) {
    body();
    std::vector<double> runs;
    for (int i = 0; i < repeats; ++i) {
        const double start = bench::now();
        body();
        runs.push_back(bench::now() - start);
    }
    return bench::percentile(runs, 50) * 1000;
}

// What the event loop does next after the rows changed: lays them out and draws the visible ones.
void drawNow(QListView& list) {
    list.doItemsLayout();
    list.viewport()->repaint();
}

// Scrolls from the top to the bottom a viewport at a time, drawing each step; the time in ms and the
// number of steps.
std::pair<double, int> scrollThrough(QListView& list) {
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(0);
    list.viewport()->repaint();
    const int step = std::max(1, list.viewport()->height());
    int steps = 0;
    const double start = bench::now();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + step);
        list.viewport()->repaint();
        ++steps;
    }
    return {(bench::now() - start) * 1000, steps};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Symbols::installIconTheme();
    QTemporaryDir dir;
    const QString root = dir.path() + "/Bibliothek";
    const bench::GeneratedLibrary generated =
        bench::generateLibrary(root, {.documents = 20000, .groups = 100, .tags = 20});
    if (!generated.library) return 1;
    Library& library = *generated.library;

    const std::unique_ptr<AppState> model = bench::makeModel(dir.path());
    model->activate(generated.library, root, true);
    BackgroundPools::waitForDone();

    // Two different full lists of the same scope, and two different sets of 200 hits.
    const std::vector<LibraryDocument> byDate =
        library.documents(LibraryScope::all(), DocumentSort::addedDesc, 1000);
    const std::vector<LibraryDocument> byName =
        library.documents(LibraryScope::all(), DocumentSort::nameAsc, 1000);
    std::vector<std::vector<SearchHit>> hitSets;
    QString hitQuery;
    for (const QString& word : generated.queryWords) {
        std::vector<SearchHit> hits = library.search(word, 200, SearchFilter::all);
        if (hits.size() < 200) continue;
        if (hitQuery.isEmpty()) hitQuery = word;
        hitSets.push_back(std::move(hits));
        if (hitSets.size() == 2) break;
    }
    std::printf("lists of %zu and %zu documents; %zu sets of 200 hits\n", byDate.size(), byName.size(),
                hitSets.size());

    model->selectSidebar(SidebarItem::all());
    DocumentListView view(*model);
    view.resize(430, 800);
    view.show();
    QApplication::processEvents();
    QListView& list = *view.listView();

    bool flip = false;
    const auto showList = [&](const std::vector<LibraryDocument>& a, const std::vector<LibraryDocument>& b) {
        model->setDocuments((flip = !flip) ? a : b);
        drawNow(list);
    };
    std::printf("%-52s %9.3f ms\n", "1,000 documents: reset and draw the visible rows",
                medianMs(21, [&] { showList(byDate, byName); }));

    std::vector<LibraryDocument> oneLess = byDate;
    oneLess.erase(oneLess.begin() + 10);
    std::printf("%-52s %9.3f ms\n", "1,000 documents: one leaves the list, draw",
                medianMs(21, [&] { showList(byDate, oneLess); }));

    model->setDocuments(byDate);
    const auto [listScroll, listSteps] = scrollThrough(list);
    std::printf("%-52s %9.3f ms (%d steps, %.3f ms each)\n", "1,000 documents: scroll through, drawing",
                listScroll, listSteps, listSteps ? listScroll / listSteps : 0);

    if (hitSets.size() == 2) {
        model->setSearchText(hitQuery);
        const auto showHits = [&] {
            model->setSearchHits(hitSets[(flip = !flip) ? 0 : 1]);
            drawNow(list);
        };
        std::printf("%-52s %9.3f ms\n", "200 hits with snippets: reset and draw", medianMs(21, showHits));
        const auto [hitScroll, hitSteps] = scrollThrough(list);
        std::printf("%-52s %9.3f ms (%d steps, %.3f ms each)\n", "200 hits: scroll through, drawing",
                    hitScroll, hitSteps, hitSteps ? hitScroll / hitSteps : 0);
    }
    return 0;
}
