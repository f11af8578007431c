#include "text/PDFReading.h"

#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "platform/BoundedProcess.h"
#include "platform/PDFText.h"

namespace tessora::PDFReading {

namespace {

constexpr char kReaderName[] = "tessora-pdf-reader";
// Room for the lines before the text.
constexpr qint64 kHeaderBytes = 64 * 1024;

// The most an answer with at most `maxCharacters` characters of text takes.
qint64 answerBytes(qsizetype maxCharacters) { return kHeaderBytes + qint64(maxCharacters) * 8; }

// One run of the reader under `limits`, printing at most `maxOutputBytes`.
BoundedProcess::Limits runLimits(const Limits& limits, qint64 maxOutputBytes) {
    BoundedProcess::Limits bounds;
    bounds.time = limits.time;
    bounds.addressSpaceBytes = limits.addressSpaceBytes;
    bounds.maxOutputBytes = maxOutputBytes;
    return bounds;
}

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
            if (complete) extracted.text = QString::fromUtf8(output.mid(at, value.toLongLong()));
            break;
        }
    }
    return extracted;
}

int printAndFlush(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The reader's answer for one file: the attribute lines as soon as they are read, then "text <bytes>"
// and the text in UTF-8, then "end" (only "end" for a file that gave nothing). 0, or 1 when the output
// failed.
int answer(const QString& path, qsizetype maxCharacters) {
    int status = 0;
    const ExtractedText extracted = readPDF(path, maxCharacters, [&](const ExtractedText& read) {
        status = printAndFlush(attributeLines(read));
    });
    if (status != 0) return status;
    if (!extracted.source) return printAndFlush("end\n");
    const QByteArray text = extracted.text.toUtf8();
    return printAndFlush("text " + QByteArray::number(text.size()) + '\n' + text + "end\n");
}

// Where an answer ends: after its text ("text <bytes>" and the bytes), or at "end" when the
// file gave no text; -1 while it is incomplete.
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

thread_local ReaderSession::Reader* sessionReader = nullptr;

}  // namespace

// The reader kept by a session, started with the first file.
struct ReaderSession::Reader {
    std::unique_ptr<QProcess> process;
    QString program;
    qint64 addressSpaceBytes = 0;
    // The files this process has read to the end.
    int served = 0;

    ~Reader() { stop(); }

    void stop() {
        if (!process) return;
        process->kill();
        process->waitForFinished(-1);
        process.reset();
    }

    bool start(const QString& readerPath, const Limits& limits) {
        process = std::make_unique<QProcess>();
        process->setStandardErrorFile(QProcess::nullDevice());
        if (limits.addressSpaceBytes > 0) BoundedProcess::limitAddressSpace(*process, limits.addressSpaceBytes);
        process->start(readerPath, {QStringLiteral("serve")});
        program = readerPath;
        addressSpaceBytes = limits.addressSpaceBytes;
        served = 0;
        if (process->waitForStarted(int(limits.time.count()))) return true;
        stop();
        return false;
    }

    // One file read by the kept process, started first when there is none (or it was started with
    // other limits); absent when no reader could be started.
    std::optional<BoundedProcess::Outcome> readOnce(const QString& readerPath, const QString& path,
                                                     qsizetype maxCharacters, const Limits& limits,
                                                     bool& fresh) {
        if (process && (program != readerPath || addressSpaceBytes != limits.addressSpaceBytes)) stop();
        fresh = !process;
        if (!process && !start(readerPath, limits)) return std::nullopt;
        BoundedProcess::Outcome outcome;
        const qint64 maxBytes = answerBytes(maxCharacters);
        process->write("text " + QByteArray::number(maxCharacters) + ' ' +
                       QFileInfo(path).absoluteFilePath().toUtf8().toBase64() + '\n');
        QElapsedTimer clock;
        clock.start();
        while (true) {
            outcome.output += process->read(maxBytes - outcome.output.size());
            const qsizetype end = answerEnd(outcome.output);
            if (end >= 0) {
                outcome.output.truncate(end);
                outcome.succeeded = true;
                ++served;
                return outcome;
            }
            if (outcome.output.size() >= maxBytes) {
                outcome.cutOff = true;
                break;
            }
            if (process->state() == QProcess::NotRunning) break;
            const qint64 left = limits.time.count() - clock.elapsed();
            if (left <= 0) {
                outcome.timedOut = true;
                break;
            }
            process->waitForReadyRead(int(left));
        }
        stop();
        return outcome;
    }
};

ReaderSession::ReaderSession() : reader_(std::make_unique<Reader>()) {
    // A session inside another one on the same thread leaves the outer one's reader in use.
    if (sessionReader) {
        reader_.reset();
        return;
    }
    sessionReader = reader_.get();
}

ReaderSession::~ReaderSession() {
    if (reader_ && sessionReader == reader_.get()) sessionReader = nullptr;
}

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
    std::optional<BoundedProcess::Outcome> served;
    if (sessionReader) {
        bool fresh = false;
        served = sessionReader->readOnce(program, path, maxCharacters, limits, fresh);
        // What the files read before left in that reader's memory must not count against this one.
        if (served && !served->succeeded && !served->cutOff && !served->timedOut && !fresh)
            served = sessionReader->readOnce(program, path, maxCharacters, limits, fresh);
    }
    BoundedProcess::Outcome outcome;
    if (served) {
        outcome = std::move(*served);
    } else {
        outcome = BoundedProcess::run(
            program,
            {QStringLiteral("text"), QString::number(maxCharacters), QFileInfo(path).absoluteFilePath()},
            runLimits(limits, answerBytes(maxCharacters)));
    }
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
    const BoundedProcess::Outcome outcome =
        BoundedProcess::run(program, {QStringLiteral("pages"), QFileInfo(path).absoluteFilePath()},
                            runLimits(limits, kHeaderBytes));
    if (!outcome.succeeded) {
        rememberBeyondLimits(key);
        return false;
    }
    const std::lock_guard lock(stateMutex());
    withinLimits().insert(key);
    return true;
}

int readerMain(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.size() == 3 && arguments[0] == u"text") {
        bool ok = false;
        const qsizetype maxCharacters = arguments[1].toLongLong(&ok);
        if (!ok || maxCharacters < 0) return 2;
        return answer(arguments[2], maxCharacters);
    }
    if (arguments.size() == 1 && arguments[0] == u"serve") {
        char* line = nullptr;
        size_t capacity = 0;
        int status = 0;
        while (status == 0 && ::getline(&line, &capacity, stdin) > 0) {
            const QList<QByteArray> request = QByteArray(line).trimmed().split(' ');
            bool ok = false;
            const qsizetype maxCharacters = request.size() == 3 ? request[1].toLongLong(&ok) : -1;
            if (request.size() != 3 || request[0] != "text" || !ok || maxCharacters < 0) {
                status = 2;
                break;
            }
            status = answer(QString::fromUtf8(QByteArray::fromBase64(request[2])), maxCharacters);
        }
        std::free(line);
        return status;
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
