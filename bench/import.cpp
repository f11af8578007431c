// Batch import of 2,000 real files (PDFs set with groff from the system's manual pages, and plain
// text) from the import folder into a fresh library, against the floor of copying the same files with
// cp and running pdftotext on each PDF.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "import/ImportRecords.h"
#include "storage/Library.h"
#include "support/BenchCorpus.h"
#include "support/BenchSupport.h"

using namespace tessora;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString source = bench::importCorpus();
    const QStringList files = bench::filesOf(source);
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
    for (const QString& file : bench::filesOf(work.filePath("floor")))
        if (file.endsWith(".pdf")) bench::runProgram("pdftotext", {file, file + ".txt"});
    const double floorSeconds = bench::now() - floorStart;

    // The import: a fresh library, the files in its import folder, settled (older than the quiet window).
    const auto library = bench::libraryWithImportFolder(work.filePath("Bibliothek"), files);
    const double importStart = bench::now();
    const ImportReport report = bench::importFolderContents(library);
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
