// OCR of 20 scanned pages (Debian manual pages, ten English and ten German, drawn as 300 dpi greyscale
// JPEG scans of A4 pages, each page one image) on four sides, each recognising German and English with
// one job and one recogniser thread, each timed on the clock and in CPU time (its child processes
// included) on the same input:
//   - tessora, as its OCR queue runs a document (one PDF reader shared by the run's threads);
//   - its floor, the bare Tesseract engine (LSTM, automatic page segmentation, each line's text, box and
//     confidence read) on the same page images, page by page: each page's image decoded at its own
//     resolution and recognised, the least work that recognises such a page;
//   - the tesseract program on the same page images, writing a PDF with its text layer;
//   - Debian's ocrmypdf as a peer without a ratio (it also converts to PDF/A and optimises).
// Each side's word accuracy is measured against the drawn text (longest common word sequence per page,
// so that words out of order count as missing), for each language apart. The OCR's memory is that of the
// program's process (its peak during the run, and that peak less what the process held before) and that
// of its PDF reader apart. Two rounds, the sides in turn (the second in the opposite order), the better run
// of each.
//
// Then one English and one German page scanned askew, turned by 0, 0.6, 1.5, 3, 4.5, 6 and 9 degrees
// (the English one clockwise, the German one anticlockwise), through tessora and ocrmypdf: for each angle,
// the share of the text layer's words (as poppler reads them) whose middle lies inside the drawn word of
// the same text, the share of drawn words whose middle lies under a word of the layer, the word accuracy,
// the share of the straight page's layer words that the turned page's layer holds, and the lines poppler
// reads for the lines drawn.
#include <poppler-qt6.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <vector>

#include "ocr/SearchablePDF.h"
#include "platform/PDFText.h"
#include "support/BenchSupport.h"
#include "text/PDFReading.h"

using namespace tessora;

namespace {

constexpr double pageWidth = 595, pageHeight = 842, margin = 56, fontPoints = 10, dpi = 300;
constexpr double scale = dpi / 72;
constexpr size_t pagesWanted = 20;

// The lines of one A4 page filled with the text's words in DejaVu Sans.
QStringList layOut(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    const double width = (pageWidth - 2 * margin) * scale;
    const int linesPerPage = int((pageHeight - 2 * margin) / (fontPoints * 1.45));
    QStringList lines;
    QString current;
    for (const QString& word : text.split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : current + ' ' + word;
        if (metrics.horizontalAdvance(candidate) <= width) {
            current = candidate;
            continue;
        }
        if (!current.isEmpty()) lines << current;
        if (lines.size() == linesPerPage) return lines;
        current = metrics.horizontalAdvance(word) <= width ? word : QString();
    }
    if (!current.isEmpty() && lines.size() < linesPerPage) lines << current;
    return lines;
}

// A word as drawn on a scan: its text and its box from the font's ascent to its descent, in points from
// the page's top left, turned with the page.
struct DrawnWord {
    QString text;
    QPolygonF box;
};

// The scan of the lines as a JPEG, turned by `degrees` about the page's middle (clockwise for positive
// angles); `drawn`, when given, receives the words.
QByteArray scanOf(const QStringList& lines, const QFont& font, double degrees = 0,
                  std::vector<DrawnWord>* drawn = nullptr) {
    QImage image(int(pageWidth * scale), int(pageHeight * scale), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QTransform turn;
    turn.translate(image.width() / 2.0, image.height() / 2.0);
    turn.rotate(degrees);
    turn.translate(-image.width() / 2.0, -image.height() / 2.0);
    painter.setTransform(turn);
    painter.setFont(font);
    painter.setPen(QColor(25, 25, 25));
    const QFontMetricsF metrics(font);
    double y = (margin + fontPoints) * scale;
    for (const QString& line : lines) {
        painter.drawText(QPointF(margin * scale, y), line);
        qsizetype start = 0;
        for (const QString& word : line.split(u' ')) {
            const double left = margin * scale + metrics.horizontalAdvance(line.left(start));
            start += word.size() + 1;
            if (!drawn || word.isEmpty()) continue;
            const QRectF box(left, y - metrics.ascent(), metrics.horizontalAdvance(word),
                             metrics.ascent() + metrics.descent());
            drawn->push_back(
                {word, QTransform::fromScale(1 / scale, 1 / scale).map(turn.map(QPolygonF(box)))});
        }
        y += fontPoints * 1.45 * scale;
    }
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return jpeg;
}

QByteArray scannedDocument(const std::vector<QByteArray>& jpegs) {
    QPDF pdf;
    pdf.emptyPDF();
    for (const QByteArray& jpeg : jpegs) {
        QPDFObjectHandle image = pdf.newStream(jpeg.toStdString());
        QPDFObjectHandle dict = image.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(int(pageWidth * scale)));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(int(pageHeight * scale)));
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        dict.replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>");
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
        resources.getKey("/XObject").replaceKey("/Scan", image);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", pdf.newStream("q 595 0 0 842 0 0 cm /Scan Do Q\n"));
        QPDFPageObjectHelper helper(pdf.makeIndirectObject(page));
        QPDFPageDocumentHelper(pdf).addPage(helper, false);
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setCompressStreams(false);
    writer.write();
    auto bytes = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(bytes->getBuffer()), qsizetype(bytes->getSize()));
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A word without the punctuation at its ends.
QString bare(QString word) {
    static const QRegularExpression edges(R"(^[^\w]+|[^\w]+$)",
                                          QRegularExpression::UseUnicodePropertiesOption);
    return word.remove(edges);
}

QStringList wordsOf(const QString& text) {
    QStringList words;
    for (const QString& word : text.split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts))
        if (const QString b = bare(word); !b.isEmpty()) words << b;
    return words;
}

