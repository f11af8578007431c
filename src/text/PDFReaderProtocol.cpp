#include "text/PDFReaderProtocol.h"

#include <poppler-qt6.h>

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/PDFText.h"

namespace tessora::PDFReaderProtocol {

namespace {

// Opens the PDF and reads its attributes, hands them to `attributesRead`, then reads the pages' text.
ExtractedText readPDF(const QString& path, qsizetype maxCharacters,
                      const std::function<void(const ExtractedText&)>& attributesRead) {
    ExtractedText extracted;
    const auto document = PDFText::openReadable(path);
    if (!document) {
        // A file locked by a password opens too, but only its page count can be read.
        const std::optional<int> lockedPages = PDFText::lockedPageCount(path);
        if (!lockedPages) return {};
        extracted.pageCount = *lockedPages;
        extracted.source = QStringLiteral("pdf");
        attributesRead(extracted);
        return extracted;
    }
    extracted.pageCount = document->numPages();
    extracted.source = QStringLiteral("pdf");
    const QString title = document->info(QStringLiteral("Title"));
    if (!title.isNull()) extracted.title = title;
    const QDateTime created = document->creationDate();
    if (created.isValid()) extracted.creationDate = double(created.toMSecsSinceEpoch()) / 1000.0;
    attributesRead(extracted);
    extracted.text = PDFText::pagesText(*document, maxCharacters);
    return extracted;
}

QByteArray attributeLines(const ExtractedText& extracted) {
    QByteArray lines = "source pdf\npages " + QByteArray::number(extracted.pageCount) + '\n';
    if (extracted.title) lines += "title " + extracted.title->toUtf8().toBase64() + '\n';
    if (extracted.creationDate)
        lines += "created " + QByteArray::number(*extracted.creationDate, 'g', 17) + '\n';
    return lines;
}

int printAndFlush(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The answer to a text request; 0, or 1 when the output failed.
int answerText(const QString& path, qsizetype maxCharacters) {
    int status = 0;
    const ExtractedText extracted = readPDF(path, maxCharacters, [&](const ExtractedText& read) {
        status = printAndFlush(attributeLines(read));
    });
    if (status != 0) return status;
    if (!extracted.source) return printAndFlush("end\n");
    const QByteArray text = extracted.text.toUtf8();
    return printAndFlush("text " + QByteArray::number(text.size()) + '\n' + text + "end\n");
}

// The answer to a pages request: every page the viewer or the OCR may ask for, and the annotations of
// the first, as poppler builds the document's form fields with them, before any page is drawn or read.
int answerPages(const QString& path, bool framed) {
    const auto document = PDFText::openReadable(path);
    const int pages = document ? document->numPages() : 0;
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        if (page && index == 0) page->annotations();
    }
    return printAndFlush("pages " + QByteArray::number(pages) + '\n' + (framed ? "end\n" : ""));
}

QByteArray encodedPath(const QString& path) { return QFileInfo(path).absoluteFilePath().toUtf8().toBase64(); }

QString decodedPath(const QByteArray& encoded) { return QString::fromUtf8(QByteArray::fromBase64(encoded)); }

// One request of a serving reader; 2 for a malformed one.
int answerRequest(const QByteArray& line) {
    const QList<QByteArray> request = line.trimmed().split(' ');
    if (request.size() == 2 && request[0] == "pages") return answerPages(decodedPath(request[1]), true);
    bool ok = false;
    const qsizetype maxCharacters = request.size() == 3 ? request[1].toLongLong(&ok) : -1;
    if (request.size() != 3 || request[0] != "text" || !ok || maxCharacters < 0) return 2;
    return answerText(decodedPath(request[2]), maxCharacters);
}

}  // namespace

QByteArray textRequest(const QString& path, qsizetype maxCharacters) {
    return "text " + QByteArray::number(maxCharacters) + ' ' + encodedPath(path) + '\n';
}

QByteArray pagesRequest(const QString& path) { return "pages " + encodedPath(path) + '\n'; }

qsizetype answerEnd(const QByteArray& output) {
    qsizetype at = 0;
    while (true) {
        const qsizetype end = output.indexOf('\n', at);
        if (end < 0) return -1;
        const QByteArray line = output.mid(at, end - at);
        at = end + 1;
        if (line == "end") return at;
        if (line.startsWith("text ")) {
            const qsizetype bytes = line.mid(5).toLongLong();
            const qsizetype last = at + bytes + 4;
            return output.size() >= last && output.mid(at + bytes, 4) == "end\n" ? last : -1;
        }
    }
}

ExtractedText parse(const QByteArray& output, bool complete) {
    ExtractedText extracted;
    qsizetype at = 0;
    while (at < output.size()) {
        const qsizetype end = output.indexOf('\n', at);
        if (end < 0) break;
        const QByteArray line = output.mid(at, end - at);
        at = end + 1;
        const qsizetype blank = line.indexOf(' ');
        const QByteArray key = line.left(blank < 0 ? line.size() : blank);
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (key == "source") {
            extracted.source = QString::fromUtf8(value);
        } else if (key == "pages") {
            extracted.pageCount = value.toLongLong();
        } else if (key == "title") {
            extracted.title = QString::fromUtf8(QByteArray::fromBase64(value));
        } else if (key == "created") {
            extracted.creationDate = value.toDouble();
        } else if (key == "text") {
            if (complete) extracted.text = QString::fromUtf8(output.mid(at, value.toLongLong()));
            break;
        }
    }
    return extracted;
}

ExtractedText readInProcess(const QString& path, qsizetype maxCharacters) {
    return readPDF(path, maxCharacters, [](const ExtractedText&) {});
}

int readerMain(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.size() == 3 && arguments[0] == u"text") {
        bool ok = false;
        const qsizetype maxCharacters = arguments[1].toLongLong(&ok);
        if (!ok || maxCharacters < 0) return 2;
        return answerText(arguments[2], maxCharacters);
    }
    if (arguments.size() == 2 && arguments[0] == u"pages") return answerPages(arguments[1], false);
    if (arguments.size() == 1 && arguments[0] == u"serve") {
        char* line = nullptr;
        size_t capacity = 0;
        int status = 0;
        while (status == 0 && ::getline(&line, &capacity, stdin) > 0) status = answerRequest(QByteArray(line));
        std::free(line);
        return status;
    }
    return 2;
}

}  // namespace tessora::PDFReaderProtocol
