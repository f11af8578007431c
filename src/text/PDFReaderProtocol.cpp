/*
 * Turns requests and answers between the program and its PDF reader process into bytes and back,
 * and runs the reader's side of the exchange. The program builds one request line, waits until
 * answerEnd finds the answer whole, then hands the bytes to the matching parser. In the reader,
 * readerMain takes lines from standard input and answerRequest passes each to PDFReaderDocument
 * or, for text and previews, to answerText here. An answer is lines of a key and its values, at
 * times followed by a counted run of raw bytes, and a framed one closes with "end". Writers and
 * parsers must change together, as both rely on the order of the values.
 */
#include "text/PDFReaderProtocol.h"

#include <fcntl.h>
#include <poppler-qt6.h>
#include <unistd.h>

#include <QDataStream>
#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/PDFText.h"
#include "platform/TextConversion.h"
#include "text/PDFReaderDocument.h"

namespace tessora::PDFReaderProtocol {

namespace {

using AttributesRead = std::function<void(const ExtractedText&)>;

// Reads the attributes of the PDF that poppler opened as `document`, hands them to `attributesRead`,
// then reads the pages' text.
ExtractedText readDocument(const Poppler::Document& document, qsizetype maxCharacters,
                           const AttributesRead& attributesRead) {
    ExtractedText extracted;
    extracted.pageCount = document.numPages();
    extracted.source = QStringLiteral("pdf");
    const QString title = document.info(QStringLiteral("Title"));
    if (!title.isNull()) extracted.title = title;
    const QDateTime created = document.creationDate();
    if (created.isValid()) extracted.creationDate = double(created.toMSecsSinceEpoch()) / 1000.0;
    // Handed over before the pages are read, which may take long or end the process: the
    // attributes are then already written, and parse can still use them.
    attributesRead(extracted);
    extracted.text = PDFText::pagesText(document, maxCharacters);
    return extracted;
}

// The same for the PDF file at `path`.
ExtractedText readPDF(const QString& path, qsizetype maxCharacters, const AttributesRead& attributesRead) {
    const auto document = PDFText::openReadable(path);
    if (document) return readDocument(*document, maxCharacters, attributesRead);
    // A file locked by a password opens too, but only its page count can be read.
    const std::optional<int> lockedPages = PDFText::lockedPageCount(path);
    // Without a source the result stands for a file that could not be read; answerText tells it by
    // that.
    if (!lockedPages) return {};
    ExtractedText extracted;
    extracted.pageCount = *lockedPages;
    extracted.source = QStringLiteral("pdf");
    attributesRead(extracted);
    return extracted;
}

// The same for the preview PDF of the Pages document at `path`.
ExtractedText readPreview(const QString& path, qsizetype maxCharacters, const AttributesRead& attributesRead) {
    const QByteArray preview = TextConversion::pagesPreview(path);
    // The document is declared after the bytes it is opened from, so it is destroyed before them.
    const auto document = preview.isEmpty() ? nullptr : PDFText::openData(preview);
    return document ? readDocument(*document, maxCharacters, attributesRead) : ExtractedText{};
}

// The title goes as base64 because a line break in it would otherwise end its line early. The
// creation date has 17 significant digits, enough to get the same double back.
QByteArray attributeLines(const ExtractedText& extracted) {
    QByteArray lines = "source pdf\npages " + QByteArray::number(extracted.pageCount) + '\n';
    if (extracted.title) lines += "title " + extracted.title->toUtf8().toBase64() + '\n';
    if (extracted.creationDate)
        lines += "created " + QByteArray::number(*extracted.creationDate, 'g', 17) + '\n';
    return lines;
}

// The answer to a text request, read by `read` (readPDF or readPreview); 0, or 1 when the output failed.
template <typename Read>
int answerText(const QString& path, qsizetype maxCharacters, const Read& read) {
    int status = 0;
    // The callback writes the attributes while `read` is still at work. It is not called for an
    // unreadable file, so `status` stays 0 and the answer is a bare "end".
    const ExtractedText extracted = read(path, maxCharacters, [&](const ExtractedText& attributes) {
        status = PDFReaderDocument::writeAnswer(attributeLines(attributes));
    });
    if (status != 0) return status;
    if (!extracted.source) return PDFReaderDocument::writeAnswer("end\n");
    // The length counts UTF-8 bytes, not characters: a text of one "é" is announced as "text 2".
    const QByteArray text = extracted.text.toUtf8();
    return PDFReaderDocument::writeAnswer("text " + QByteArray::number(text.size()) + '\n' + text + "end\n");
}

// Made absolute because the reader resolves paths against its own working directory. Base64 holds
// neither blanks nor line breaks, so a path with blanks stays one word of the request.
QByteArray encodedPath(const QString& path) { return QFileInfo(path).absoluteFilePath().toUtf8().toBase64(); }

using PDFReaderDocument::decodedPath;

// The lines of an answer before its data, split at their first blank.
template <typename Line>
void forEachLine(const QByteArray& output, const Line& line) {
    // `line` gets the key, the rest, and the offset just after the line break, where data would
    // begin; it returns false to stop. For "pages 12" the key is "pages" and the rest "12". A last
    // line without its line break is left out, as it may be cut short.
    qsizetype at = 0;
    while (at < output.size()) {
        const qsizetype end = output.indexOf('\n', at);
        if (end < 0) return;
        const QByteArray text = output.mid(at, end - at);
        at = end + 1;
        const qsizetype blank = text.indexOf(' ');
        if (!line(text.left(blank < 0 ? text.size() : blank), blank < 0 ? QByteArray() : text.mid(blank + 1),
                  at))
            return;
    }
}

// A page's shape from "<rotation> <width> <height>".
PDFPageShape shapeOf(const QByteArray& line) {
    const QList<QByteArray> values = line.split(' ');
    // A line of any other form gives a default shape rather than none, so that later pages keep
    // their places in the list.
    if (values.size() != 3) return {};
    return {values[0].toInt(), QSizeF(values[1].toDouble(), values[2].toDouble())};
}

// The data of a "data <bytes>" answer read with `read`; false for an answer without data.
template <typename Read>
bool readData(const QByteArray& output, const Read& read) {
    bool found = false;
    forEachLine(output, [&](const QByteArray& key, const QByteArray& value, qsizetype at) {
        if (key != "data") return true;
        // When fewer bytes arrived than announced, mid() returns what there is; the stream then
        // runs out while reading and the status check below makes the result false.
        QDataStream stream(output.mid(at, value.toLongLong()));
        // Must be the version the writing side sets, or the values may be laid out differently.
        stream.setVersion(QDataStream::Qt_6_0);
        read(stream);
        found = stream.status() == QDataStream::Ok;
        // Stops here so that the raw bytes are not taken for further lines.
        return false;
    });
    return found;
}

// One request of a serving reader; 2 for a malformed one.
int answerRequest(const QByteArray& line) {
    const QList<QByteArray> request = line.trimmed().split(' ');
    if (request.size() == 2 && (request[0] == "pages" || request[0] == "open"))
        return PDFReaderDocument::answerPages(decodedPath(request[1]), true, true, request[0] == "pages");
    // Only -1 means a request of another kind and goes on to the text requests below; 0, 1 and 2
    // are final.
    if (const int status = PDFReaderDocument::answerDocumentRequest(request); status >= 0) return status;
    bool ok = false;
    // `ok` stays false unless the second word is a number, so a text request with a limit such as
    // "abc" is malformed.
    const qsizetype maxCharacters = request.size() == 3 ? request[1].toLongLong(&ok) : -1;
    if (request.size() != 3 || !ok || maxCharacters < 0) return 2;
    if (request[0] == "text") return answerText(decodedPath(request[2]), maxCharacters, readPDF);
    if (request[0] == "preview") return answerText(decodedPath(request[2]), maxCharacters, readPreview);
    return 2;
}

}  // namespace

QByteArray textRequest(const QString& path, qsizetype maxCharacters) {
    return "text " + QByteArray::number(maxCharacters) + ' ' + encodedPath(path) + '\n';
}

QByteArray previewRequest(const QString& path, qsizetype maxCharacters) {
    return "preview " + QByteArray::number(maxCharacters) + ' ' + encodedPath(path) + '\n';
}

QByteArray pagesRequest(const QString& path) { return "pages " + encodedPath(path) + '\n'; }

QByteArray openRequest(const QString& path) { return "open " + encodedPath(path) + '\n'; }

QByteArray shapesRequest(const QString& path) { return "shapes " + encodedPath(path) + '\n'; }

QByteArray boxesRequest(const QString& path) { return "boxes " + encodedPath(path) + '\n'; }

QByteArray imagesRequest(const QString& path) { return "images " + encodedPath(path) + '\n'; }

// Twelve words, or fourteen when `offset` is not negative: the place and size of the room in the
// shared memory come last. Without them the request offers the reader no room.
QByteArray drawRequest(const QString& path, const PDFDrawing& drawing, qint64 offset, qint64 room) {
    const QRect& area = drawing.area;
    return "draw " + encodedPath(path) + ' ' + QByteArray::number(drawing.page) + ' ' +
           (drawing.look == PDFDrawing::Look::recognition ? "1 " : "0 ") +
           QByteArray::number(drawing.pixelWidth) + ' ' + QByteArray::number(drawing.dpi, 'g', 17) + ' ' +
           QByteArray::number(drawing.dpiY, 'g', 17) + ' ' + QByteArray::number(area.x()) + ' ' +
           QByteArray::number(area.y()) + ' ' + QByteArray::number(area.width()) + ' ' +
           QByteArray::number(area.height()) + (drawing.asStored ? " 1" : " 0") +
           (offset >= 0 ? ' ' + QByteArray::number(offset) + ' ' + QByteArray::number(room) : QByteArray()) +
           '\n';
}

QByteArray wordsRequest(const QString& path, int page) {
    return "words " + encodedPath(path) + ' ' + QByteArray::number(page) + '\n';
}

// The term is base64 as well, so a search for several words still takes one word of the request.
QByteArray searchRequest(const QString& path, int page, const QString& term) {
    return "search " + encodedPath(path) + ' ' + QByteArray::number(page) + ' ' + term.toUtf8().toBase64() +
           '\n';
}

// Returns the offset just after the closing "end" line, or -1 while the answer is incomplete.
// Announced data is stepped over by its length, since it may itself contain a line "end". For
// "text 3", a line break, "abc" and the end line, the data starts at 7 and the answer is whole at
// 7 + 3 + 4 = 14 bytes.
qsizetype answerEnd(const QByteArray& output) {
    qsizetype at = 0;
    while (true) {
        const qsizetype end = output.indexOf('\n', at);
        if (end < 0) return -1;
        const QByteArray line = output.mid(at, end - at);
        at = end + 1;
        if (line == "end") return at;
        // A line that announces data: its last number is the data's length in bytes.
        if (line.startsWith("text ") || line.startsWith("image ") || line.startsWith("data ")) {
            // The last number fits all three kinds: "text" and "data" carry just the length, while
            // "image" has its shape before it. Lines starting with "drawn" or "shared" announce no
            // data here and are passed like any other.
            const qsizetype bytes = line.mid(line.lastIndexOf(' ') + 1).toLongLong();
            const qsizetype last = at + bytes + 4;
            return output.size() >= last && output.mid(at + bytes, 4) == "end\n" ? last : -1;
        }
    }
}

QByteArray putRequest(qint64 offset) {
    // A negative offset means no room was found; "-" keeps the request at two words, and the
    // caller then expects the image in the answer itself.
    return "put " + (offset >= 0 ? QByteArray::number(offset) : "-") + '\n';
}

QByteArray warmRequest() { return "warm\n"; }

// Reads the first line of an answer, "<kind> <width> <height> <bytes per line> <format> <bytes>";
// any other kind gives nothing, which is how serveDrawing tells "shared", "drawn" and "image"
// apart.
std::optional<ImageShape> parseShape(const QByteArray& output, const QByteArray& kind) {
    if (!output.startsWith(kind + ' ')) return std::nullopt;
    const qsizetype end = output.indexOf('\n');
    const QList<QByteArray> values = output.mid(kind.size() + 1, end - kind.size() - 1).split(' ');
    if (end < 0 || values.size() != 5) return std::nullopt;
    ImageShape shape{values[0].toInt(), values[1].toInt(), values[2].toLongLong(),
                     QImage::Format(values[3].toInt()), values[4].toLongLong()};
    // An image will point into memory of this size, so its lines must fit: 50 lines of 400 bytes
    // need `bytes` to be at least 20000. The format is checked because it was cast from a plain
    // number.
    if (shape.width <= 0 || shape.height <= 0 || shape.format <= QImage::Format_Invalid ||
        shape.format >= QImage::NImageFormats || shape.bytesPerLine <= 0 ||
        shape.bytesPerLine * shape.height > shape.bytes)
        return std::nullopt;
    return shape;
}

PagesAnswer parsePages(const QByteArray& output) {
    PagesAnswer answer;
    // Keys other than these three are passed over. A missing line leaves the default of its field.
    forEachLine(output, [&](const QByteArray& key, const QByteArray& value, qsizetype) {
        if (key == "pages") answer.pageCount = value.toInt();
        if (key == "first") answer.first = shapeOf(value);
        if (key == "unopened") answer.opened = false;
        return true;
    });
    return answer;
}

std::vector<PDFPageShape> parseShapes(const QByteArray& output) {
    std::vector<PDFPageShape> shapes;
    forEachLine(output, [&](const QByteArray& key, const QByteArray& value, qsizetype) {
        // These lines have no key of their own: "0 612 792" arrives split as "0" and "612 792" and
        // is joined again. One entry is added per line, in the order of the answer.
        if (key != "shapes" && key != "end") shapes.push_back(shapeOf(key + ' ' + value));
        return true;
    });
    return shapes;
}

std::vector<QRectF> parseBoxes(const QByteArray& output) {
    std::vector<QRectF> boxes;
    forEachLine(output, [&](const QByteArray& key, const QByteArray& value, qsizetype) {
        if (key == "boxes" || key == "end") return true;
        const QList<QByteArray> values = (key + ' ' + value).split(' ');
        // A line without exactly four values becomes a null box, which keeps the boxes after it at
        // their places.
        boxes.push_back(values.size() == 4 ? QRectF(values[0].toDouble(), values[1].toDouble(),
                                                    values[2].toDouble(), values[3].toDouble())
                                           : QRectF());
        return true;
    });
    return boxes;
}

std::vector<std::optional<PDFText::PageImage>> parseImages(const QByteArray& output) {
    std::vector<std::optional<PDFText::PageImage>> images;
    forEachLine(output, [&](const QByteArray& key, const QByteArray& value, qsizetype) {
        if (key == "images" || key == "end") return true;
        const QList<QByteArray> values = (key + ' ' + value).split(' ');
        // A line without six values holds no image description; the empty entry keeps the list in
        // step with the lines.
        if (values.size() != 6) {
            images.emplace_back();
            return true;
        }
        const PDFText::PageImage image{
            QSize(values[0].toInt(), values[1].toInt()),
            QRectF(values[2].toDouble(), values[3].toDouble(), values[4].toDouble(), values[5].toDouble())};
        // An image without pixels or without a valid area counts as none.
        if (image.pixels.isEmpty() || !image.area.isValid())
            images.emplace_back();
        else
            images.push_back(image);
        return true;
    });
    return images;
}

// Takes the answer by value so that a caller can move it in. The result is null when the header is
// malformed or the data is shorter than it announces.
QImage parseImage(QByteArray output) {
    const std::optional<ImageShape> shape = parseShape(output, "image");
    const qsizetype at = output.indexOf('\n') + 1;
    if (!shape || at + shape->bytes > output.size()) return {};
    // The image keeps the answer's bytes rather than a copy of them.
    auto* held = new QByteArray(std::move(output));
    // The pixels start `at` bytes into the held array, just after the header line. Qt calls the
    // cleanup function when the last image sharing these bytes goes, and only then are they freed.
    return QImage(
        reinterpret_cast<uchar*>(held->data()) + at, shape->width, shape->height, shape->bytesPerLine,
        shape->format, [](void* data) { delete static_cast<QByteArray*>(data); }, held);
}

std::vector<PDFWord> parseWords(const QByteArray& output) {
    std::vector<PDFWord> words;
    const bool read = readData(output, [&](QDataStream& stream) {
        qint64 count = 0;
        stream >> count;
        // The stream's status is checked on each turn, so a count larger than the data ends the
        // loop at the first failed read. The fields must be read in the order they were written.
        for (qint64 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
            PDFWord word;
            stream >> word.text >> word.box >> word.glyphs >> word.spaceAfter >> word.lineEnd;
            words.push_back(std::move(word));
        }
    });
    // Words read before a failure are dropped too: a page has all its words or none.
    if (!read) words.clear();
    return words;
}

QList<QRectF> parseMatches(const QByteArray& output) {
    QList<QRectF> matches;
    if (!readData(output, [&](QDataStream& stream) { stream >> matches; })) matches.clear();
    return matches;
}

ExtractedText parse(const QByteArray& output, bool complete) {
    ExtractedText extracted;
    forEachLine(output, [&](const QByteArray& key, const QByteArray& value, qsizetype at) {
        if (key == "source") {
            extracted.source = QString::fromUtf8(value);
        } else if (key == "pages") {
            extracted.pageCount = value.toLongLong();
        } else if (key == "title") {
            extracted.title = QString::fromUtf8(QByteArray::fromBase64(value));
        } else if (key == "created") {
            extracted.creationDate = value.toDouble();
        } else if (key == "text") {
            // With `complete` false the attributes are kept and the text is left empty, as it may
            // be cut anywhere.
            if (complete) extracted.text = QString::fromUtf8(output.mid(at, value.toLongLong()));
            // The document's own text follows, and its lines could look like keys.
            return false;
        }
        return true;
    });
    return extracted;
}

ExtractedText readInProcess(const QString& path, qsizetype maxCharacters) {
    // Nobody waits for the attributes ahead of the text here; they come back with the result.
    return readPDF(path, maxCharacters, [](const ExtractedText&) {});
}

ExtractedText readPreviewInProcess(const QString& path, qsizetype maxCharacters) {
    return readPreview(path, maxCharacters, [](const ExtractedText&) {});
}

// Runs as "text <limit> <path>" or "pages <path>" for a single answer, or as "serve" with an
// optional descriptor for one request after another. Paths given as arguments are plain, unlike
// the base64 in served requests. Returns 0, 1 when the output failed, or 2 for arguments or
// requests it does not understand.
int readerMain(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.size() == 3 && arguments[0] == u"text") {
        bool ok = false;
        const qsizetype maxCharacters = arguments[1].toLongLong(&ok);
        if (!ok || maxCharacters < 0) return 2;
        return answerText(arguments[2], maxCharacters, readPDF);
    }
    if (arguments.size() == 2 && arguments[0] == u"pages")
        return PDFReaderDocument::answerPages(arguments[1], false, false, true);
    bool sharing = false;
    // `sharing` becomes true only when a second argument is a whole number, so "serve" followed by
    // anything else is refused with 2.
    const int shared = arguments.size() == 2 ? arguments[1].toInt(&sharing) : -1;
    if (sharing) PDFReaderDocument::setSharedMemory(shared);
    // The count is tested first: with no arguments at all, arguments[0] is never reached.
    if ((arguments.size() == 1 || sharing) && arguments[0] == u"serve") {
        // Room in the pipe for a good part of a page's image, so that it goes over in few steps.
        ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
        char* line = nullptr;
        size_t capacity = 0;
        int status = 0;
        // getline reuses and enlarges one buffer, freed after the loop. The loop ends with 0 when
        // the input is closed, or with the status of the first request that fails, so a malformed
        // request ends the reader.
        while (status == 0 && ::getline(&line, &capacity, stdin) > 0)
            status = answerRequest(QByteArray(line));
        std::free(line);
        return status;
    }
    return 2;
}

}  // namespace tessora::PDFReaderProtocol
