#include "ocr/VisionOCR.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ltrresultiterator.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <QDir>
#include <QHash>
#include <QLineF>
#include <QPolygonF>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ocr/OCRError.h"
#include "ocr/PageSkew.h"
#include "ocr/RecogniserLog.h"

namespace tessora::VisionOCR {

namespace {

// Text lower than this fraction of the image height is not looked for.
constexpr double minimumTextHeight = 0.004;
// Tops closer than this count as one visual line.
constexpr double sameLineTolerance = 0.012;
// Below this many lines the reading order is one straight insertion.
constexpr size_t insertionLimit = 64;

// The folder of the installed recognition data: TESSDATA_PREFIX when set, else Debian's.
QString dataFolder() {
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    return prefix.isEmpty() ? QStringLiteral("/usr/share/tesseract-ocr/5/tessdata") : prefix;
}

const QHash<QString, QString>& codeOfData() {
    static const QHash<QString, QString> codes{{QStringLiteral("deu"), QStringLiteral("de-DE")},
                                               {QStringLiteral("eng"), QStringLiteral("en-US")}};
    return codes;
}

// The recogniser's language set for the chosen codes, each once, in order ("deu+eng").
std::string dataLanguages(const QStringList& codes) {
    QStringList names;
    for (const QString& code : codes) {
        const QString name = codeOfData().key(code);
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    return names.join(u'+').toStdString();
}

struct EngineDeleter {
    void operator()(tesseract::TessBaseAPI* api) const {
        api->End();
        delete api;
    }
};
using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter>;

// This thread's engine for the language set, started on first use.
tesseract::TessBaseAPI& engineFor(const std::string& languages) {
    // Tesseract's OpenMP sections spin-wait far longer than they compute (one page took minutes
    // instead of seconds on 8 cores): this thread runs them with one thread.
    thread_local const bool serial = [] {
        omp_set_max_active_levels(0);
        return true;
    }();
    (void)serial;
    thread_local std::map<std::string, Engine> engines;
    auto found = engines.find(languages);
    if (found != engines.end()) return *found->second;
    Engine engine(new tesseract::TessBaseAPI);
    // Before the start, which tells why data cannot be loaded.
    engine->SetVariable("debug_file", RecogniserLog::tesseractFile().c_str());
    const std::string folder = dataFolder().toStdString();
    const bool started = engine->Init(folder.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
    RecogniserLog::forward();
    if (!started) {
        throw VisionOCRError::requestFailed(
            QStringLiteral("Die Sprachdaten „%1“ von Tesseract konnten nicht geladen werden.")
                .arg(QString::fromStdString(languages)));
    }
    return *engines.emplace(languages, std::move(engine)).first->second;
}

double top(const OCRTextLine& line) { return line.box.y() + line.box.height(); }

// True when `a` comes before `b` in reading order.
bool before(const OCRTextLine& a, const OCRTextLine& b) {
    const double topA = top(a), topB = top(b);
    if (std::abs(topA - topB) > sameLineTolerance) return topA > topB;
    return a.box.x() < b.box.x();
}

void insertionSort(std::vector<OCRTextLine>& lines, size_t from, size_t to) {
    for (size_t i = from + 1; i < to; ++i) {
        OCRTextLine line = std::move(lines[i]);
        size_t j = i;
        while (j > from && before(line, lines[j - 1])) {
            lines[j] = std::move(lines[j - 1]);
            --j;
        }
        lines[j] = std::move(line);
    }
}

// The trimmed text and the box (normalised to the image, origin at the lower left) of the element the
// iterator is at; none when either is missing or the text is blank.
std::optional<OCRTextWord> textAt(const tesseract::LTRResultIterator& it, tesseract::PageIteratorLevel level,
                                  QSize image) {
    const std::unique_ptr<char[]> utf8(it.GetUTF8Text(level));
    if (!utf8) return std::nullopt;
    const QString text = QString::fromUtf8(utf8.get()).trimmed();
    int left = 0, topEdge = 0, right = 0, bottom = 0;
    if (text.isEmpty() || !it.BoundingBox(level, &left, &topEdge, &right, &bottom)) return std::nullopt;
    const double width = image.width(), height = image.height();
    return OCRTextWord{text, QRectF(left / width, (height - bottom) / height, (right - left) / width,
                                    (bottom - topEdge) / height)};
}

// The baseline of the line the iterator is at, from left to right, normalised to the image with the
// origin at the lower left; a null line when the recogniser has none.
QLineF baselineAt(const tesseract::LTRResultIterator& it, QSize image) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!it.Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2) || x2 <= x1) return {};
    const double width = image.width(), height = image.height();
    return QLineF(x1 / width, (height - y1) / height, x2 / width, (height - y2) / height);
}

// How far the type of the line the iterator is at reaches above and below its baseline, in pixels, as the
// recogniser measures its row; none when the measures do not fit the line's box of `height` pixels.
std::optional<std::pair<double, double>> typeReach(const tesseract::LTRResultIterator& it, double height) {
    float rowHeight = 0, descenders = 0, ascenders = 0;
    it.RowAttributes(&rowHeight, &descenders, &ascenders);
    // The row's height runs from the descenders' feet to the ascenders' tops; descenders count downwards.
    const double above = double(rowHeight) + double(descenders), below = -double(descenders);
    if (!(above > 0) || !(below >= 0) || above + below > 2 * height) return std::nullopt;
    return std::pair(above, below);
}

// The line, read from an image of `from` pixels, normalised to it, placed through `onImage` (a point of
// that image, in pixels from the top left, on the page image) onto the page image of `to` pixels.
void place(OCRTextLine& line, QSize from, QSize to, const std::function<QPointF(QPointF)>& onImage) {
    const double fw = from.width(), fh = from.height(), tw = to.width(), th = to.height();
    const auto point = [&](QPointF p) {
        const QPointF q = onImage(QPointF(p.x() * fw, (1 - p.y()) * fh));
        return QPointF(q.x() / tw, 1 - q.y() / th);
    };
    const auto box = [&](QRectF& b) {
        QPolygonF corners;
        for (const QPointF& corner : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()})
            corners << point(corner);
        b = corners.boundingRect();
    };
    box(line.box);
    for (OCRTextWord& word : line.words) box(word.box);
    if (!line.baseline.isNull()) line.baseline = QLineF(point(line.baseline.p1()), point(line.baseline.p2()));
    line.ascent *= fh / th;
    line.descent *= fh / th;
}