// The share of the source's words that the recognised text holds in order.
double wordAccuracy(const QStringList& source, const QStringList& recognised) {
    if (source.isEmpty()) return 1;
    std::vector<int> previous(size_t(recognised.size()) + 1, 0), row(previous.size(), 0);
    for (const QString& word : source) {
        for (qsizetype j = 0; j < recognised.size(); ++j)
            row[size_t(j) + 1] = word == recognised[j] ? previous[size_t(j)] + 1
                                                       : std::max(previous[size_t(j) + 1], row[size_t(j)]);
        std::swap(previous, row);
    }
    return double(previous.back()) / double(source.size());
}

// The words of each page as poppler reads the PDF's text, in its order.
std::vector<QStringList> pageWords(const QByteArray& pdf) {
    std::vector<QStringList> pages;
    auto document = PDFText::openData(pdf);
    if (!document) return pages;
    for (int i = 0; i < document->numPages(); ++i) {
        auto page = document->page(i);
        pages.push_back(page ? wordsOf(page->text(QRectF())) : QStringList());
    }
    return pages;
}

// The mean word accuracy of the pages of one language ("" for all).
double meanAccuracy(const std::vector<QStringList>& source, const std::vector<QStringList>& recognised,
                    const QStringList& languages, const QString& language = {}) {
    double sum = 0;
    int count = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        if (!language.isEmpty() && languages[qsizetype(i)] != language) continue;
        sum += wordAccuracy(source[i], i < recognised.size() ? recognised[i] : QStringList());
        ++count;
    }
    return count == 0 ? 0 : sum / count;
}

QString dataFolder() {
    return qEnvironmentVariableIsSet("TESSDATA_PREFIX")
               ? qEnvironmentVariable("TESSDATA_PREFIX")
               : QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

// The bare engine, started once, over the page images, each decoded and recognised in turn; the words of
// each page.
std::vector<QStringList> recogniseBare(const std::vector<QByteArray>& jpegs) {
    std::vector<QStringList> pages;
    tesseract::TessBaseAPI engine;
    if (engine.Init(dataFolder().toUtf8().constData(), "deu+eng", tesseract::OEM_LSTM_ONLY) != 0)
        return pages;
    engine.SetVariable("debug_file", "/dev/null");
    for (const QByteArray& jpeg : jpegs) {
        const QImage image = QImage::fromData(jpeg, "JPG").convertToFormat(QImage::Format_Grayscale8);
        engine.SetPageSegMode(tesseract::PSM_AUTO);
        engine.SetImage(image.constBits(), image.width(), image.height(), 1, int(image.bytesPerLine()));
        engine.SetSourceResolution(int(dpi));
        QStringList lines;
        if (engine.Recognize(nullptr) == 0) {
            std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
            if (it) {
                do {
                    const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                    int left = 0, top = 0, right = 0, bottom = 0;
                    if (text && it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom) &&
                        it->Confidence(tesseract::RIL_TEXTLINE) >= 0)
                        lines << QString::fromUtf8(text.get()).trimmed();
                } while (it->Next(tesseract::RIL_TEXTLINE));
            }
        }
        engine.Clear();
        pages.push_back(wordsOf(lines.join('\n')));
    }
    engine.End();
    return pages;
}

