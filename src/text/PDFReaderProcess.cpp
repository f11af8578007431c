#include "text/PDFReaderProcess.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "text/PDFReaderProtocol.h"
#include "text/PDFVerdicts.h"

namespace tessora::PDFReading::detail {

namespace {

constexpr char kReaderName[] = "tessora-pdf-reader";

}  // namespace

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

Outcome judged(const BoundedProcess::Outcome& outcome, const QString& hash) {
    if (outcome.failedToStart) return Outcome::notStarted;
    // Cut off by its caller or by the program's end: the reader's death says nothing of the file.
    if (outcome.stopped) return Outcome::stopped;
    if (!outcome.succeeded && !outcome.cutOff) {
        PDFVerdicts::recordFailure(hash);
        return Outcome::beyondLimits;
    }
    // A failure of an earlier run was a passing one.
    PDFVerdicts::forget(hash);
    return Outcome::read;
}

void KeptReader::stop() {
    if (!process) return;
    process->kill();
    process->waitForFinished(-1);
    process.reset();
}

bool KeptReader::start(const QString& readerPath, const Limits& limits) {
    // No reader starts while the program ends.
    if (BoundedProcess::everyChildStopped()) return false;
    process = std::make_unique<QProcess>();
    process->setStandardErrorFile(QProcess::nullDevice());
    if (!arena) arena = PDFPageArena::make();
    const int sharedMemory = arena ? arena->descriptor() : -1;
    // Kept from every other child; this one inherits it.
    BoundedProcess::limitChild(
        *process, limits.addressSpaceBytes, BoundedProcess::cpuTimeFor(limits.time),
        [sharedMemory] {
            if (sharedMemory >= 0) ::fcntl(sharedMemory, F_SETFD, 0);
        },
        BoundedProcess::CPUTimeCount::perRequest);
    QStringList arguments{QStringLiteral("serve")};
    if (sharedMemory >= 0) arguments << QString::number(sharedMemory);
    process->start(readerPath, arguments);
    program = readerPath;
    addressSpaceBytes = limits.addressSpaceBytes;
    answeredBefore = false;
    if (process->waitForStarted(int(limits.time.count()))) return true;
    stop();
    return false;
}

BoundedProcess::Outcome KeptReader::serve(const QString& readerPath, const QByteArray& request,
                                          qint64 maxBytes, const Limits& limits, bool& fresh,
                                          const std::function<bool()>& stopWanted) {
    if (process && (program != readerPath || addressSpaceBytes != limits.addressSpaceBytes)) stop();
    BoundedProcess::Outcome outcome;
    if (BoundedProcess::everyChildStopped()) {
        stop();
        outcome.stopped = true;
        return outcome;
    }
    if (!process && !start(readerPath, limits)) {
        fresh = true;
        outcome.failedToStart = true;
        return outcome;
    }
    fresh = !answeredBefore;
    // What the reader used before (its start, earlier requests) does not count against this request.
    BoundedProcess::renewCPUTime(*process, BoundedProcess::cpuTimeFor(limits.time));
    outcome = BoundedProcess::exchange(*process, request, PDFReaderProtocol::answerEnd, maxBytes, limits.time,
                                       stopWanted);
    if (!outcome.succeeded) {
        stop();
        return outcome;
    }
    answeredBefore = true;
    return outcome;
}

BoundedProcess::Outcome KeptReader::serveDrawing(const QString& readerPath, const QString& path,
                                                 const PDFDrawing& drawing, const Limits& limits, bool& fresh,
                                                 QImage& image, const std::function<bool()>& stopWanted) {
    image = QImage();
    BoundedProcess::Outcome outcome;
    // The image as the answer says the reader wrote it into `room`, lent from there; false (and the room
    // given back) for another answer.
    const auto lentFrom = [&](PDFPageArena::Range room) {
        const std::optional<PDFReaderProtocol::ImageShape> shared =
            outcome.succeeded ? PDFReaderProtocol::parseShape(outcome.output, "shared") : std::nullopt;
        if (!shared || !room.valid() || shared->bytes > room.bytes) {
            if (arena) arena->giveBack(room);
            return false;
        }
        imageBytes = shared->bytes;
        image = PDFPageArena::lend(arena, arena->trim(room, shared->bytes), shared->width, shared->height,
                                   shared->bytesPerLine, shared->format);
        return true;
    };
    // Room for the image as large as the last one, given with the request: an image that fits goes there
    // as it is drawn, without a second request. The room for the page after it is readied meanwhile.
    const PDFPageArena::Range room = arena && imageBytes > 0 ? arena->take(imageBytes) : PDFPageArena::Range{};
    if (room.valid()) arena->prepare(imageBytes);
    outcome = serve(readerPath, PDFReaderProtocol::drawRequest(path, drawing, room.offset, room.bytes),
                    headerBytes, limits, fresh, stopWanted);
    if (lentFrom(room) || !outcome.succeeded) return outcome;
    const std::optional<PDFReaderProtocol::ImageShape> drawn =
        PDFReaderProtocol::parseShape(outcome.output, "drawn");
    // Drawn by a process without shared memory, or not drawn at all.
    if (!drawn) {
        image = PDFReaderProtocol::parseImage(std::move(outcome.output));
        return outcome;
    }
    // An image that does not fit the bound of an answer is no answer, wherever it would go.
    if (drawn->bytes > drawingAnswerBytes - headerBytes) {
        stop();
        outcome.succeeded = false;
        outcome.cutOff = true;
        return outcome;
    }
    const PDFPageArena::Range put = arena ? arena->take(drawn->bytes) : PDFPageArena::Range{};
    bool putFresh = false;
    outcome = serve(readerPath, PDFReaderProtocol::putRequest(put.offset), drawingAnswerBytes, limits, putFresh,
                    stopWanted);
    if (lentFrom(put)) {
        // The next page is likely as large.
        arena->prepare(imageBytes);
    } else if (outcome.succeeded) {
        image = PDFReaderProtocol::parseImage(std::move(outcome.output));
    }
    return outcome;
}

}  // namespace tessora::PDFReading::detail
