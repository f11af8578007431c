#include "text/TextExtractor.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "platform/RTFReader.h"
#include "platform/RegularFile.h"
#include "platform/TextConversion.h"
#include "platform/Unicode.h"
#include "text/PDFReading.h"

namespace tessora::TextExtractor {

namespace {

const QSet<QString>& plainExtensions() {
    static const QSet<QString> extensions = {"txt", "md",  "markdown", "csv", "tsv", "json",
                                             "log", "rtf", "html",     "htm", "xml", "plist",
                                             "js",  "css", "swift",    "py"};
    return extensions;
}

const QSet<QString>& officeExtensions() {
    static const QSet<QString> extensions = {"doc", "docx", "odt", "webarchive", "pages"};
    return extensions;
}

ExtractedText result(const QString& text, qsizetype maxCharacters, const QString& source) {
    ExtractedText extracted;
    extracted.text = unicode::leftGraphemes(text, maxCharacters);
    extracted.source = source;
    return extracted;
}

QString extensionOf(const QString& path) {
    const QString name = path.section('/', -1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// The text of a PDF (`ext` "pdf"), or of the preview PDF of a Pages document (`ext` "pages", source
// "textutil" with nothing but the text), read by the PDF reader, and in `ended` how that went.
ExtractedText readByReader(const QString& path, const QString& ext, qsizetype maxCharacters, Outcome& ended) {
    PDFReading::Outcome read = PDFReading::Outcome::read;
    ExtractedText extracted;
    if (ext == u"pdf") {
        extracted = PDFReading::read(path, maxCharacters, PDFReading::defaultLimits(), &read);
    } else {
        const ExtractedText preview =
            PDFReading::readPagesPreview(path, maxCharacters, PDFReading::defaultLimits(), &read);
        if (!preview.text.isEmpty()) extracted = result(preview.text, maxCharacters, QStringLiteral("textutil"));
    }
    switch (read) {
        case PDFReading::Outcome::read:
            ended = Outcome::read;
            break;
        case PDFReading::Outcome::beyondLimits:
            ended = Outcome::beyondLimits;
            break;
        case PDFReading::Outcome::notStarted:
            ended = Outcome::readerNotStarted;
            break;
        case PDFReading::Outcome::stopped:
            ended = Outcome::stopped;
            break;
    }
    // The reader finds nothing in a file it cannot open either: that the file cannot be read at all is
    // told apart from a file that is no PDF, or holds no preview (a Pages package may be a folder).
    const bool package = ext == u"pages" && QFileInfo(path).isDir();
    if (ended == Outcome::read && !extracted.source && !package && !RegularFile(path).isOpen())
        ended = Outcome::unreadable;
    return extracted;
}

}  // namespace

namespace detail {

qint64 byteBound(qsizetype maxCharacters) { return qint64(maxCharacters) * 8; }

ExtractedText extractPDF(const QString& path, qsizetype maxCharacters) {
    return PDFReading::read(path, maxCharacters);
}

ExtractedText extractPlain(const QString& path, const QString& ext, qsizetype maxCharacters, bool* failed) {
    if (failed) *failed = false;
    if (ext == u"rtf") {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            if (const auto text = RTFReader::plainText(file, qsizetype(byteBound(maxCharacters))))
                return result(*text, maxCharacters, QStringLiteral("rtf"));
        }
    }
    QFile file(path);
    const qint64 bound = byteBound(maxCharacters);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(bound) : QByteArray();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        if (failed) *failed = true;
        return {};
    }
    const bool cut = bytes.size() == bound && !file.atEnd();
    if (const auto text = unicode::strictUtf8(bytes, cut))
        return result(*text, maxCharacters, QStringLiteral("text"));
    return result(QString::fromLatin1(bytes), maxCharacters, QStringLiteral("text"));
}

ExtractedText extractViaTextUtil(const QString& path, qsizetype maxCharacters, bool* failed) {
    if (extensionOf(path) == u"pages") {
        Outcome ended = Outcome::read;
        ExtractedText extracted = readByReader(path, QStringLiteral("pages"), maxCharacters, ended);
        if (failed) *failed = ended != Outcome::read;
        return extracted;
    }
    TextConversion::Limits limits;
    limits.maxCharacters = maxCharacters;
    limits.maxOutputBytes = byteBound(maxCharacters);
    const QByteArray output = TextConversion::toText(path, limits, failed);
    const auto text = unicode::strictUtf8(output, output.size() >= limits.maxOutputBytes);
    if (!text || text->isEmpty()) return {};
    return result(*text, maxCharacters, QStringLiteral("textutil"));
}

}  // namespace detail

ExtractedText extract(const QString& path) { return extract(path, nullptr); }

ExtractedText extract(const QString& path, Outcome* outcome) {
    const QString ext = extensionOf(path);
    ExtractedText extracted;
    Outcome ended = Outcome::read;
    bool failed = false;
    // A Pages document's text is its preview PDF's: read by the reader, as a PDF file is.
    if (ext == u"pdf" || ext == u"pages") {
        extracted = readByReader(path, ext, kMaxCharacters, ended);
    } else if (plainExtensions().contains(ext)) {
        extracted = detail::extractPlain(path, ext, kMaxCharacters, &failed);
    } else if (officeExtensions().contains(ext)) {
        extracted = detail::extractViaTextUtil(path, kMaxCharacters, &failed);
    }
    if (failed) ended = Outcome::unreadable;
    if (outcome) *outcome = ended;
    return extracted;
}

ExtractedText extractPDF(const QString& path) { return detail::extractPDF(path, kMaxCharacters); }

ExtractedText extractPlain(const QString& path, const QString& ext) {
    return detail::extractPlain(path, ext, kMaxCharacters);
}

ExtractedText extractViaTextUtil(const QString& path) {
    return detail::extractViaTextUtil(path, kMaxCharacters);
}

}  // namespace tessora::TextExtractor