// A program run to its end; its merged output when it failed.
QString runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30 * 60 * 1000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        const QString output = QString::fromUtf8(process.readAll().trimmed());
        return output.isEmpty() ? QStringLiteral("no output") : output;
    }
    return {};
}

// The best time on the clock and the best CPU time of a side over the rounds, in seconds per page.
struct Times {
    double wall = 1e9, cpu = 1e9;
    void take(double seconds, double cpuSeconds, int pages) {
        wall = std::min(wall, seconds / pages);
        cpu = std::min(cpu, cpuSeconds / pages);
    }
};

// Runs `side`, timing it on the clock and in the CPU time of this process and its children.
void timed(Times& times, int pages, const std::function<void()>& side) {
    const double start = bench::now(), cpuStart = bench::cpuSecondsWithChildren();
    side();
    times.take(bench::now() - start, bench::cpuSecondsWithChildren() - cpuStart, pages);
}

// What tessora's OCR used of memory in one run: its process's peak, that peak less what the process held
// before, and its PDF reader's peak, in MiB.
struct Memory {
    double peak = 0, own = 0, reader = 0;
};

// The OCR of the PDF as the program's OCR queue runs a document, with one PDF reader shared by the run's
// threads; `memory`, when given, receives what it used.
SearchablePDFResult ocr(const QString& input, Memory* memory = nullptr) {
    const double before = bench::statusMemoryMiB("VmRSS");
    bench::resetPeakMemory();
    PDFReading::SharedReader reader;
    SearchablePDFResult result;
    {
        const PDFReading::SharedReader::Use reading(reader);
        result = SearchablePDF::makeSearchable(
            input, {"de-DE", "en-US"}, [](int, int) {}, [] { return false; });
    }
    if (memory) {
        memory->peak = bench::statusMemoryMiB("VmHWM");
        memory->own = memory->peak - before;
        for (const bench::ChildProcess& child : bench::childProcesses())
            if (child.command.startsWith(QLatin1String("tessora-pdf")))
                memory->reader = std::max(memory->reader, child.peakMemoryMiB);
    }
    return result;
}

// --- scans turned askew ---

// How the layer of one page lies on the drawn words.
struct Marks {
    int layerWords = 0, onOwnWord = 0;   // layer words whose text is drawn on the page, and those on it
    int drawnWords = 0, underLayer = 0;  // drawn words, and those whose middle a layer word covers
    int lines = 0;                       // the text lines poppler reads
    QStringList words;                   // the layer's words in poppler's order
};

Marks marksOf(const Poppler::Page& page, const std::vector<DrawnWord>& drawn) {
    Marks marks;
    QSet<QString> drawnTexts;
    for (const DrawnWord& word : drawn) drawnTexts.insert(bare(word.text));
    std::vector<QRectF> layer;
    for (const std::unique_ptr<Poppler::TextBox>& box : page.textList()) {
        layer.push_back(box->boundingBox());
        const QString text = bare(box->text());
        if (!drawnTexts.contains(text)) continue;
        ++marks.layerWords;
        const QPointF middle = box->boundingBox().center();
        for (const DrawnWord& word : drawn)
            if (bare(word.text) == text && word.box.containsPoint(middle, Qt::OddEvenFill)) {
                ++marks.onOwnWord;
                break;
            }
    }
    for (const DrawnWord& word : drawn) {
        ++marks.drawnWords;
        const QPointF middle = word.box.boundingRect().center();
        for (const QRectF& box : layer)
            if (box.contains(middle)) {
                ++marks.underLayer;
                break;
            }
    }
    const QString text = page.text(QRectF());
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().isEmpty()) ++marks.lines;
    marks.words = wordsOf(text);
    return marks;
}

