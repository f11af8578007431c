// Text extraction from real PDFs, one file after another as the import works (one PDF reader process
// kept for the whole run), against its floor: the same reading of the pages (PDFText::pagesText, poppler
// in this process) without the separate reader process and its pipe. The ratio is printed only when the
// floor gives every file the same text. Beside them, without a ratio, poppler's Page::text summed over
// the pages (no page separators) and pdftotext as peers whose output is not the same (pdftotext's layout
// drops and merges characters differently): one process over all pages of all files (merged into one
// PDF with pdfunite, so that no process start-up is counted) and one process per file, whose time is
// mostly process start-up. The PDFs are made at run time from the system's manual pages (groff's PDF
// output), plus the PDFs under /usr/share/doc; nothing of them is kept.
#include <poppler-qt6.h>

#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <cstdio>
#include <functional>

#include "platform/PDFText.h"
#include "support/BenchSupport.h"
#include "text/PDFReading.h"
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
    if (!p.waitForFinished(120000)) return -1;
    return QString::fromUtf8(p.readAllStandardOutput()).size();
}

// The file's text as the PDF reader reads it, in this process.
QString pagesText(const QString& path) {
    const auto document = PDFText::openReadable(path);
    return document ? PDFText::pagesText(*document, TextExtractor::kMaxCharacters) : QString();
}

// Every page's text through poppler, the pages of one file after another.
qsizetype popplerCharacters(const QString& path) {
    const auto document = Poppler::Document::load(path);
    if (!document) return 0;
    qsizetype characters = 0;
    for (int i = 0; i < document->numPages(); ++i)
        if (const auto page = document->page(i)) characters += page->text(QRectF()).size();
    return characters;
}

// Runs every side once per round, the sides in turn, for three rounds, and answers each side's best
// time: a load that changes during the runs weighs on all sides alike.
std::vector<double> bestOfThreeRounds(const std::vector<std::function<void()>>& sides) {
    std::vector<double> best(sides.size(), 1e9);
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < sides.size(); ++i) {
            const double start = bench::now();
            sides[i]();
            best[i] = std::min(best[i], bench::now() - start);
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::printLoad("textextract", "start");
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

    const QString merged = dir.filePath("merged.pdf");
    if (QProcess::execute("pdfunite", QStringList(files) << merged) != 0) {
        std::printf("textextract: pdfunite could not merge the files\n");
        return 1;
    }
    qint64 ourCharacters = 0, ourPages = 0, mergedCharacters = 0, popplerChars = 0, perFileCharacters = 0;
    std::vector<double> perFile;
    QStringList ourTexts, floorTexts;
    const std::vector<double> best = bestOfThreeRounds({
        [&] {
            ourCharacters = ourPages = 0;
            perFile.clear();
            ourTexts.clear();
            const PDFReading::ReaderSession reader;
            for (const QString& file : files) {
                const double t = bench::now();
                const ExtractedText extracted = TextExtractor::extractPDF(file);
                perFile.push_back(bench::now() - t);
                ourCharacters += extracted.text.size();
                ourPages += extracted.pageCount;
                ourTexts << extracted.text;
            }
        },
        [&] {
            floorTexts.clear();
            for (const QString& file : files) floorTexts << pagesText(file);
        },
        [&] { mergedCharacters = pdftotextCharacters(merged); },
        [&] {
            popplerChars = 0;
            for (const QString& file : files) popplerChars += popplerCharacters(file);
        },
        [&] {
            perFileCharacters = 0;
            for (const QString& file : files) perFileCharacters += pdftotextCharacters(file);
        },
    });
    const double ours = best[0], floor = best[1], oneProcess = best[2], poppler = best[3],
                 processPerFile = best[4];
    qsizetype same = 0;
    for (qsizetype i = 0; i < ourTexts.size() && i < floorTexts.size(); ++i)
        if (ourTexts[i] == floorTexts[i]) ++same;

    std::printf(
        "textextract: TextExtractor::extractPDF %.2f s for %lld pages, %lld characters "
        "(per file median %.1f ms, p95 %.1f ms, max %.1f ms)\n",
        ours, qlonglong(ourPages), qlonglong(ourCharacters), bench::percentile(perFile, 50) * 1000,
        bench::percentile(perFile, 95) * 1000, bench::percentile(perFile, 100) * 1000);
    std::printf(
        "textextract: floor, the same reading in this process: %.2f s, the same text for %lld of %lld "
        "files\n",
        floor, qlonglong(same), qlonglong(files.size()));
    // A floor is one only while it gives the same output.
    if (same == files.size())
        std::printf("textextract: ratio to the floor %.2f (aim <= 1.20)\n", ours / floor);
    else
        std::printf("textextract: the floor gave other text: no ratio\n");
    std::printf(
        "textextract: peer, poppler Page::text summed over the pages: %.2f s, %lld characters (no ratio)\n",
        poppler, qlonglong(popplerChars));
    std::printf(
        "textextract: peer, one pdftotext process over the merged pages: %.2f s, %lld characters "
        "(other output, no ratio)\n",
        oneProcess, qlonglong(mergedCharacters));
    std::printf("textextract: peer, one pdftotext process per file: %.2f s, %lld characters\n",
                processPerFile, qlonglong(perFileCharacters));
    std::printf("textextract: peak memory %.0f MiB\n", bench::peakMemoryMiB());
    bench::printLoad("textextract", "end");
    return 0;
}
