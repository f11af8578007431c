// Text extraction from real PDFs against poppler's pdftotext on the same files.
// The PDFs are made at run time from the system's manual pages (groff's PDF output), plus the PDFs
// under /usr/share/doc; nothing of them is kept.
#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <cstdio>

#include "support/BenchSupport.h"
#include "text/TextExtractor.h"

using namespace tessora;

namespace {

// The manual page's source through groff's PDF output; empty when groff fails.
QByteArray manPagePdf(const QString& source) {
    QProcess gzip;
    gzip.start("gzip", {"-dc", source});
    if (!gzip.waitForFinished(30000)) return {};
    QProcess groff;
    groff.start("groff", {"-t", "-man", "-Tpdf"});
    if (!groff.waitForStarted()) return {};
    groff.write(gzip.readAllStandardOutput());
    groff.closeWriteChannel();
    if (!groff.waitForFinished(60000) || groff.exitCode() != 0) return {};
    return groff.readAllStandardOutput();
}

qsizetype pdftotextCharacters(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-q", path, "-"});
    if (!p.waitForFinished(60000)) return -1;
    return QString::fromUtf8(p.readAllStandardOutput()).size();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (QStandardPaths::findExecutable("groff").isEmpty() ||
        QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        std::printf("textextract: groff and pdftotext are needed (scripts/install-deps --bench)\n");
        return 1;
    }
    QTemporaryDir dir;
    const double madeAt = bench::now();
    const std::vector<bench::ManPage> pages = bench::manPages(300);
    QStringList sources;
    for (const auto& page : pages) sources << page.path;
    const QList<QByteArray> pdfs = QtConcurrent::blockingMapped(sources, manPagePdf);
    QStringList files;
    qint64 bytes = 0;
    for (qsizetype i = 0; i < pdfs.size(); ++i) {
        if (pdfs[i].isEmpty()) continue;
        const QString path = dir.filePath(QString("%1.pdf").arg(i, 4, 10, QChar('0')));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(pdfs[i]) != pdfs[i].size()) continue;
        files << path;
        bytes += pdfs[i].size();
    }
    QDirIterator docs("/usr/share/doc", {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
    int docPdfs = 0;
    while (docs.hasNext()) {
        const QString path = docs.next();
        files << path;
        bytes += QFileInfo(path).size();
        ++docPdfs;
    }
    std::printf(
        "textextract: %lld PDFs (%lld from manual pages, %d from /usr/share/doc), %.1f MB, made in %.1f s\n",
        qlonglong(files.size()), qlonglong(files.size() - docPdfs), docPdfs, double(bytes) / 1e6,
        bench::now() - madeAt);

    // Best of three rounds for each side, one file after another as the import works.
    double ours = 1e9, theirs = 1e9;
    qint64 ourCharacters = 0, theirCharacters = 0, ourPages = 0;
    std::vector<double> perFile;
    for (int round = 0; round < 3; ++round) {
        ourCharacters = ourPages = 0;
        perFile.clear();
        const double start = bench::now();
        for (const QString& file : files) {
            const double t = bench::now();
            const ExtractedText extracted = TextExtractor::extractPDF(file);
            perFile.push_back(bench::now() - t);
            ourCharacters += extracted.text.size();
            ourPages += extracted.pageCount;
        }
        ours = std::min(ours, bench::now() - start);

        theirCharacters = 0;
        const double startTheirs = bench::now();
        for (const QString& file : files) theirCharacters += pdftotextCharacters(file);
        theirs = std::min(theirs, bench::now() - startTheirs);
    }
    std::printf(
        "textextract: TextExtractor::extractPDF %.2f s for %lld pages, %lld characters "
        "(per file median %.1f ms, p95 %.1f ms, max %.1f ms)\n",
        ours, qlonglong(ourPages), qlonglong(ourCharacters), bench::percentile(perFile, 50) * 1000,
        bench::percentile(perFile, 95) * 1000, bench::percentile(perFile, 100) * 1000);
    std::printf("textextract: pdftotext %.2f s, %lld characters\n", theirs, qlonglong(theirCharacters));
    std::printf("textextract: ratio %.2f (TextExtractor time / pdftotext time, aim <= 1.20)\n",
                ours / theirs);
    std::printf("textextract: peak memory %.0f MiB\n", bench::peakMemoryMiB());
    return 0;
}
