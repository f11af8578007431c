#include "platform/TextConversion.h"

#include <zip.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <cstring>
#include <functional>

#include "platform/BinaryPlist.h"
#include "platform/BoundedProcess.h"
#include "platform/CharsetDecoder.h"
#include "platform/HTMLText.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

namespace tessora::TextConversion {

namespace {

constexpr qint64 kChunk = 64 * 1024;

// One entry of a zip package, read in chunks.
class ZipEntry {
public:
    ZipEntry(const QString& path, const char* name) {
        int error = 0;
        archive_ = zip_open(paths::native(path).constData(), ZIP_RDONLY, &error);
        if (archive_) file_ = zip_fopen(archive_, name, 0);
    }
    ~ZipEntry() {
        if (file_) zip_fclose(file_);
        if (archive_) zip_discard(archive_);
    }
    ZipEntry(const ZipEntry&) = delete;
    ZipEntry& operator=(const ZipEntry&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // Up to `count` further bytes; empty at the end or on an error.
    QByteArray read(qint64 count) {
        if (!file_ || count <= 0) return {};
        QByteArray chunk(count, Qt::Uninitialized);
        const zip_int64_t got = zip_fread(file_, chunk.data(), zip_uint64_t(count));
        if (got <= 0) return {};
        chunk.truncate(qsizetype(got));
        return chunk;
    }

private:
    zip_t* archive_ = nullptr;
    zip_file_t* file_ = nullptr;
};

// The text ends once it reaches this many UTF-16 units: never fewer than the bytes wanted.
qsizetype unitBound(const Limits& limits) { return qsizetype(limits.maxOutputBytes); }

QByteArray bounded(const QString& text, const Limits& limits) {
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > limits.maxOutputBytes) utf8.truncate(qsizetype(limits.maxOutputBytes));
    return utf8;
}

// An entry of a zip package as a sequential device that ends after `maxBytes` or once `deadline`
// has passed (then `timedOut` is set). The XML reader pulls its input from it as it goes, so a long
// token (a huge comment, say) is scanned once and not again for every further piece of input.
class ZipEntryDevice : public QIODevice {
public:
    ZipEntryDevice(const QString& path, const char* name, qint64 maxBytes, const QDeadlineTimer& deadline)
        : entry_(path, name), left_(maxBytes), deadline_(deadline) {
        if (entry_.isOpen()) open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool timedOut() const { return timedOut_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (deadline_.hasExpired()) {
            timedOut_ = true;
            return -1;
        }
        const QByteArray chunk = entry_.read(std::min(maxSize, left_));
        left_ -= chunk.size();
        std::memcpy(data, chunk.constData(), size_t(chunk.size()));
        return chunk.size();
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ZipEntry entry_;
    qint64 left_;
    QDeadlineTimer deadline_;
    bool timedOut_ = false;
};

// Streams an XML entry of a zip package through `handle`, which adds to `text`. Reading stops at
// the end of the entry, at an XML error, after `maxEntryBytes`, or when the text is long enough. Like
// an external converter, a conversion that takes longer than `timeoutMs` gives nothing (and sets
// `failed`).
QString zipXmlText(const QString& path, const char* entry, const Limits& limits, bool& failed,
                   const std::function<void(QXmlStreamReader&, QString&)>& handle) {
    const QDeadlineTimer deadline(limits.timeoutMs);
    ZipEntryDevice file(path, entry, limits.maxEntryBytes, deadline);
    if (!file.isOpen()) return {};
    QXmlStreamReader xml(&file);
    QString text;
    while (!xml.atEnd() && text.size() < unitBound(limits)) {
        xml.readNext();
        if (xml.hasError()) break;
        handle(xml, text);
        if (deadline.hasExpired()) {
            failed = true;
            return {};
        }
    }
    if (file.timedOut()) {
        failed = true;
        return {};
    }
    return text;
}

QByteArray docxText(const QString& path, const Limits& limits, bool& failed) {
    // Deleted or moved-away text, and the fallback copy of alternate content, are no text of the
    // document; tab stop definitions are no tabs.
    const auto leftOut = [](QStringView name) {
        return name == u"del" || name == u"moveFrom" || name == u"Fallback";
    };
    int deleted = 0, tabStops = 0;
    bool inRun = false;
    const QString text =
        zipXmlText(path, "word/document.xml", limits, failed, [&](QXmlStreamReader& xml, QString& out) {
            const QStringView name = xml.name();
            if (xml.isStartElement()) {
                if (leftOut(name))
                    ++deleted;
                else if (name == u"tabs")
                    ++tabStops;
                else if (name == u"t")
                    inRun = true;
                else if (deleted == 0 && tabStops == 0 && name == u"tab")
                    out += '\t';
                else if (deleted == 0 && (name == u"br" || name == u"cr"))
                    out += '\n';
            } else if (xml.isEndElement()) {
                if (leftOut(name))
                    deleted = std::max(0, deleted - 1);
                else if (name == u"tabs")
                    tabStops = std::max(0, tabStops - 1);
                else if (name == u"t")
                    inRun = false;
                else if (deleted == 0 && name == u"p")
                    out += '\n';
            } else if (xml.isCharacters() && inRun && deleted == 0) {
                out += xml.text();
            }
        });
    return bounded(text, limits);
}

QByteArray odtText(const QString& path, const Limits& limits, bool& failed) {
    // The record of tracked changes holds deleted text; comments are no text of the document.
    const auto leftOut = [](QStringView name) { return name == u"tracked-changes" || name == u"annotation"; };
    int paragraphs = 0, changes = 0;
    const QString text = zipXmlText(path, "content.xml", limits, failed, [&](QXmlStreamReader& xml, QString& out) {
        const QStringView name = xml.name();
        if (xml.isStartElement()) {
            if (name == u"p" || name == u"h") {
                ++paragraphs;
            } else if (leftOut(name)) {
                ++changes;
            } else if (changes == 0 && name == u"s") {
                const QStringView count = xml.attributes().value(
                    QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0"), QStringLiteral("c"));
                out += QString(std::clamp(count.isEmpty() ? 1 : count.toInt(), 1, 1000), ' ');
            } else if (changes == 0 && name == u"tab") {
                out += '\t';
            } else if (changes == 0 && name == u"line-break") {
                out += '\n';
            }
        } else if (xml.isEndElement()) {
            if (name == u"p" || name == u"h") {
                paragraphs = std::max(0, paragraphs - 1);
                if (changes == 0) out += '\n';
            } else if (leftOut(name)) {
                changes = std::max(0, changes - 1);
            }
        } else if (xml.isCharacters() && paragraphs > 0 && changes == 0) {
            out += xml.text();
        }
    });
    return bounded(text, limits);
}

QByteArray webArchiveText(const QString& path, const Limits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) return {};
    const uchar* mapped = file.map(0, file.size());
    if (!mapped) return {};
    const BinaryPlist plist(QByteArrayView(reinterpret_cast<const char*>(mapped), qsizetype(file.size())));
    const auto resource = plist.value(plist.root(), u"WebMainResource");
    if (!resource) return {};
    const auto dataObject = plist.value(*resource, u"WebResourceData");
    const auto data = dataObject ? plist.data(*dataObject) : std::nullopt;
    if (!data) return {};
    const QByteArrayView page =
        data->first(std::min<qsizetype>(data->size(), qsizetype(limits.maxEntryBytes)));
    const auto stringValue = [&](QStringView key) -> QString {
        const auto object = plist.value(*resource, key);
        return object ? plist.string(*object).value_or(QString()) : QString();
    };
    const QString mime = stringValue(u"WebResourceMIMEType").toLower();
    const QString encoding = stringValue(u"WebResourceTextEncodingName");

    QString decoded;
    if (encoding.isEmpty() || encoding.compare(u"utf-8", Qt::CaseInsensitive) == 0) {
        decoded = QString::fromUtf8(page);
    } else {
        CharsetDecoder decoder(encoding.toLatin1());
        decoded = decoder.isValid() ? decoder.decode(page) : QString::fromUtf8(page);
    }
    if (mime.isEmpty() || mime.contains(u"html"))
        return bounded(HTMLText::plainText(decoded, unitBound(limits)), limits);
    if (mime.startsWith(u"text/")) return bounded(decoded.left(unitBound(limits)), limits);
    return {};
}

// Runs an external converter and collects its standard output, at most `maxOutputBytes`;
// empty, with `failed` set, when it cannot be started, runs out of time or is stopped by the program's end
// (then it is killed).
QByteArray runConverter(const QString& program, const QStringList& arguments, const Limits& limits,
                        bool& failed) {
    BoundedProcess::Limits bounds;
    bounds.time = std::chrono::milliseconds(limits.timeoutMs);
    bounds.maxOutputBytes = limits.maxOutputBytes;
    BoundedProcess::Outcome outcome = BoundedProcess::run(program, arguments, bounds);
    if (outcome.failedToStart || outcome.timedOut || outcome.stopped) {
        failed = true;
        return {};
    }
    return std::move(outcome.output);
}

QByteArray docText(const QString& path, const Limits& limits, bool& failed) {
    return runConverter(QStringLiteral("catdoc"),
                        {QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("-w"),
                         QFileInfo(path).absoluteFilePath()},
                        limits, failed);
}

}  // namespace

QByteArray pagesPreview(const QString& path, qint64 maxBytes) {
    static constexpr char kPreview[] = "QuickLook/Preview.pdf";
    if (QFileInfo(path).isDir()) {
        QFile file(QDir(path).filePath(QString::fromLatin1(kPreview)));
        if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes) return {};
        return file.readAll();
    }
    ZipEntry entry(path, kPreview);
    QByteArray pdf;
    while (pdf.size() <= maxBytes) {
        const QByteArray chunk = entry.read(std::min(kChunk, maxBytes + 1 - pdf.size()));
        if (chunk.isEmpty()) return pdf;
        pdf += chunk;
    }
    return {};  // larger than any preview may be
}

QByteArray toText(const QString& path, const Limits& limits, bool* failed) {
    bool unread = false;
    const QByteArray text = [&]() -> QByteArray {
        const QString ext = QFileInfo(path).suffix().toLower();
        // A file that cannot be opened is not read, whatever its kind.
        if (!RegularFile(path).isOpen()) {
            unread = true;
            return {};
        }
        if (ext == u"docx") return docxText(path, limits, unread);
        if (ext == u"odt") return odtText(path, limits, unread);
        if (ext == u"webarchive") return webArchiveText(path, limits);
        if (ext == u"doc") return docText(path, limits, unread);
        return {};
    }();
    if (failed) *failed = unread;
    return text;
}

}  // namespace tessora::TextConversion
