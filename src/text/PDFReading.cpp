#include "text/PDFReading.h"

#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <cstdio>
#include <functional>
#include <mutex>

#include "platform/BoundedProcess.h"
#include "platform/PDFText.h"

namespace tessora::PDFReading {

namespace {

constexpr char kReaderName[] = "tessora-pdf-reader";
// Room for the lines before the text.
constexpr qint64 kHeaderBytes = 64 * 1024;

std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

Limits& currentLimits() {
    static Limits limits;
    return limits;
}

QString readerProgram(const Limits& limits) {
    if (!limits.program.isEmpty()) return limits.program;
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QString dir = QCoreApplication::applicationDirPath();
        candidates << dir + QLatin1Char('/') + QLatin1String(kReaderName)
                   << dir + QStringLiteral("/../libexec/tessora/") + QLatin1String(kReaderName);
    }
    candidates << QStringLiteral(TESSORA_PDF_READER_BUILD_PATH);
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isExecutable()) return candidate;
    }
    return {};
}

// Files are told apart by path, size and modification time, so a file written anew is tried again.
QString fileKey(const QString& path) {
    const QFileInfo info(path);
    return QString::number(info.size()) + QLatin1Char(' ') +
           QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(' ') +
           info.absoluteFilePath();
}

QString recordPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/tessora/pdfs-beyond-limits");
}

// The files beyond the limits, read from the record once per run. Callers hold `stateMutex`.
QSet<QString>& beyondLimits() {
    static QSet<QString> keys = [] {
        QSet<QString> read;
        QFile file(recordPath());
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty()) read.insert(QString::fromUtf8(line));
        }
        return read;
    }();
    return keys;
}

QSet<QString>& withinLimits() {
    static QSet<QString> keys;
    return keys;
}

bool isBeyondLimits(const QString& key) {
    const std::lock_guard lock(stateMutex());
    return beyondLimits().contains(key);
}

void rememberBeyondLimits(const QString& key) {
    const std::lock_guard lock(stateMutex());
    if (beyondLimits().contains(key)) return;
    beyondLimits().insert(key);
    QDir().mkpath(QFileInfo(recordPath()).absolutePath());
    QFile file(recordPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(key.toUtf8() + '\n');
}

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

// What the reader prints: one line per attribute, then "text" and the text in UTF-8 to the end.
QByteArray attributeLines(const ExtractedText& extracted) {
    QByteArray lines = "source pdf\npages " + QByteArray::number(extracted.pageCount) + '\n';
    if (extracted.title) lines += "title " + extracted.title->toUtf8().toBase64() + '\n';
    if (extracted.creationDate)
        lines += "created " + QByteArray::number(*extracted.creationDate, 'g', 17) + '\n';
    return lines;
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
            if (complete) extracted.text = QString::fromUtf8(output.mid(at));
            break;
        }
    }
    return extracted;
}

int printAndFlush(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

Limits defaultLimits() {
    const std::lock_guard lock(stateMutex());
    return currentLimits();
}

void setDefaultLimits(const Limits& limits) {
    const std::lock_guard lock(stateMutex());
    currentLimits() = limits;
}

ExtractedText readInProcess(const QString& path, qsizetype maxCharacters) {
    return readPDF(path, maxCharacters, [](const ExtractedText&) {});
}

ExtractedText read(const QString& path, qsizetype maxCharacters, const Limits& limits) {
    const QString key = fileKey(path);
    if (isBeyondLimits(key)) return {};
    const QString program = readerProgram(limits);
    if (program.isEmpty()) {
        qWarning("The PDF reader %s is missing; the PDF is read in this process.", kReaderName);
        return readInProcess(path, maxCharacters);
    }
    BoundedProcess::Limits bounds;
    bounds.time = limits.time;
    bounds.addressSpaceBytes = limits.addressSpaceBytes;
    bounds.maxOutputBytes = kHeaderBytes + qint64(maxCharacters) * 8;
    const BoundedProcess::Outcome outcome = BoundedProcess::run(
        program, {QStringLiteral("text"), QString::number(maxCharacters), QFileInfo(path).absoluteFilePath()},
        bounds);
    const bool complete = outcome.succeeded || outcome.cutOff;
    if (!complete) rememberBeyondLimits(key);
    return parse(outcome.output, complete);
}

bool opensWithinLimits(const QString& path, const Limits& limits) {
    const QString key = fileKey(path);
    {
        const std::lock_guard lock(stateMutex());
        if (beyondLimits().contains(key)) return false;
        if (withinLimits().contains(key)) return true;
    }
    const QString program = readerProgram(limits);
    if (program.isEmpty()) return true;
    BoundedProcess::Limits bounds;
    bounds.time = limits.time;
    bounds.addressSpaceBytes = limits.addressSpaceBytes;
    bounds.maxOutputBytes = kHeaderBytes;
    const BoundedProcess::Outcome outcome =
        BoundedProcess::run(program, {QStringLiteral("pages"), QFileInfo(path).absoluteFilePath()}, bounds);
    if (!outcome.succeeded) {
        rememberBeyondLimits(key);
        return false;
    }
    const std::lock_guard lock(stateMutex());
    withinLimits().insert(key);
    return true;
}

int readerMain(int argc, char** argv) {
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (arguments.size() == 3 && arguments[0] == u"text") {
        bool ok = false;
        const qsizetype maxCharacters = arguments[1].toLongLong(&ok);
        if (!ok || maxCharacters < 0) return 2;
        int status = 0;
        const ExtractedText extracted = readPDF(arguments[2], maxCharacters, [&](const ExtractedText& read) {
            status = printAndFlush(attributeLines(read));
        });
        if (status != 0) return status;
        return extracted.source ? printAndFlush("text\n" + extracted.text.toUtf8()) : 0;
    }
    if (arguments.size() == 2 && arguments[0] == u"pages") {
        // Every page the viewer or the OCR may ask for, and the annotations of the first: poppler
        // builds the document's form fields with them, before any page is drawn or read.
        const auto document = PDFText::openReadable(arguments[1]);
        const int pages = document ? document->numPages() : 0;
        for (int index = 0; index < pages; ++index) {
            const std::unique_ptr<Poppler::Page> page = document->page(index);
            if (page && index == 0) page->annotations();
        }
        return printAndFlush("pages " + QByteArray::number(pages) + '\n');
    }
    return 2;
}

}  // namespace tessora::PDFReading
