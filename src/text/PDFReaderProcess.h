#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/BoundedProcess.h"
#include "text/PDFPageArena.h"
#include "text/PDFReading.h"

// The reader processes behind PDFReading.h and PDFDocumentReader.h, within the text library.
namespace tessora::PDFReading::detail {

// Room for the lines of an answer before its text or data.
constexpr qint64 headerBytes = 64 * 1024;
// The most the answer with a page's words, matches or shapes takes.
constexpr qint64 dataAnswerBytes = 64LL * 1024 * 1024;
// The most a drawing's answer takes: an image of 512 MiB (the OCR's pages take at most 100 MiB, the
// viewer's as many as a page 8,000 pixels wide and four times as tall).
constexpr qint64 drawingAnswerBytes = 64 * 1024 + 512LL * 1024 * 1024;

// The reader program to start under `limits`; empty when none is installed.
QString readerProgram(const Limits& limits);

// What a reader's outcome on a whole file says of its content, told to the verdicts: nothing for a reader
// that was stopped (`stopped`) or could not be started.
Outcome judged(const BoundedProcess::Outcome& outcome, const QString& hash);

// The same for the answer to a pages request (PDFReaderProtocol.h), whose answer must fit its bound; a
// content found within the limits is remembered for the run (checkOpening answers at once then).
Outcome judgedOpening(const BoundedProcess::Outcome& outcome, const QString& hash);

// A reader process kept for one request after another, on the thread that made it.
struct KeptReader {
    std::unique_ptr<QProcess> process;
    QString program;
    qint64 addressSpaceBytes = 0;
    // The process has answered a request in full.
    bool answeredBefore = false;
    // The memory shared with the process for drawn pages (PDFReaderProtocol.h), kept over the
    // processes started one after the other; null where it could not be made (the pages come through
    // the pipe then).
    std::shared_ptr<PDFPageArena> arena;
    // The size of the last image that went through the shared memory (or of the first one to expect):
    // the room given with the next drawing.
    qint64 imageBytes = 0;

    ~KeptReader() { stop(); }

    void stop();
    // Starts the reader (false when it cannot be started, or the program ends).
    bool start(const QString& readerPath, const Limits& limits);
    // One request answered by the kept process, started first when there is none (or it was started
    // with other limits); `fresh` tells whether it had answered no request before. A reader that did not
    // answer in full is stopped. `stopWanted` as for BoundedProcess::exchange.
    BoundedProcess::Outcome serve(const QString& readerPath, const QByteArray& request, qint64 maxBytes,
                                  const Limits& limits, bool& fresh,
                                  const std::function<bool()>& stopWanted = {});
    // A page of the file at `path` drawn by the kept process, as `serve`: the image lies in the shared
    // memory where it has room (lent from there, no copy), else it comes through the pipe; null when the
    // page could not be drawn.
    BoundedProcess::Outcome serveDrawing(const QString& readerPath, const QString& path,
                                         const PDFDrawing& drawing, const Limits& limits, bool& fresh,
                                         QImage& image, const std::function<bool()>& stopWanted = {});
};

// A kept reader's answer, asked again of a fresh reader when a reader that had answered before ended on
// it other than by its time, its output or its caller (out of memory with what earlier requests left,
// crashed): only what a fresh reader fails on counts against the request. `serve(limits, fresh)` asks
// under `limits`; the fresh reader has what is left of the request's time, so that the request ends
// within its time limit either way.
template <typename Serve>
BoundedProcess::Outcome servedByKeptReader(const Limits& limits, const Serve& serve) {
    bool fresh = false;
    const auto start = std::chrono::steady_clock::now();
    BoundedProcess::Outcome outcome = serve(limits, fresh);
    const bool ended = !outcome.succeeded && !outcome.cutOff && !outcome.timedOut && !outcome.failedToStart &&
                       !outcome.stopped;
    if (!ended || fresh) return outcome;
    Limits rest = limits;
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    rest.time = std::max(limits.time - spent, std::chrono::milliseconds(1));
    return serve(rest, fresh);
}

}  // namespace tessora::PDFReading::detail