// The words of the line the iterator is at, in the line's order.
std::vector<OCRTextWord> wordsOfLine(const tesseract::LTRResultIterator& line, QSize image) {
    std::vector<OCRTextWord> words;
    tesseract::LTRResultIterator it(line);
    do {
        if (std::optional<OCRTextWord> word = textAt(it, tesseract::RIL_WORD, image)) words.push_back(*word);
    } while (!it.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
             it.Next(tesseract::RIL_WORD));
    return words;
}

}  // namespace

QStringList supportedLanguages() {
    QStringList codes;
    const QStringList files =
        QDir(dataFolder()).entryList({QStringLiteral("*.traineddata")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString code = codeOfData().value(file.chopped(int(qstrlen(".traineddata"))));
        if (!code.isEmpty()) codes << code;
    }
    return codes;
}

QStringList chooseLanguages(const QStringList& requested, const QStringList& supported) {
    QStringList chosen;
    for (const QString& code : requested)
        if (supported.contains(code)) chosen << code;
    if (!chosen.isEmpty()) return chosen;
    for (const QString& code : supported)
        if (code == QLatin1String("de-DE") || code == QLatin1String("en-US")) chosen << code;
    return chosen;
}

void sortIntoReadingOrder(std::vector<OCRTextLine>& lines) {
    const size_t count = lines.size();
    if (count < insertionLimit) {
        insertionSort(lines, 0, count);
        return;
    }
    constexpr size_t run = 32;
    for (size_t from = 0; from < count; from += run) insertionSort(lines, from, std::min(from + run, count));
    std::vector<OCRTextLine> merged;
    merged.reserve(count);
    for (size_t width = run; width < count; width *= 2) {
        for (size_t from = 0; from < count; from += 2 * width) {
            const size_t middle = std::min(from + width, count), end = std::min(from + 2 * width, count);
            size_t left = from, right = middle;
            while (left < middle && right < end) {
                // A later line goes first only when the comparison puts it before: stable.
                if (before(lines[right], lines[left]))
                    merged.push_back(std::move(lines[right++]));
                else
                    merged.push_back(std::move(lines[left++]));
            }
            while (left < middle) merged.push_back(std::move(lines[left++]));
            while (right < end) merged.push_back(std::move(lines[right++]));
        }
        lines.swap(merged);
        merged.clear();
    }
}

OCRPageText pageText(std::vector<OCRTextLine> lines) {
    OCRPageText page;
    QStringList texts;
    float sum = 0;
    for (const OCRTextLine& line : lines) {
        texts << line.text;
        sum += line.confidence;
    }
    page.text = texts.join(u'\n');
    page.confidence = lines.empty() ? 0.0 : double(sum) / double(lines.size());
    page.lines = std::move(lines);
    return page;
}

OCRPageText recognize(const QImage& image, const QStringList& languages,
                      const std::function<bool()>& stopWanted) {
    const auto stopIfWanted = [&stopWanted] {
        if (stopWanted && stopWanted()) throw OCRError::cancelled();
    };
    if (image.isNull()) throw VisionOCRError::requestFailed(QStringLiteral("Das Seitenbild ist leer."));
    const std::string data = dataLanguages(chooseLanguages(languages, supportedLanguages()));
    if (data.empty())
        throw VisionOCRError::requestFailed(
            QStringLiteral("Für Tesseract sind weder deutsche noch englische Sprachdaten installiert."));
    RecogniserLog::install();
    tesseract::TessBaseAPI& engine = engineFor(data);

    stopIfWanted();
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const PageSkew::Straightened page = PageSkew::straightened(grey);
    if (!page.pix())
        throw VisionOCRError::requestFailed(
            QStringLiteral("Tesseract konnte das Seitenbild nicht erkennen."));
    stopIfWanted();
    engine.SetPageSegMode(tesseract::PSM_AUTO);
    engine.SetImage(page.pix());
    const int dpi = int(std::lround(image.dotsPerMeterX() * 0.0254));
    if (dpi > 0) engine.SetSourceResolution(dpi);
    // The recogniser asks its monitor between the words it reads; a page of many words would otherwise
    // hold a stop for as long as the whole page takes.
    struct Asked {
        const std::function<bool()>& stopWanted;
        bool stopped = false;
    } asked{stopWanted};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = [](void* data, int) {
        auto* question = static_cast<Asked*>(data);
        question->stopped = question->stopped || question->stopWanted();
        return question->stopped;
    };
    monitor.cancel_this = &asked;
    const int recognized = engine.Recognize(stopWanted ? &monitor : nullptr);
    RecogniserLog::forward();
    if (asked.stopped) {
        engine.Clear();
        throw OCRError::cancelled();
    }
    if (recognized != 0) {
        engine.Clear();
        throw VisionOCRError::requestFailed(
            QStringLiteral("Tesseract konnte das Seitenbild nicht erkennen."));
    }

    // The lines as read from the straightened image, in its reading order, then put onto the page image.
    const QSize read = page.size();
    std::vector<OCRTextLine> lines;
    // Only German and English are read, both written left to right, so the lines and words come in their
    // order as the page holds them: the left-to-right iterator walks them so, where the bidirectional one
    // works out the order of the whole line anew for every word it steps over.
    const std::unique_ptr<tesseract::ResultIterator> start(engine.GetIterator());
    std::optional<tesseract::LTRResultIterator> it;
    if (start) it.emplace(*start);
    if (it) {
        do {
            std::optional<OCRTextWord> line = textAt(*it, tesseract::RIL_TEXTLINE, read);
            if (!line || line->box.height() < minimumTextHeight) continue;
            const float confidence = std::clamp(it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
            lines.push_back(
                {line->text, line->box, confidence, wordsOfLine(*it, read), baselineAt(*it, read)});
            if (const auto reach = typeReach(*it, line->box.height() * read.height())) {
                lines.back().ascent = reach->first / read.height();
                lines.back().descent = reach->second / read.height();
            }
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    engine.Clear();
    sortIntoReadingOrder(lines);
    if (page.degrees() != 0)
        for (OCRTextLine& line : lines)
            place(line, read, grey.size(), [&](QPointF p) { return page.onPage(p); });
    return pageText(std::move(lines));
}

}  // namespace tessora::VisionOCR
