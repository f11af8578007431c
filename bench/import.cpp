// Batch import of 2,000 real files (PDFs set with groff from the system's manual pages, and plain
// text) from the import folder into a fresh library, against the floor of copying the same files with
// cp and running pdftotext on each PDF.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>
#include <atomic>
#include <cstdio>

#include "import/ImportService.h"
#include "storage/Library.h"
#include "support/BenchSupport.h"

using namespace tessora;

namespace {

constexpr int pdfCount = 500;
constexpr int textCount = 1500;

QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput();
}

// The corpus is made once and kept in the cache folder: setting 500 pages with groff takes a while.
QString corpus() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           "/tessora-bench/import-corpus";
    QDir dir(folder);
    if (dir.exists() && dir.entryList(QDir::Files).size() == pdfCount + textCount) return folder;
    dir.removeRecursively();
    QDir().mkpath(folder);

    std::printf("making the corpus in %s …\n", qPrintable(folder));
    std::fflush(stdout);
    // Different pages for the PDFs and the texts, so that no two files share their content.
    const auto pages = bench::manPages(pdfCount * 2 + textCount);
    const size_t pdfCandidates = std::min(pages.size(), size_t(pdfCount) * 2);
    std::vector<const bench::ManPage*> forPDF;
    for (size_t i = 0; i < pdfCandidates; ++i) forPDF.push_back(&pages[i]);
    std::atomic<int> made{0};
    QtConcurrent::blockingMap(forPDF, [&](const bench::ManPage* page) {
        if (made.load() >= pdfCount) return;
        const QByteArray pdf = run("groff", {"-man", "-Tpdf"}, run("gzip", {"-dc", page->path}));
        if (pdf.size() < 1000 || made.fetch_add(1) >= pdfCount) return;
        QFile out(dir.filePath(page->name + "." + page->section + ".pdf"));
        if (out.open(QIODevice::WriteOnly)) out.write(pdf);
    });
    int texts = 0;
    for (size_t i = pdfCandidates; i < pages.size() && texts < textCount; ++i) {
        QFile out(dir.filePath(pages[i].name + "." + pages[i].section + ".txt"));
        if (out.exists() || !out.open(QIODevice::WriteOnly)) continue;
        out.write(pages[i].text.toUtf8());
        ++texts;
    }
    return folder;
}

QStringList filesOf(const QString& folder) {
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) files << folder + "/" + name;
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString source = corpus();
    const QStringList files = filesOf(source);
    qint64 bytes = 0;
    int pdfs = 0;
    for (const QString& file : files) {
        bytes += QFileInfo(file).size();
        if (file.endsWith(".pdf")) ++pdfs;
    }
    std::printf("corpus: %lld files (%d PDF), %.1f MB\n", qlonglong(files.size()), pdfs, double(bytes) / 1e6);

    QTemporaryDir work(QDir::tempPath() + "/tessora-bench-import-XXXXXX");

    // Floor: cp of all files, then pdftotext on each PDF.
    const double floorStart = bench::now();
    QProcess::execute("cp", QStringList{"-r", source, work.filePath("floor")});
    for (const QString& file : filesOf(work.filePath("floor")))
        if (file.endsWith(".pdf")) run("pdftotext", {file, file + ".txt"});
    const double floorSeconds = bench::now() - floorStart;

    // The import: a fresh library, the files in its import folder, settled (older than the quiet window).
    auto library = std::make_shared<Library>(work.filePath("Bibliothek"));
    for (const QString& file : files)
        QFile::copy(file, library->importURL() + "/" + QFileInfo(file).fileName());
    QThread::msleep(static_cast<unsigned long>(ImportService::quietWindow * 1000 + 200));

    const double importStart = bench::now();
    const QStringList listed = ImportService::filesInImportFolder(library->importURL());
    const auto filtered = ImportService::filterExistingDuplicates(listed, *library);
    ImportService service(library);
    const ImportReport report =
        service.importBatch(filtered.kept, std::nullopt, DocumentState::inbox, false, {}, {});
    const double importSeconds = bench::now() - importStart;
    library->close();

    std::printf("import: %s\n", qPrintable(report.summary()));
    std::printf("import: %.2f s, %.0f files/s\n", importSeconds, double(files.size()) / importSeconds);
    std::printf("floor (cp + pdftotext): %.2f s, %.0f files/s\n", floorSeconds,
                double(files.size()) / floorSeconds);
    std::printf("ratio import/floor: %.2f\n", importSeconds / floorSeconds);
    std::printf("peak memory: %.0f MiB\n", bench::peakMemoryMiB());
    return report.failed.empty() ? 0 : 1;
}
