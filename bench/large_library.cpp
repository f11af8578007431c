// The application with its real main window on a library of 100,000 documents in 500 groups (1,000
// tags), in this process on the offscreen platform, driven as a user would: the start (the model's start
// and the window shown, to the first drawn window and to the first drawn document list), selecting a
// group in the sidebar by a click, typing a search word key by key into the search field (each key to
// its hits drawn), filing one inbox document through the model's command that the window's drop and
// group picker use (to the list and the sidebar's counts drawn again), filing the 1,000 listed inbox
// documents selected at once through the picker's command, and scrolling the list a viewport
// at a time (each step to its drawing). For each step the median and the slowest of its runs, and the
// longest time the GUI thread was blocked (the longest single event it handled, or the driving call
// itself). Aim: no block over 50 ms, also at the start, whose first window is drawn within 1.5 s. The
// launch tasks (the import folder's scan, the OCR of waiting scans) are switched off; the classifier's
// rebuild after each opening and filing runs as it does in the application, and every step waits for it
// to end first.
// Times, blocks and memory only: no floor and no ratio.
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app/UpdaterModel.h"
#include "app/main/Entry.h"
#include "model/AppState.h"
#include "model/BackgroundPools.h"
#include "storage/Library.h"
#include "support/BenchLibrary.h"
#include "support/BenchModel.h"
#include "support/BenchSupport.h"
#include "support/TimedApplication.h"
#include "ui/window/ContentView.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/LibraryWindow.h"
#include "ui/window/SidebarModel.h"
#include "ui/window/SidebarView.h"
#include "ui/window/Symbols.h"

using namespace tessora;

