#include "text/PDFReading.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <mutex>
#include <optional>

#include "platform/BoundedProcess.h"
#include "storage/FileStore.h"
#include "text/PDFReaderProtocol.h"
#include "text/PDFVerdicts.h"

namespace tessora::PDFReading {

namespace {

constexpr char kReaderName[] = "tessora-pdf-reader";
// Room for the lines before the text.
constexpr qint64 kHeaderBytes = 64 * 1024;

// The most an answer with at most `maxCharacters` characters of text takes.
qint64 answerBytes(qsizetype maxCharacters) { return kHeaderBytes + qint64(maxCharacters) * 8; }

std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

Limits& currentLimits() {
    static Limits limits;
    return limits;
}

// The contents found to open within the limits in this run. Callers hold `stateMutex`.
QSet<QString>& withinLimits() {
    static QSet<QString> hashes;
    return hashes;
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

// The content's SHA-256, by which the verdicts know it; empty when the file cannot be read (the reader
// then finds nothing either, and nothing is remembered).
QString contentHash(const QString& path) {
    try {
        return FileStore::hash(path);
    } catch (const std::exception&) {
        return {};
    }
}

thread_local ReaderSession::Reader* sessionReader = nullptr;
thread_local SharedReader* sharedReader = nullptr;

}  // namespace

// A reader process kept for one request after another: the session's, or one for a single request.
struct ReaderSession::Reader {
    std::unique_ptr<QProcess> process;
    QString program;
    qint64 addressSpaceBytes = 0;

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
        BoundedProcess::limitChild(*process, limits.addressSpaceBytes, BoundedProcess::cpuTimeFor(limits.time));
        process->start(readerPath, {QStringLiteral("serve")});
        program = readerPath;
        addressSpaceBytes = limits.addressSpaceBytes;
        if (process->waitForStarted(int(limits.time.count()))) return true;
        stop();
        return false;
    }

    // One request answered by the kept process, started first when there is none (or it was started
    // with other limits); `fresh` tells whether it was started for this request. A reader that did not
    // answer in full is stopped.
    BoundedProcess::Outcome serve(const QString& readerPath, const QByteArray& request, qint64 maxBytes,
                                  const Limits& limits, bool& fresh) {
        if (process && (program != readerPath || addressSpaceBytes != limits.addressSpaceBytes)) stop();
        fresh = !process;
        BoundedProcess::Outcome outcome;
        if (!process && !start(readerPath, limits)) {
            outcome.failedToStart = true;
            return outcome;
        }
        outcome = BoundedProcess::exchange(*process, request, PDFReaderProtocol::answerEnd, maxBytes, limits.time);
        if (!outcome.succeeded) stop();
        return outcome;
    }
};

namespace {

// A kept reader's answer, asked again of a fresh reader when a reader that had answered before ended on
// it (other than by its time or output).
template <typename Serve>
BoundedProcess::Outcome servedByKeptReader(const Serve& serve) {
    bool fresh = false;
    BoundedProcess::Outcome outcome = serve(fresh);
    const bool ended = !outcome.succeeded && !outcome.cutOff && !outcome.timedOut && !outcome.failedToStart;
    if (ended && !fresh) outcome = serve(fresh);
    return outcome;
}

}  // namespace

// The shared reader's thread, and the reader kept on it.
struct SharedReader::Keeper {
    QThread thread;
    QObject context;  // lives on `thread`
    ReaderSession::Reader reader;

    Keeper() {
        context.moveToThread(&thread);
        thread.start();
    }

    ~Keeper() {
        run([this] { reader.stop(); });
        thread.quit();
        thread.wait();
    }

    void run(const std::function<void()>& call) {
        QMetaObject::invokeMethod(&context, call, Qt::BlockingQueuedConnection);
    }

