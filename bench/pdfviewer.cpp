// The PDF viewer on a 500-page A4 document set by groff from Debian's manual pages: opening the file and
// painting its first page, then going through the first 50 pages one by one, each painted once its image
// is there. The viewer's window is as wide as an A4 page at 96 dpi. Its floor renders the same pages at
// the same width with poppler called directly (Page::renderToImage, the viewer's render hints), one
// after the other: the same page images without a widget, a render thread or the reading of the page
// sizes and words. Beside them, without a ratio, poppler's pdftoppm at 96 dpi as a peer whose times
// hold its process start and the writing of its image files. Each side runs in a process of its own, so
// that poppler starts as cold in each; the three take turns run by run. Both the viewer and its floor
// tell their CPU time as well as the time on the clock: the viewer's with that of its PDF readers. The
// viewer and its floor run once more beside a fixed CPU load on the same cores (three busy processes
// for each core the benchmark may use), as on a desktop where other programs work.
#include "ui/detail/PDFViewer.h"

#include <poppler-qt6.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "platform/PDFText.h"
#include "support/BenchSupport.h"

using namespace tessora;

namespace {

constexpr int pagesWanted = 500;
constexpr int pagesScrolled = 50;
constexpr double a4Width = 595.276;
constexpr int runs = 7;
// The busy processes beside each core the benchmark may use in its loaded runs.
constexpr int loadPerCore = 3;
// The width of the viewer's pages in pixels: an A4 page at 96 dpi.
const int pixelWidth = int(a4Width * 96 / 72 + 0.5);

QByteArray gunzip(const QString& path) {
    QProcess gzip;
    gzip.start("gzip", {"-dc", path});
    return gzip.waitForFinished(10000) ? gzip.readAllStandardOutput() : QByteArray();
}

// Manual pages of section 1 set one after the other until the document has enough pages; the result
// is cut to exactly `pagesWanted`. False when groff or the pages are missing.
bool makeDocument(const QString& path, const QString& folder) {
    const QString groff = QStandardPaths::findExecutable("groff");
    if (groff.isEmpty()) return false;
    QStringList sources;
    QDirIterator it("/usr/share/man/man1", {"*.1.gz"}, QDir::Files);
    while (it.hasNext()) sources << it.next();
    sources.sort();
    const QString whole = folder + "/whole.pdf";
    for (qsizetype taken = 200; taken <= sources.size() + 199; taken += 200) {
        QByteArray roff;
        for (const QString& source : sources.mid(0, taken)) roff += gunzip(source) + "\n";
        QProcess run;
        run.setStandardOutputFile(whole);
        run.start(groff, {"-t", "-man", "-Tpdf", "-dpaper=a4", "-P-pa4", "-w", "none"});
        run.write(roff);
        run.closeWriteChannel();
        if (!run.waitForFinished(600000)) return false;
        const auto document = PDFText::open(whole);
        if (document && document->numPages() >= pagesWanted) break;
    }
    QPDF pdf;
    pdf.processFile(QFile::encodeName(whole).constData());
    QPDFPageDocumentHelper pages(pdf);
    const std::vector<QPDFPageObjectHelper> all = pages.getAllPages();
    if (int(all.size()) < pagesWanted) return false;
    for (size_t i = pagesWanted; i < all.size(); ++i) pages.removePage(all[i]);
    QPDFWriter writer(pdf, QFile::encodeName(path).constData());
    writer.write();
    return true;
}

double pdftoppm(const QString& input, int lastPage, const QString& folder) {
    const double start = bench::now();
    QProcess run;
    run.setStandardOutputFile(QProcess::nullDevice());
    run.start("pdftoppm", {"-r", "96", "-f", "1", "-l", QString::number(lastPage), input, folder + "/page"});
    if (!run.waitForFinished(600000) || run.exitCode() != 0) return -1;
    return (bench::now() - start) * 1000;
}

// One run of the viewer in a process of its own, so that poppler opens the file as cold as pdftoppm does:
// prints the milliseconds to the first painted page and to the last of the pages gone through, the
// slowest step between two pages, the resident memory before opening and after the scroll, and the CPU
// milliseconds to the first page and to the last.
int measure(QApplication& app, const QString& path) {
    PDFViewer viewer;
    viewer.resize(900, 1000);
    viewer.show();
    // An A4 page 96 dpi wide, with the viewer's margins.
    viewer.resize(viewer.width() - viewer.viewport()->width() + pixelWidth + 24, 1000);
    // In the program the viewer is made with the window, well before a first file is shown: its PDF
    // reader has started by then, as the floor's process has loaded poppler before its clock starts
    // (beside the load too, where the reader's start takes longer).
    QEventLoop settling;
    QTimer::singleShot(2500, &settling, &QEventLoop::quit);
    settling.exec();

    QSet<int> rendered;
    QObject::connect(&viewer, &PDFViewer::pageRendered, [&](int page) { rendered.insert(page); });
    const auto paintedOnceThere = [&](int page) {
        while (!rendered.contains(page)) app.processEvents(QEventLoop::WaitForMoreEvents);
        viewer.viewport()->repaint();
    };

    const double memoryBefore = bench::residentMemoryMiB();
    const double cpuStart = bench::cpuSecondsWithChildren();
    const double start = bench::now();
    viewer.showFile(path);
    paintedOnceThere(0);
    const double first = bench::now() - start;
    const double cpuFirst = bench::cpuSecondsWithChildren() - cpuStart;
    double slowest = 0;
    for (int page = 1; page < pagesScrolled; ++page) {
        const double step = bench::now();
        viewer.goToPage(page);
        paintedOnceThere(page);
        slowest = std::max(slowest, bench::now() - step);
    }
    const double scroll = bench::now() - start;
    const double cpuScroll = bench::cpuSecondsWithChildren() - cpuStart;
    std::printf("%f %f %f %f %f %f %f\n", first * 1000, scroll * 1000, slowest * 1000, memoryBefore,
                bench::residentMemoryMiB(), cpuFirst * 1000, cpuScroll * 1000);
    return 0;
}

// The floor in a process of its own: the same pages rendered at the viewer's width, one after the
// other; prints the milliseconds to the first page's image and to the last one's, on the clock and of
// CPU time.
int renderDirectly(const QString& path) {
    const double cpuStart = bench::cpuSeconds();
    const double start = bench::now();
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document) return 1;
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    document->setRenderHint(Poppler::Document::TextHinting, true);
    document->setRenderHint(Poppler::Document::TextSlightHinting, true);
    double first = 0, cpuFirst = 0;
    for (int index = 0; index < pagesScrolled; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        if (!page) return 1;
        const double dpi = 72.0 * pixelWidth / page->pageSizeF().width();
        if (page->renderToImage(dpi, dpi).width() < pixelWidth - 1) return 1;
        if (index == 0) {
            first = bench::now() - start;
            cpuFirst = bench::cpuSeconds() - cpuStart;
        }
    }
    std::printf("%f %f %f %f\n", first * 1000, (bench::now() - start) * 1000, cpuFirst * 1000,
                (bench::cpuSeconds() - cpuStart) * 1000);
    return 0;
}

