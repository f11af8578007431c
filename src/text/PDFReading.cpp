/*
 * Sends PDF reads, opening checks, page draws and image lookups to a reader process and turns the
 * way each one ended into an `Outcome`. A request goes to the calling thread's shared reader if it
 * has one, else to its session's reader, else to a reader made for that request alone. Text reads
 * and opening checks first look up the file's content hash in the verdicts, and their results are
 * judged under that hash; `draw` and `pageImages` use no hash. The default limits and the set of
 * contents that opened are shared by all threads under one mutex, while the choice of reader is
 * kept per thread.
 */
#include "text/PDFReading.h"

#include <QMetaObject>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <mutex>
#include <optional>

#include "platform/BoundedProcess.h"
#include "text/PDFReaderProcess.h"
#include "text/PDFReaderProtocol.h"
#include "text/PDFVerdicts.h"

namespace tessora::PDFReading {

using PDFVerdicts::contentHash;
using detail::judged;
using detail::readerProgram;
using detail::servedByKeptReader;

namespace {

// The most an answer with at most `maxCharacters` characters of text takes.
qint64 answerBytes(qsizetype maxCharacters) { return detail::headerBytes + qint64(maxCharacters) * 8; }

std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers hold `stateMutex` while they use the reference, which is why `defaultLimits` hands out a
// copy.
Limits& currentLimits() {
    static Limits limits;
    return limits;
}

// The contents found to open within the limits in this run. Callers hold `stateMutex`.
QSet<QString>& withinLimits() {
    static QSet<QString> hashes;
    return hashes;
}

// Neither pointer owns its reader. They are per thread, so a session or `Use` must end on the
// thread that made it, or that thread is left with a dangling pointer.
thread_local ReaderSession::Reader* sessionReader = nullptr;
thread_local SharedReader* sharedReader = nullptr;

}  // namespace

// The session's reader, or one for a single request.
struct ReaderSession::Reader : detail::KeptReader {};

// The shared reader's thread, and the reader kept on it.
struct SharedReader::Keeper {
    QThread thread;
    QObject context;  // lives on `thread`
    detail::KeptReader reader;

    Keeper() {
        context.moveToThread(&thread);
        thread.start();
    }

    // The order matters: the reader is stopped on the thread it worked on, and that needs the
    // event loop still running. After `quit` the blocking call in `run` could wait forever.
    ~Keeper() {
        run([this] { reader.stop(); });
        thread.quit();
        thread.wait();
    }