    BoundedProcess::Outcome serve(const QString& program, const QByteArray& request, qint64 maxBytes,
                                  const Limits& limits, bool& fresh) {
        BoundedProcess::Outcome outcome;
        run([&] { outcome = reader.serve(program, request, maxBytes, limits, fresh); });
        return outcome;
    }
};

namespace {

// The request answered by the thread's shared reader, its session's reader, or a reader of its own.
BoundedProcess::Outcome answered(const QString& program, const QByteArray& request, qint64 maxBytes,
                                 const Limits& limits) {
    if (sharedReader) {
        SharedReader::Keeper& keeper = sharedReader->keeper();
        return servedByKeptReader(
            [&](bool& fresh) { return keeper.serve(program, request, maxBytes, limits, fresh); });
    }
    if (sessionReader) {
        return servedByKeptReader(
            [&](bool& fresh) { return sessionReader->serve(program, request, maxBytes, limits, fresh); });
    }
    bool fresh = false;
    ReaderSession::Reader single;
    return single.serve(program, request, maxBytes, limits, fresh);
}

// What a reader's outcome says of the content, told to the verdicts.
Outcome judged(const BoundedProcess::Outcome& outcome, const QString& hash) {
    if (outcome.failedToStart) return Outcome::notStarted;
    if (!outcome.succeeded && !outcome.cutOff) {
        PDFVerdicts::recordFailure(hash);
        return Outcome::beyondLimits;
    }
    // A failure of an earlier run was a passing one.
    PDFVerdicts::forget(hash);
    return Outcome::read;
}

}  // namespace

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

SharedReader::SharedReader() : keeper_(std::make_unique<Keeper>()) {}

SharedReader::~SharedReader() = default;

SharedReader::Keeper& SharedReader::keeper() { return *keeper_; }

SharedReader::Use::Use(SharedReader& reader) : before_(sharedReader) { sharedReader = &reader; }

SharedReader::Use::~Use() { sharedReader = before_; }

Limits defaultLimits() {
    const std::lock_guard lock(stateMutex());
    return currentLimits();
}

void setDefaultLimits(const Limits& limits) {
    const std::lock_guard lock(stateMutex());
    currentLimits() = limits;
}

ExtractedText readInProcess(const QString& path, qsizetype maxCharacters) {
    return PDFReaderProtocol::readInProcess(path, maxCharacters);
}

ExtractedText read(const QString& path, qsizetype maxCharacters, const Limits& limits, Outcome* outcome) {
    Outcome ended = Outcome::read;
    ExtractedText extracted;
    const QString hash = contentHash(path);
    const QString program = readerProgram(limits);
    if (PDFVerdicts::isBeyondLimits(hash)) {
        ended = Outcome::beyondLimits;
    } else if (program.isEmpty()) {
        qWarning("The PDF reader %s is missing; the PDF is read in this process.", kReaderName);
        extracted = readInProcess(path, maxCharacters);
    } else {
        const BoundedProcess::Outcome served = answered(
            program, PDFReaderProtocol::textRequest(path, maxCharacters), answerBytes(maxCharacters), limits);
        ended = judged(served, hash);
        if (ended != Outcome::notStarted) extracted = PDFReaderProtocol::parse(served.output, ended == Outcome::read);
    }
    if (outcome) *outcome = ended;
    return extracted;
}

Outcome checkOpening(const QString& path, const Limits& limits) {
    const QString hash = contentHash(path);
    if (PDFVerdicts::isBeyondLimits(hash)) return Outcome::beyondLimits;
    {
        const std::lock_guard lock(stateMutex());
        if (!hash.isEmpty() && withinLimits().contains(hash)) return Outcome::read;
    }
    const QString program = readerProgram(limits);
    if (program.isEmpty()) return Outcome::read;
    const BoundedProcess::Outcome served =
        answered(program, PDFReaderProtocol::pagesRequest(path), kHeaderBytes, limits);
    // An answer that does not fit its bound is no answer to this request.
    const Outcome ended = judged(served.cutOff ? BoundedProcess::Outcome{} : served, hash);
    if (ended == Outcome::read && !hash.isEmpty()) {
        const std::lock_guard lock(stateMutex());
        withinLimits().insert(hash);
    }
    return ended;
}

bool opensWithinLimits(const QString& path, const Limits& limits) {
    return checkOpening(path, limits) == Outcome::read;
}

}  // namespace tessora::PDFReading