// The numbers a child run of this program printed; empty when it failed.
QList<QByteArray> childRun(const QStringList& arguments, qsizetype expected) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(600000) || child.exitCode() != 0) return {};
    const QList<QByteArray> values = child.readAllStandardOutput().simplified().split(' ');
    return values.size() == expected ? values : QList<QByteArray>();
}

double median(std::vector<double> values) { return bench::percentile(std::move(values), 50); }

// The medians of the runs under one condition.
struct Figures {
    std::vector<double> first, scroll, slowest, before, after, cpuFirst, cpuScroll;
    std::vector<double> floorFirst, floorScroll, floorCPUFirst, floorCPUScroll, popplerFirst, popplerScroll;
    bool withPdftoppm = true;
};

// The runs under one condition: each measures the viewer, then its floor (then pdftoppm on the same
// pages when `withPdftoppm`), so that a load that changes during the runs weighs on all sides alike.
// False when a side failed.
bool measureRuns(const QString& path, QTemporaryDir& dir, Figures& figures) {
    for (int run = 0; run < runs; ++run) {
        const QList<QByteArray> values = childRun({"--measure", path}, 7);
        if (values.isEmpty()) return false;
        figures.first.push_back(values[0].toDouble());
        figures.scroll.push_back(values[1].toDouble());
        figures.slowest.push_back(values[2].toDouble());
        figures.before.push_back(values[3].toDouble());
        figures.after.push_back(values[4].toDouble());
        figures.cpuFirst.push_back(values[5].toDouble());
        figures.cpuScroll.push_back(values[6].toDouble());
        const QList<QByteArray> floor = childRun({"--floor", path}, 4);
        if (floor.isEmpty()) {
            std::printf("floor: poppler could not render the pages\n");
            return false;
        }
        figures.floorFirst.push_back(floor[0].toDouble());
        figures.floorScroll.push_back(floor[1].toDouble());
        figures.floorCPUFirst.push_back(floor[2].toDouble());
        figures.floorCPUScroll.push_back(floor[3].toDouble());
        if (!figures.withPdftoppm) continue;
        const QString out = dir.filePath(QString("run%1").arg(run));
        QDir().mkpath(out + "/first");
        QDir().mkpath(out + "/scroll");
        figures.popplerFirst.push_back(pdftoppm(path, 1, out + "/first"));
        figures.popplerScroll.push_back(pdftoppm(path, pagesScrolled, out + "/scroll"));
        QDir(out).removeRecursively();
        if (figures.popplerFirst.back() < 0 || figures.popplerScroll.back() < 0) figures.withPdftoppm = false;
    }
    return true;
}