namespace {

using App = bench::TimedApplication<QApplication>;

constexpr int starts = 3;
constexpr int groupClicks = 8;
constexpr int searchWords = 3;
constexpr int filings = 6;
constexpr int selectionFilings = 2;  // of the 1,000 listed inbox documents each
constexpr int scrollSteps = 40;
constexpr double stepLimit = 120;  // seconds  // seconds

// The widgets drawn since the last clear(), seen by an event filter on the application.
class PaintRecorder : public QObject {
public:
    void clear() { painted_.clear(); }
    // Whether the widget or one inside it was drawn.
    bool drawn(const QWidget* widget) const {
        if (!widget) return false;
        for (const QPointer<QWidget>& painted : painted_)
            if (painted && (painted == widget || widget->isAncestorOf(painted))) return true;
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            painted_.push_back(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::vector<QPointer<QWidget>> painted_;
};

struct Step {
    double ms = 0;  // NaN: not known (left out of the times, its block still counts)
    double blockMs = 0;
};

// Runs `act`, then handles events until `done` holds; the time from the call until then and the
// longest block of the GUI thread meanwhile. Paints are recorded from the call on.
Step measure(App& app, PaintRecorder& paints, const std::function<void()>& act,
             const std::function<bool()>& done) {
    paints.clear();
    app.reset();
    const double begin = bench::now();
    act();
    const double call = bench::now() - begin;
    while (!done()) {
        if (bench::now() - begin > stepLimit) {
            std::fprintf(stderr, "a step did not end within %.0f s\n", stepLimit);
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return {(bench::now() - begin) * 1000, std::max(call, app.longest) * 1000};
}

// Lets the classifier's rebuild and every other background work end and their answers arrive.
void settle(AppState& model) {
    for (int round = 0; round < 3; ++round) {
        while (model.isBuildingModel()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        BackgroundPools::waitForDone();
        QCoreApplication::processEvents();
    }
}

void report(const char* what, const std::vector<Step>& runs, double aimMs) {
    std::vector<double> times, blocks;
    for (const Step& run : runs) {
        if (!std::isnan(run.ms)) times.push_back(run.ms);
        blocks.push_back(run.blockMs);
    }
    const double worst = bench::percentile(blocks, 100);
    std::printf("%-40s %3zu runs  time median %8.1f max %8.1f ms   GUI block median %7.1f max %7.1f ms%s\n",
                what, runs.size(), bench::percentile(times, 50), bench::percentile(times, 100),
                bench::percentile(blocks, 50), worst, worst > aimMs ? "   (over the aim)" : "");
}

// The library window's document list (its rows, or the note of an empty list in their place).
QWidget* documentList(MainWindow& window) {
    LibraryWindow* library = window.content()->libraryWindow();
    return library ? library->documentList() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    App app(argc, argv);
    Symbols::installIconTheme();
    bench::printLoad("large_library", "start");
    QTemporaryDir dir;
    const QString root = dir.path() + "/Bibliothek";
    QStringList words;
    {
        const bench::GeneratedLibrary generated = bench::generateLibrary(
            root, {.documents = 100000, .groups = 500, .tags = 1000, .storedFiles = true});
        if (!generated.library) return 1;
        generated.library->close();
        for (const QString& word : generated.queryWords)
            if (word.size() >= 6 && words.size() < searchWords) words << word.toLower();
    }
    {
        const std::unique_ptr<AppState> model = bench::makeModel(dir.path());
        model->settings()->setLibraryRootPath(root);
        model->settings()->setAutoImportOnLaunch(false);
        model->settings()->setOcrOnLaunch(false);
    }
    PaintRecorder paints;
    app.installEventFilter(&paints);

    // ---- The start, from the model's making to the drawn document list; all but the last closed.
    std::unique_ptr<AppState> model;
    std::unique_ptr<MainWindow> window;
    std::vector<Step> firstWindow, firstList;
    for (int run = 0; run < starts; ++run) {
        double windowDrawn = 0;
        double blockBeforeWindow = 0;
        double begin = 0, called = 0;
        const Step started = measure(
            app, paints,
            [&] {
                begin = bench::now();
                model = bench::makeModel(dir.path());
                model->start();
                window = std::make_unique<MainWindow>(*model, UpdaterModel::shared());
                window->showCentred();
                called = bench::now();
            },
            [&] {
                if (windowDrawn == 0 && paints.drawn(window.get())) {
                    windowDrawn = (bench::now() - begin) * 1000;
                    blockBeforeWindow = std::max(called - begin, app.longest) * 1000;
                }
                return paints.drawn(documentList(*window));
            });
        firstWindow.push_back({windowDrawn, blockBeforeWindow});
        firstList.push_back(started);
        settle(*model);
        if (model->errorMessage()) std::printf("error: %s\n", qPrintable(*model->errorMessage()));
        if (run + 1 < starts) {
            model->closeLibrary();
            window.reset();
            model.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const double afterStart = bench::statusMemoryMiB("VmRSS");
    LibraryWindow& libraryWindow = *window->content()->libraryWindow();
    QWidget* list = documentList(*window);
    SidebarView& sidebar = *libraryWindow.sidebar();
    QWidget* sidebarViewport = sidebar.treeView()->viewport();
    std::printf("library open: %lld documents, %lld in the inbox, %zu groups\n",
                static_cast<long long>(model->counts().all), static_cast<long long>(model->counts().inbox),
                model->flatFolders().size());

    // ---- Selecting a group: a click on a top-level group's row, to the group's list drawn.
    std::vector<Step> groupSelections;
    {
        SidebarModel& rows = *sidebar.rows();
        const QModelIndex section = rows.sectionIndex(QStringLiteral("Gruppen"));
        // The groups of the second level, where the documents are filed.
        for (int i = 0; i < groupClicks && i < rows.rowCount(section); ++i) {
            const QModelIndex top = rows.index(i, 0, section);
            sidebar.treeView()->expand(top);
            const QModelIndex index = rows.rowCount(top) > 0 ? rows.index(0, 0, top) : top;
            const SidebarItem item = *rows.row(index).item;
            sidebar.treeView()->scrollTo(index);
            QCoreApplication::processEvents();
            const QPoint centre = sidebar.treeView()->visualRect(index).center();
            groupSelections.push_back(measure(
                app, paints, [&] { QTest::mouseClick(sidebarViewport, Qt::LeftButton, {}, centre); },
                [&] { return model->sidebarSelection() == item && paints.drawn(list); }));
            settle(*model);
        }
    }

    // ---- Typing a search word key by key, each key to its hits drawn.
    std::vector<Step> searchKeys;
    int unchangedHits = 0;
    std::pair<QString, double> slowestKey;  // the search text whose key blocked longest, and how long
    {
        QLineEdit& field = *libraryWindow.searchField();
        bool hitsChanged = false;
        QObject::connect(model.get(), &AppState::searchHitsChanged, &app, [&] { hitsChanged = true; });
        for (const QString& word : words) {
            field.setFocus();
            for (const QChar letter : word) {
                hitsChanged = false;
                double keyTime = 0;
                const Step key = measure(
                    app, paints,
                    [&] {
                        keyTime = bench::now();
                        QTest::keyClick(&field, letter.toLatin1());
                    },
                    [&] {
                        // Hits equal to the last ones announce nothing: the debounce and a second are
                        // then taken as the search's end.
                        const bool searched =
                            hitsChanged ||
                            bench::now() - keyTime > model->timings().searchDebounce.count() / 1000.0 + 1;
                        return searched && paints.drawn(list);
                    });
                // The time of a key whose hits stayed the same is the wait above, not the search's.
                searchKeys.push_back({hitsChanged ? key.ms : std::nan(""), key.blockMs});
                if (!hitsChanged) ++unchangedHits;
                if (key.blockMs > slowestKey.second) slowestKey = {field.text(), key.blockMs};
            }
            std::printf("searched \"%s\": %zu hits\n", qPrintable(word), model->searchHits().size());
            model->setSearchText(QString());
            settle(*model);
        }
    }

    // ---- Filing one inbox document into a group, to the list and the counts drawn again.
    std::vector<Step> filingSteps;
    {
        model->selectSidebar(SidebarItem::inbox());
        settle(*model);
        const qint64 group = model->flatFolders().front().id;
        for (int i = 0; i < filings; ++i) {
            const qint64 document = model->listedDocuments().front().id;
            const qint64 inboxBefore = model->counts().inbox;
            filingSteps.push_back(measure(
                app, paints, [&] { model->file(document, group); },
                [&] {
                    return model->counts().inbox == inboxBefore - 1 && paints.drawn(list) &&
                           paints.drawn(sidebarViewport);
                }));
            settle(*model);
        }
    }

    // ---- Filing the whole listed inbox (1,000 documents, as Ctrl+A selects them) through the command
    // the group picker uses, to the list and the counts drawn again.
    std::vector<Step> selectionSteps;
    {
        model->selectSidebar(SidebarItem::inbox());
        settle(*model);
        const qint64 group = model->flatFolders().back().id;
        for (int i = 0; i < selectionFilings; ++i) {
            AppState::DocumentIDs all;
            for (const LibraryDocument& document : model->listedDocuments()) all.insert(document.id);
            model->setSelectedDocumentIDs(all);
            QCoreApplication::processEvents();
            const qint64 inboxBefore = model->counts().inbox;
            const qint64 selected = all.size();
            selectionSteps.push_back(measure(
                app, paints, [&] { model->fileSelection(group); },
                [&] {
                    return model->counts().inbox == inboxBefore - selected && paints.drawn(list) &&
                           paints.drawn(sidebarViewport);
                }));
            settle(*model);
        }
    }

    // ---- Scrolling the list a viewport at a time.
    std::vector<Step> scrolls;
    {
        model->selectSidebar(SidebarItem::all());
        settle(*model);
        QListView& rows = *libraryWindow.documentList()->listView();
        QScrollBar& bar = *rows.verticalScrollBar();
        bar.setValue(0);
        QCoreApplication::processEvents();
        for (int i = 0; i < scrollSteps && bar.value() < bar.maximum(); ++i)
            scrolls.push_back(measure(
                app, paints, [&] { bar.setValue(bar.value() + rows.viewport()->height()); },
                [&] { return paints.drawn(rows.viewport()); }));
    }

    std::printf(
        "steps on the library of 100,000 documents (aim: GUI block under 50 ms; first window under 1500 ms):\n");
    report("start to the first drawn window", firstWindow, 1500);
    report("start to the drawn document list", firstList, 50);
    report("select a group (click to drawn list)", groupSelections, 50);
    report("search, each key to drawn hits", searchKeys, 50);
    if (unchangedHits > 0)
        std::printf("  (%d keys left the hits as they were: their times are not known, their blocks count)\n",
                    unchangedHits);
    std::printf("  (the longest block came with the text \"%s\": %.1f ms)\n", qPrintable(slowestKey.first),
                slowestKey.second);
    report("file one document (to list and counts)", filingSteps, 50);
    report("file 1,000 selected documents", selectionSteps, 50);
    report("scroll the list a viewport", scrolls, 50);
    if (model->errorMessage()) std::printf("error: %s\n", qPrintable(*model->errorMessage()));

    // Idle: every rebuild ended, the window drawn, nothing under way for a few seconds.
    settle(*model);
    const double idleUntil = bench::now() + 3;
    while (bench::now() < idleUntil) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf(
        "resident memory (/proc/self/status VmRSS): after the start's classifier rebuild %.0f MiB, "
        "idle after the steps %.0f MiB (aim: idle under 250 MiB), peak (VmHWM) %.0f MiB\n",
        afterStart, bench::statusMemoryMiB("VmRSS"), bench::statusMemoryMiB("VmHWM"));

    model->closeLibrary();
    window.reset();
    model.reset();
    bench::printLoad("large_library", "end");
    return 0;
}