double share(int part, int whole) { return whole == 0 ? 0 : 100.0 * part / whole; }

// The figures of each angle for the turned pages of one side's output.
void printSkewFigures(const char* side, const QByteArray& output, const std::vector<double>& angles,
                      const std::vector<std::vector<DrawnWord>>& drawn,
                      const std::vector<QStringList>& source, const std::vector<int>& drawnLines) {
    const std::unique_ptr<Poppler::Document> document = PDFText::openData(output);
    if (!document || document->numPages() != int(drawn.size())) {
        std::printf("%s: the turned scans' output cannot be read\n", side);
        return;
    }
    const size_t pagesPerAngle = drawn.size() / angles.size();
    std::vector<Marks> marks;
    for (int i = 0; i < document->numPages(); ++i)
        marks.push_back(marksOf(*document->page(i), drawn[size_t(i)]));
    for (size_t a = 0; a < angles.size(); ++a) {
        Marks sum;
        double accuracy = 0;
        int found = 0, straightWords = 0, lines = 0;
        for (size_t p = 0; p < pagesPerAngle; ++p) {
            const size_t i = a * pagesPerAngle + p;
            const Marks& m = marks[i];
            sum.layerWords += m.layerWords;
            sum.onOwnWord += m.onOwnWord;
            sum.drawnWords += m.drawnWords;
            sum.underLayer += m.underLayer;
            sum.lines += m.lines;
            lines += drawnLines[i];
            accuracy += wordAccuracy(source[i], m.words) / double(pagesPerAngle);
            // The straight page's layer words (each distinct word once) that this page's layer holds.
            const QSet<QString> here(m.words.begin(), m.words.end());
            const QStringList& straight = marks[p].words;
            for (const QString& word : QSet<QString>(straight.begin(), straight.end())) {
                ++straightWords;
                found += here.contains(word);
            }
        }
        std::printf(
            "%s, scans turned by %.1f°: layer words on their drawn word %.1f %% (aim >= 99), drawn words "
            "under a "
            "layer word %.1f %% (aim >= 99), word accuracy %.1f %%, the straight page's words found %.1f %%, "
            "%d lines read for %d drawn\n",
            side, angles[a], share(sum.onOwnWord, sum.layerWords), share(sum.underLayer, sum.drawnWords),
            100 * accuracy, share(found, straightWords), sum.lines, lines);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The tesseract program and ocrmypdf's tesseract run with one OpenMP thread, as ours does (see
    // VisionOCR): with more, its sections spin far longer than they compute.
    setenv("OMP_THREAD_LIMIT", "1", 1);
    QApplication app(argc, argv);
    bench::printLoad("ocr", "start");
    QTemporaryDir dir(QDir::tempPath() + "/tessora-bench-XXXXXX");

    std::vector<bench::ManPage> manPages = bench::manPages(pagesWanted / 2);
    const size_t english = manPages.size();
    for (bench::ManPage& page : bench::manPages(pagesWanted / 2, QStringLiteral("de")))
        manPages.push_back(page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(fontPoints * scale));
    std::vector<QByteArray> scans;
    std::vector<QStringList> sourceLines, sourceWords;
    QStringList languages;
    for (size_t i = 0; i < manPages.size(); ++i) {
        const QStringList lines = layOut(manPages[i].text, font);
        if (lines.size() < 10) continue;
        scans.push_back(scanOf(lines, font));
        sourceLines.push_back(lines);
        sourceWords.push_back(wordsOf(lines.join('\n')));
        languages << (i < english ? QStringLiteral("en") : QStringLiteral("de"));
    }
    if (scans.empty() || !languages.contains("en") || !languages.contains("de")) {
        std::printf("too few manual pages found (scripts/install-deps --bench installs them)\n");
        return 1;
    }
    const int pages = int(scans.size());
    const QString input = dir.filePath("scans.pdf");
    if (!writeFile(input, scannedDocument(scans))) return 1;
    QStringList imageFiles;
    for (size_t i = 0; i < scans.size(); ++i) {
        imageFiles << dir.filePath(QStringLiteral("page%1.jpg").arg(i));
        if (!writeFile(imageFiles.back(), scans[i])) return 1;
    }
    const QString imageList = dir.filePath("pages.txt");
    if (!writeFile(imageList, imageFiles.join('\n').toUtf8() + '\n')) return 1;
    qsizetype words = 0;
    for (const QStringList& w : sourceWords) words += w.size();
    std::printf(
        "pages: %d scanned A4 pages at 300 dpi (manual pages, %lld English and %lld German), %lld words\n",
        pages, static_cast<long long>(languages.count("en")), static_cast<long long>(languages.count("de")),
        static_cast<long long>(words));

    const QString tesseract = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    const QString ocrmypdf = QStandardPaths::findExecutable(QStringLiteral("ocrmypdf"));
    const QString cliOutput = dir.filePath("tesseract"), peerOutput = dir.filePath("ocrmypdf.pdf");
    SearchablePDFResult result;
    Memory memory;
    std::vector<QStringList> bareWords;
    Times ours, bare, cli, peer;
    QString cliFailure, peerFailure;
    double bareMemory = 0;
    const std::vector<std::function<void()>> sides = {
        [&] {
            Memory used;
            timed(ours, pages, [&] { result = ocr(input, &used); });
            if (memory.peak == 0 || used.peak < memory.peak) memory = used;
        },
        [&] {
            const double before = bench::statusMemoryMiB("VmRSS");
            bench::resetPeakMemory();
            timed(bare, pages, [&] { bareWords = recogniseBare(scans); });
            bareMemory = bench::statusMemoryMiB("VmHWM") - before;
        },
        [&] {
            if (tesseract.isEmpty() || !cliFailure.isEmpty()) return;
            QFile::remove(cliOutput + ".pdf");
            timed(cli, pages, [&] {
                cliFailure =
                    runProgram(tesseract, {imageList, cliOutput, "-l", "deu+eng", "--dpi", "300", "pdf"});
            });
        },
        [&] {
            if (ocrmypdf.isEmpty() || !peerFailure.isEmpty()) return;
            QFile::remove(peerOutput);
            timed(peer, pages, [&] {
                peerFailure = runProgram(
                    ocrmypdf, {"--force-ocr", "-l", "deu+eng", "-j", "1", "--quiet", input, peerOutput});
            });
        },
    };
    for (const int side : {0, 1, 2, 3, 3, 2, 1, 0}) sides[size_t(side)]();

    const std::vector<QStringList> ourWords = pageWords(result.data);
    const auto accuracies = [&](const std::vector<QStringList>& recognised) {
        return QStringLiteral("word accuracy %1 % (English %2 %, German %3 %)")
            .arg(100 * meanAccuracy(sourceWords, recognised, languages), 0, 'f', 2)
            .arg(100 * meanAccuracy(sourceWords, recognised, languages, "en"), 0, 'f', 2)
            .arg(100 * meanAccuracy(sourceWords, recognised, languages, "de"), 0, 'f', 2);
    };
    std::printf(
        "tessora: %.2f s per page on the clock, %.2f s CPU (its PDF reader included), %s, mean confidence "
        "%.2f\n",
        ours.wall, ours.cpu, qPrintable(accuracies(ourWords)), result.confidence);
    std::printf(
        "tessora's memory: peak %.0f MiB in the program's process (%.0f MiB over what it held before), "
        "its PDF reader's peak %.0f MiB\n",
        memory.peak, memory.own, memory.reader);
    std::printf(
        "floor, the bare Tesseract engine on the page images: %.2f s per page on the clock, %.2f s CPU, "
        "%s, %.0f MiB over what the process held before\n",
        bare.wall, bare.cpu, qPrintable(accuracies(bareWords)), bareMemory);
    int samePages = 0;
    for (size_t i = 0; i < bareWords.size(); ++i)
        if (i < ourWords.size() && ourWords[i] == bareWords[i]) ++samePages;
    std::printf(
        "tessora / bare engine: CPU %.3f (aim <= 1.05), on the clock %.3f (aim <= 1.0)%s\n",
        ours.cpu / bare.cpu, ours.wall / bare.wall,
        samePages == pages
            ? ""
            : qPrintable(QStringLiteral("; the floor's words differ from the text layer's on %1 of %2 pages")
                             .arg(pages - samePages)
                             .arg(pages)));
    if (tesseract.isEmpty()) {
        std::printf("tesseract: not installed, no comparison\n");
    } else if (!cliFailure.isEmpty()) {
        std::printf("tesseract: failed: %s\n", qPrintable(cliFailure));
    } else {
        std::printf(
            "tesseract program on the page images (-l deu+eng --dpi 300 pdf): %.2f s per page on the clock, "
            "%.2f s CPU, %s; tessora / tesseract: CPU %.3f, on the clock %.3f\n",
            cli.wall, cli.cpu, qPrintable(accuracies(pageWords(readFile(cliOutput + ".pdf")))),
            ours.cpu / cli.cpu, ours.wall / cli.wall);
    }
    double theirAccuracy[2] = {0, 0};
    if (ocrmypdf.isEmpty()) {
        std::printf("ocrmypdf: not installed (scripts/install-deps --bench installs it), no comparison\n");
    } else if (!peerFailure.isEmpty()) {
        std::printf("ocrmypdf: failed: %s\n", qPrintable(peerFailure));
    } else {
        const std::vector<QStringList> theirWords = pageWords(readFile(peerOutput));
        std::printf(
            "peer, ocrmypdf --force-ocr -l deu+eng -j 1 (also PDF/A and optimisation, no ratio): %.2f s per "
            "page on the clock, %.2f s CPU, %s\n",
            peer.wall, peer.cpu, qPrintable(accuracies(theirWords)));
        theirAccuracy[0] = meanAccuracy(sourceWords, theirWords, languages, "en");
        theirAccuracy[1] = meanAccuracy(sourceWords, theirWords, languages, "de");
        std::printf(
            "word accuracy tessora - ocrmypdf: English %+.2f points, German %+.2f points (aim >= 0)\n",
            100 * (meanAccuracy(sourceWords, ourWords, languages, "en") - theirAccuracy[0]),
            100 * (meanAccuracy(sourceWords, ourWords, languages, "de") - theirAccuracy[1]));
    }

    // The first English and the first German page, turned.
    const std::vector<double> angles{0, 0.6, 1.5, 3, 4.5, 6, 9};
    const std::vector<size_t> turnedPages{size_t(languages.indexOf("en")), size_t(languages.indexOf("de"))};
    std::vector<QByteArray> turned;
    std::vector<std::vector<DrawnWord>> drawn;
    std::vector<QStringList> turnedSource;
    std::vector<int> turnedLines;
    for (const double angle : angles)
        for (const size_t page : turnedPages) {
            drawn.emplace_back();
            turned.push_back(scanOf(sourceLines[page], font,
                                    languages[qsizetype(page)] == "en" ? angle : -angle, &drawn.back()));
            turnedSource.push_back(sourceWords[page]);
            turnedLines.push_back(int(sourceLines[page].size()));
        }
    const QString turnedInput = dir.filePath("turned.pdf");
    if (!writeFile(turnedInput, scannedDocument(turned))) return 1;
    printSkewFigures("tessora", ocr(turnedInput).data, angles, drawn, turnedSource, turnedLines);
    if (!ocrmypdf.isEmpty() && peerFailure.isEmpty()) {
        const QString turnedOutput = dir.filePath("ocrmypdf-turned.pdf");
        const QString failure = runProgram(
            ocrmypdf, {"--force-ocr", "-l", "deu+eng", "-j", "1", "--quiet", turnedInput, turnedOutput});
        if (failure.isEmpty())
            printSkewFigures("ocrmypdf", readFile(turnedOutput), angles, drawn, turnedSource, turnedLines);
        else
            std::printf("ocrmypdf on the turned scans: failed: %s\n", qPrintable(failure));
    }
    bench::printLoad("ocr", "end");
    return peerFailure.isEmpty() && cliFailure.isEmpty() ? 0 : 1;
}
