// OCR of 20 scanned pages against its floor, the bare Tesseract engine on the same page images rendered
// as the OCR renders them (the rendering is timed with it; LSTM, German and English, automatic page
// segmentation, each line's text, box and confidence read), and against Debian's ocrmypdf as a peer
// without a ratio, which also converts to PDF/A and optimises. The pages are Debian manual pages (ten
// English, ten German) drawn as 300 dpi greyscale JPEG scans of A4 pages; every side recognises German
// and English with one job and one recogniser thread, and each side's word accuracy is measured against
// the drawn text (longest common word sequence per page). The OCR's extra work over its floor is the
// reading order of the lines, the words' boxes and the new PDF with its invisible text; the time ratio
// is printed only when the text layer holds the floor's words on every page. Two rounds, the sides in
// turn (the second in the opposite order), the better run of each.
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
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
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
constexpr size_t pagesWanted = 20;

// The lines of one A4 page filled with the text's words in DejaVu Sans.
QStringList layOut(const QString& text, const QFont& font, double scale) {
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

QByteArray scanOf(const QStringList& lines, const QFont& font, double scale) {
    QImage image(int(pageWidth * scale), int(pageHeight * scale), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(25, 25, 25));
    double y = (margin + fontPoints) * scale;
    for (const QString& line : lines) {
        painter.drawText(QPointF(margin * scale, y), line);
        y += fontPoints * 1.45 * scale;
    }
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return jpeg;
}

QByteArray scannedDocument(const std::vector<QByteArray>& jpegs, double scale) {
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

QStringList wordsOf(const QString& text) {
    static const QRegularExpression edges(R"(^[^\w]+|[^\w]+$)",
                                          QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    for (QString word : text.split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts)) {
        word.remove(edges);
        if (!word.isEmpty()) words << word;
    }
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

double meanAccuracy(const std::vector<QStringList>& source, const std::vector<QStringList>& recognised) {
    double sum = 0;
    for (size_t i = 0; i < source.size(); ++i)
        sum += wordAccuracy(source[i], i < recognised.size() ? recognised[i] : QStringList());
    return source.empty() ? 0 : sum / double(source.size());
}

// The page images as the OCR renders them: the whole page at 300 dpi, at most 5,000 pixels long,
// antialiased, in greyscale.
std::vector<QImage> renderedPages(const QString& path) {
    std::vector<QImage> images;
    auto document = PDFText::open(path);
    if (!document) return images;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    document->setRenderHint(Poppler::Document::HideAnnotations);
    for (int i = 0; i < document->numPages(); ++i) {
        auto page = document->page(i);
        const QSizeF size = page->pageSizeF();
        const double scale = std::min(5000 / std::max(size.width(), size.height()), dpi / 72);
        images.push_back(page->renderToImage(72 * scale, 72 * scale, 0, 0,
                                             int(std::llround(size.width() * scale)),
                                             int(std::llround(size.height() * scale)))
                             .convertToFormat(QImage::Format_Grayscale8));
    }
    return images;
}

// The bare engine over the images, started once; the words of each page.
std::vector<QStringList> recogniseBare(const std::vector<QImage>& images) {
    std::vector<QStringList> pages;
    tesseract::TessBaseAPI engine;
    const QByteArray data = qEnvironmentVariableIsSet("TESSDATA_PREFIX")
                                ? qgetenv("TESSDATA_PREFIX")
                                : "/usr/share/tesseract-ocr/5/tessdata";
    if (engine.Init(data.constData(), "deu+eng", tesseract::OEM_LSTM_ONLY) != 0) return pages;
    engine.SetVariable("debug_file", "/dev/null");
    for (const QImage& image : images) {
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

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // ocrmypdf's tesseract runs with one OpenMP thread, as ours does (see VisionOCR): with more,
    // its sections spin far longer than they compute.
    setenv("OMP_THREAD_LIMIT", "1", 1);
    QApplication app(argc, argv);
    bench::printLoad("ocr", "start");
    QTemporaryDir dir(QDir::tempPath() + "/tessora-bench-XXXXXX");

    std::vector<bench::ManPage> manPages = bench::manPages(pagesWanted / 2);
    for (bench::ManPage& page : bench::manPages(pagesWanted / 2, QStringLiteral("de")))
        manPages.push_back(page);
    const double scale = dpi / 72;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(fontPoints * scale));
    std::vector<QByteArray> scans;
    std::vector<QStringList> sourceWords;
    for (const bench::ManPage& manPage : manPages) {
        const QStringList lines = layOut(manPage.text, font, scale);
        if (lines.size() < 10) continue;
        scans.push_back(scanOf(lines, font, scale));
        sourceWords.push_back(wordsOf(lines.join('\n')));
    }
    if (scans.empty()) {
        std::printf("no manual pages found (scripts/install-deps --bench installs them)\n");
        return 1;
    }
    const int pages = int(scans.size());
    const QString input = dir.filePath("scans.pdf");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        file.write(scannedDocument(scans, scale));
    }
    qsizetype words = 0;
    for (const QStringList& w : sourceWords) words += w.size();
    std::printf("pages: %d scanned A4 pages at 300 dpi (manual pages, English and German), %lld words\n",
                pages, static_cast<long long>(words));

    const QString ocrmypdf = QStandardPaths::findExecutable(QStringLiteral("ocrmypdf"));
    const QString output = dir.filePath("ocrmypdf.pdf");
    SearchablePDFResult result;
    std::vector<QStringList> bareWords;
    double ours = 1e9, bare = 1e9, theirs = 1e9;
    QString peerFailure;
    const std::vector<std::function<void()>> sides = {
        [&] {
            const double start = bench::now();
            // As the program's OCR queue runs a document: its reader shared by the run's threads.
            PDFReading::SharedReader reader;
            const PDFReading::SharedReader::Use reading(reader);
            SearchablePDFResult made = SearchablePDF::makeSearchable(
                input, {"de-DE", "en-US"}, [](int, int) {}, [] { return false; });
            ours = std::min(ours, (bench::now() - start) / pages);
            result = std::move(made);
        },
        [&] {
            const double start = bench::now();
            std::vector<QStringList> words = recogniseBare(renderedPages(input));
            bare = std::min(bare, (bench::now() - start) / pages);
            bareWords = std::move(words);
        },
        [&] {
            if (ocrmypdf.isEmpty() || !peerFailure.isEmpty()) return;
            QFile::remove(output);
            QProcess process;
            process.setProcessChannelMode(QProcess::MergedChannels);
            const double start = bench::now();
            process.start(ocrmypdf, {"--force-ocr", "-l", "deu+eng", "-j", "1", "--quiet", input, output});
            if (!process.waitForFinished(20 * 60 * 1000) || process.exitCode() != 0) {
                peerFailure = QString::fromUtf8(process.readAll().trimmed());
                if (peerFailure.isEmpty()) peerFailure = QStringLiteral("no output");
                return;
            }
            theirs = std::min(theirs, (bench::now() - start) / pages);
        },
    };
    for (const int side : {0, 1, 2, 2, 1, 0}) sides[size_t(side)]();

    const double ourAccuracy = meanAccuracy(sourceWords, pageWords(result.data));
    std::printf(
        "tessora: %.2f s per page, word accuracy %.1f %%, mean confidence %.2f, peak memory %.0f MiB\n", ours,
        100 * ourAccuracy, result.confidence, bench::peakMemoryMiB());
    const double bareAccuracy = meanAccuracy(sourceWords, bareWords);
    std::printf(
        "floor, the bare Tesseract engine on the same page images: %.2f s per page, word accuracy %.1f %%\n",
        bare, 100 * bareAccuracy);
    const std::vector<QStringList> ourWords = pageWords(result.data);
    int samePages = 0;
    for (size_t i = 0; i < bareWords.size(); ++i)
        if (i < ourWords.size() && ourWords[i] == bareWords[i]) ++samePages;
    // A floor is one only while it gives the same output.
    if (samePages == pages)
        std::printf("time ratio tessora / bare engine: %.2f (aim <= 1.05)\n", ours / bare);
    else
        std::printf("the floor's words differ from the text layer's on %d of %d pages: no ratio\n",
                    pages - samePages, pages);

    if (ocrmypdf.isEmpty()) {
        std::printf("ocrmypdf: not installed (scripts/install-deps --bench installs it), no comparison\n");
        bench::printLoad("ocr", "end");
        return 0;
    }
    if (!peerFailure.isEmpty()) {
        std::printf("ocrmypdf: failed: %s\n", qPrintable(peerFailure));
        bench::printLoad("ocr", "end");
        return 1;
    }
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const double theirAccuracy = meanAccuracy(sourceWords, pageWords(file.readAll()));
    std::printf(
        "peer, ocrmypdf --force-ocr -l deu+eng -j 1 (also PDF/A and optimisation, no ratio): %.2f s per "
        "page, "
        "word accuracy %.1f %%\n",
        theirs, 100 * theirAccuracy);
    std::printf("word accuracy tessora - ocrmypdf: %+.1f points\n", 100 * (ourAccuracy - theirAccuracy));
    bench::printLoad("ocr", "end");
    return 0;
}
