// The files the import benchmarks bring in, made from the running system's manual pages.
#include "BenchCorpus.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent>
#include <atomic>
#include <cstdio>

#include "BenchSupport.h"
#include "import/ImportService.h"
#include "storage/Library.h"

namespace tessora::bench {

namespace {

// Together with textCount this is also the test of a finished corpus: importCorpus reuses the
// cache folder only when it holds exactly 500 + 1,500 = 2,000 files.
constexpr int pdfCount = 500;
constexpr int textCount = 1500;

}  // namespace

QByteArray runProgram(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) return {};
    process.write(input);
    // Closing the channel gives the program its end of input; one that reads standard input to the
    // end, as groff does here, would otherwise wait until the two minutes ran out.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput();
}

QString importCorpus() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           "/tessora-bench/import-corpus";
    QDir dir(folder);
    // Any other count, such as that of an interrupted run, discards the whole folder, so that no
    // leftover is mixed with the new files or takes the name of one.
    if (dir.exists() && dir.entryList(QDir::Files).size() == pdfCount + textCount) return folder;
    dir.removeRecursively();
    QDir().mkpath(folder);

    std::printf("making the corpus in %s …\n", qPrintable(folder));
    std::fflush(stdout);
    // Different pages for the PDFs and the texts (a page that is a byte-identical copy of another still
    // gives a duplicate).
    const auto pages = manPages(pdfCount * 2 + textCount);
    // Twice as many candidates as PDFs wanted, since some pages give no usable PDF. With enough
    // pages, indexes 0 to 999 are for PDFs and the texts begin at 1,000, so the two sets share no
    // page.
    const size_t pdfCandidates = std::min(pages.size(), size_t(pdfCount) * 2);
    std::vector<const ManPage*> forPDF;
    for (size_t i = 0; i < pdfCandidates; ++i) forPDF.push_back(&pages[i]);
    std::atomic<int> made{0};
    QtConcurrent::blockingMap(forPDF, [&](const ManPage* page) {
        // Only a shortcut that saves running groff for the remaining candidates; the limit itself
        // is kept by the fetch_add below.
        if (made.load() >= pdfCount) return;
        const QByteArray pdf =
            runProgram("groff", {"-man", "-Tpdf"}, runProgram("gzip", {"-dc", page->path}));
        // The size is tested first, so a failed or tiny PDF takes no number. The atomic count then
        // lets 500 of the parallel workers through and turns back those that finish later. Which
        // pages become PDFs therefore depends on timing.
        if (pdf.size() < 1000 || made.fetch_add(1) >= pdfCount) return;
        QFile out(dir.filePath(page->name + "." + page->section + ".pdf"));
        if (out.open(QIODevice::WriteOnly)) out.write(pdf);
    });
    int texts = 0;
    for (size_t i = pdfCandidates; i < pages.size() && texts < textCount; ++i) {
        QFile out(dir.filePath(pages[i].name + "." + pages[i].section + ".txt"));
        // A name that is already there is passed over without being counted, and the next page
        // takes its place.
        if (out.exists() || !out.open(QIODevice::WriteOnly)) continue;
        out.write(pages[i].text.toUtf8());
        ++texts;
    }
    return folder;
}

std::shared_ptr<Library> libraryWithImportFolder(const QString& root, const QStringList& files) {
    auto library = std::make_shared<Library>(root);
    for (const QString& file : files)
        QFile::copy(file, library->importURL() + "/" + QFileInfo(file).fileName());
    // What earlier runs and the copies wrote goes to the disk now, not during the run that follows.
    ::sync();
    // The window is in seconds and the sleep in milliseconds; the extra 200 ms put even the file
    // copied last past the window.
    QThread::msleep(static_cast<unsigned long>(ImportService::quietWindow * 1000 + 200));
    return library;
}

ImportReport importFolderContents(const std::shared_ptr<Library>& library) {
    const QStringList listed = ImportService::filesInImportFolder(library->importURL());
    // Files whose content the library already knows are dropped here, so the report covers just
    // the files handed to the batch.
    const auto kept = ImportService::filterExistingDuplicates(listed, *library);
    ImportService service(library);
    return service.importBatch(kept.kept, std::nullopt, DocumentState::inbox, false, {}, {});
}

QStringList filesOf(const QString& folder) {
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) files << folder + "/" + name;
    return files;
}

}  // namespace tessora::bench