// The figures of one condition, each line starting with `condition`.
void printFigures(const char* condition, const Figures& f) {
    std::printf(
        "%s: tessora: first page painted after %.0f ms; %d pages gone through and painted after %.0f ms "
        "(%.1f ms a page, slowest step %.0f ms)\n",
        condition, median(f.first), pagesScrolled, median(f.scroll), median(f.scroll) / pagesScrolled,
        median(f.slowest));
    std::printf("%s: tessora: resident memory %.0f MiB before opening, %.0f MiB after the scroll\n", condition,
                median(f.before), median(f.after));
    std::printf("%s: floor, poppler renderToImage called directly: first page %.0f ms, %d pages %.0f ms\n",
                condition, median(f.floorFirst), pagesScrolled, median(f.floorScroll));
    std::printf("%s: ratio tessora / floor: first page %.2f, %d pages %.2f\n", condition,
                median(f.first) / median(f.floorFirst), pagesScrolled, median(f.scroll) / median(f.floorScroll));
    std::printf(
        "%s: CPU time, tessora with its PDF readers: first page %.0f ms, %d pages %.0f ms; floor: first "
        "page %.0f ms, %d pages %.0f ms\n",
        condition, median(f.cpuFirst), pagesScrolled, median(f.cpuScroll), median(f.floorCPUFirst),
        pagesScrolled, median(f.floorCPUScroll));
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--measure") return measure(app, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--floor") return renderDirectly(QString::fromLocal8Bit(argv[2]));

    bench::printLoad("pdfviewer", "start");
    QTemporaryDir dir(QDir::tempPath() + "/tessora-bench-XXXXXX");
    const QString path = dir.filePath("manuals.pdf");
    if (!makeDocument(path, dir.path())) {
        std::printf("no document: groff and the manual pages are needed (scripts/install-deps --bench)\n");
        return 1;
    }
    std::printf("document: %d A4 pages of manual pages set by groff, %.1f MiB; medians of %d runs\n",
                pagesWanted, double(QFileInfo(path).size()) / (1024.0 * 1024.0), runs);

    Figures quiet;
    if (!measureRuns(path, dir, quiet)) return 1;
    printFigures("quiet", quiet);
    if (!quiet.withPdftoppm) {
        std::printf("pdftoppm: not installed (scripts/install-deps --bench installs it), no comparison\n");
    } else {
        std::printf(
            "quiet: peer, pdftoppm -r 96 (process start and image files, no ratio): first page %.0f ms, %d "
            "pages %.0f ms\n",
            median(quiet.popplerFirst), pagesScrolled, median(quiet.popplerScroll));
    }

    // The same beside a fixed load on the same cores, as on a desktop where other programs work: both
    // sides share the cores with the same number of busy processes.
    Figures loaded;
    loaded.withPdftoppm = false;
    int busy = 0;
    {
        const bench::CPULoad load(loadPerCore);
        busy = load.processes();
        if (!measureRuns(path, dir, loaded)) return 1;
    }
    const QByteArray condition = QByteArray("loaded (") + QByteArray::number(busy) + " busy processes on " +
                                 QByteArray::number(bench::coresAllowed()) + " cores)";
    printFigures(condition.constData(), loaded);
    bench::printLoad("pdfviewer", "end");
    return 0;
}