    // Returns once `call` has finished, so callers may capture their locals by reference. Calls
    // from several threads queue up in the event loop and run one at a time. Calling it from the
    // keeper's own thread would deadlock.
    void run(const std::function<void()>& call) {
        QMetaObject::invokeMethod(&context, call, Qt::BlockingQueuedConnection);
    }
};

namespace {

// What `serve(reader, limits, fresh)` gets of the thread's shared reader (on the shared reader's thread),
// its session's reader, or a reader of its own, under `limits`.
template <typename Serve>
BoundedProcess::Outcome servedOnThread(const Limits& limits, const Serve& serve) {
    if (sharedReader) {
        SharedReader::Keeper& keeper = sharedReader->keeper();
        // The lambda may be run a second time with a new reader and less time, so it must use
        // `within`, not `limits`, and overwrite `outcome` on each run.
        return servedByKeptReader(limits, [&](const Limits& within, bool& fresh) {
            BoundedProcess::Outcome outcome;
            keeper.run([&] { outcome = serve(keeper.reader, within, fresh); });
            return outcome;
        });
    }
    if (sessionReader)
        return servedByKeptReader(
            limits, [&](const Limits& within, bool& fresh) { return serve(*sessionReader, within, fresh); });
    // A reader made for one request has no earlier files behind it, so `fresh` is not looked at
    // afterwards and there is no second try.
    bool fresh = false;
    ReaderSession::Reader single;
    return serve(single, limits, fresh);
}

BoundedProcess::Outcome answered(const QString& program, const QByteArray& request, qint64 maxBytes,
                                 const Limits& limits) {
    return servedOnThread(limits, [&](detail::KeptReader& reader, const Limits& within, bool& fresh) {
        return reader.serve(program, request, maxBytes, within, fresh);
    });
}

}  // namespace

ReaderSession::ReaderSession() : reader_(std::make_unique<Reader>()) {
    // A session inside another one on the same thread leaves the outer one's reader in use.
    if (sessionReader) {
        // A null `reader_` marks the inner session, so its destructor leaves the outer session's
        // pointer alone.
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

SharedReader* SharedReader::current() { return sharedReader; }

// Uses nest and must end in reverse order: with A and then B on a thread, B keeps A in `before_`
// and puts it back, and A then restores what was there before, null for the outermost.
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

namespace {

// The text the reader answers to `request` for the file at `path` (PDFReaderProtocol's "text" or
// "preview"), as `read` says; `inProcess` reads it where no reader is installed.
template <typename InProcess>
ExtractedText readText(const QString& path, const QByteArray& request, qsizetype maxCharacters,
                       const Limits& limits, Outcome* outcome, const InProcess& inProcess) {
    Outcome ended = Outcome::read;
    ExtractedText extracted;
    const QString hash = contentHash(path);
    const QString program = readerProgram(limits);
    // Asked before the reader is looked for, so a content known to be beyond the limits is not
    // read in this process either when no reader is installed.
    if (PDFVerdicts::isBeyondLimits(hash)) {
        ended = Outcome::beyondLimits;
    } else if (program.isEmpty()) {
        qWarning("The PDF reader is missing; the PDF is read in this process.");
        extracted = inProcess();
    } else {
        // The output bound grows with the text: for 1,000 characters it is `headerBytes` plus
        // 8,000 bytes.
        const BoundedProcess::Outcome served = answered(program, request, answerBytes(maxCharacters), limits);
        ended = judged(served, hash);
        if (ended == Outcome::read || ended == Outcome::beyondLimits)
            extracted = PDFReaderProtocol::parse(served.output, ended == Outcome::read);
        // What the reader wrote before it ended is kept, but nothing was extracted.
        if (ended != Outcome::read) extracted.source.reset();
    }
    if (outcome) *outcome = ended;
    return extracted;
}

}  // namespace

ExtractedText read(const QString& path, qsizetype maxCharacters, const Limits& limits, Outcome* outcome) {
    return readText(path, PDFReaderProtocol::textRequest(path, maxCharacters), maxCharacters, limits, outcome,
                    [&] { return readInProcess(path, maxCharacters); });
}

ExtractedText readPagesPreview(const QString& path, qsizetype maxCharacters, const Limits& limits,
                               Outcome* outcome) {
    return readText(path, PDFReaderProtocol::previewRequest(path, maxCharacters), maxCharacters, limits,
                    outcome, [&] { return PDFReaderProtocol::readPreviewInProcess(path, maxCharacters); });
}

// The verdicts come before the remembered successes, so a content that opened once but later
// failed in a text read is still refused. The lock is released before the reader is started, as
// that can block for the whole time limit.
Outcome checkOpening(const QString& path, const Limits& limits) {
    const QString hash = contentHash(path);
    if (PDFVerdicts::isBeyondLimits(hash)) return Outcome::beyondLimits;
    {
        const std::lock_guard lock(stateMutex());
        // An empty hash means the content could not be hashed. It must never match, or one such
        // file would answer for all others.
        if (!hash.isEmpty() && withinLimits().contains(hash)) return Outcome::read;
    }
    const QString program = readerProgram(limits);
    // Not added to `withinLimits`, since nothing was checked; a later call that finds a reader
    // still runs the check.
    if (program.isEmpty()) return Outcome::read;
    const BoundedProcess::Outcome served =
        answered(program, PDFReaderProtocol::pagesRequest(path), detail::headerBytes, limits);
    return detail::judgedOpening(served, hash);
}

Outcome draw(const QString& path, const PDFDrawing& drawing, QImage& image, const Limits& limits,
             const std::function<bool()>& stopWanted) {
    image = QImage();
    const QString program = readerProgram(limits);
    if (program.isEmpty()) return Outcome::notStarted;
    const BoundedProcess::Outcome served =
        servedOnThread(limits, [&](detail::KeptReader& reader, const Limits& within, bool& fresh) {
            return reader.serveDrawing(program, path, drawing, within, fresh, image, stopWanted);
        });
    // Tested before `succeeded`, so that a reader that never ran is not reported as a page beyond
    // the limits.
    if (served.failedToStart) return Outcome::notStarted;
    if (!served.succeeded) {
        image = QImage();
        return served.stopped ? Outcome::stopped : Outcome::beyondLimits;
    }
    // `image` may still be null here, for a page that poppler cannot draw; callers have to test it
    // as well as the outcome.
    return Outcome::read;
}

Outcome pageImages(const QString& path, std::vector<std::optional<PDFText::PageImage>>& images,
                   const Limits& limits) {
    images.clear();
    const QString program = readerProgram(limits);
    if (program.isEmpty()) return Outcome::notStarted;
    const BoundedProcess::Outcome served =
        answered(program, PDFReaderProtocol::imagesRequest(path), detail::dataAnswerBytes, limits);
    if (served.failedToStart) return Outcome::notStarted;
    // A stopped reader says nothing about the file, so it is kept apart from running out of time
    // or memory.
    if (!served.succeeded) return served.stopped ? Outcome::stopped : Outcome::beyondLimits;
    images = PDFReaderProtocol::parseImages(served.output);
    return Outcome::read;
}

// A cut-off answer is replaced by a default-constructed outcome before it is judged, so none of
// its output counts. Only a content judged `read` is remembered, and later checks of it in this
// run then start no reader.
Outcome detail::judgedOpening(const BoundedProcess::Outcome& outcome, const QString& hash) {
    // An answer that does not fit its bound is no answer to this request.
    const Outcome ended = judged(outcome.cutOff ? BoundedProcess::Outcome{} : outcome, hash);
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
