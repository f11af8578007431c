#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "text/PDFPageParts.h"
#include "text/PDFReading.h"

namespace tessora {

namespace PDFReading::detail {
struct KeptReader;
}

// A PDF reader (PDFReading.h) of the thread that made it, for a viewer: it keeps the file it opened and
// answers what the viewer asks of it, the pages' shapes and crop boxes, a page's drawing, its words,
// the search of a page, so that neither poppler nor qpdf reads a file for it in this process. Every
// request has PDFReading's time limit (defaultLimits() when it is made), and a CPU time to match, however
// long the reader ran before (BoundedProcess.h), and the reader its address space. A reader that runs out of
// either, or ends in any other way, is killed and the request is answered as failed; the next request starts
// a new reader, which opens the file again. A reader that ended other than by its time after answering
// earlier requests (out of memory with what they left, say) is replaced and the request asked once more of
// the new one for the rest of its time (PDFReading::ReaderSession does the same): only what a fresh reader
// fails on counts against a file or a page. An opening that fails so goes to the verdicts as PDFReading::read
// does. Not thread-safe: the thread that made it uses it; it blocks that thread for up to the time limit per
// request.
class PDFDocumentReader {
public:
    // Asked every few milliseconds while a request waits: once it says yes, the reader is stopped and
    // the request answered as stopped (the next one starts a new reader).
    explicit PDFDocumentReader(std::function<bool()> stopWanted = {});
    ~PDFDocumentReader();
    PDFDocumentReader(const PDFDocumentReader&) = delete;
    PDFDocumentReader& operator=(const PDFDocumentReader&) = delete;

    // Starts the reader ahead of the first request, so that its start and poppler's loading are not on
    // the way to the first page; nothing happens when it cannot be started.
    void start();

    enum class Answer { done, failed, stopped };

    struct Opening {
        // `read`: the reader went through the file (`opened` tells whether poppler opens it as a PDF).
        PDFReading::Outcome outcome = PDFReading::Outcome::notStarted;
        bool opened = false;
        int pageCount = 0;
        // The first page as shown, when there is one.
        PDFPageShape first;
        // The reader was stopped before it answered (nothing is known of the file).
        bool stopped = false;
    };
    // Opens the file anew (also the one open now) and its first page within the limits; a content the
    // verdicts know to be beyond them is not given to the reader. Where this run has not hashed the
    // file yet (PDFVerdicts::contentHash), the hash is taken meanwhile on a thread of its own, and the
    // reader is stopped once it shows such a content. An opening that fails goes to the verdicts; one
    // that goes through is judged by `shapes`.
    Opening open(const QString& path);

    // The pages of the file as shown, each in page order: poppler goes through every page of it, and
    // what it does there goes to the verdicts as PDFReading::checkOpening's check does (`failed` for a
    // content beyond the limits).
    Answer shapes(const QString& path, std::vector<PDFPageShape>& shapes);
    // The crop box of every page in page order, as PDFText::cropBoxes reads it (in the reader: qpdf
    // goes through the whole file); empty when the file cannot be read so.
    Answer cropBoxes(const QString& path, std::vector<QRectF>& boxes);
    // The page drawn; a null image when poppler cannot draw it.
    Answer draw(const QString& path, const PDFDrawing& drawing, QImage& image);
    Answer words(const QString& path, int page, std::vector<PDFWord>& words);
    // The matches of the term on the page (case-insensitive, the whole term), in points as shown.
    Answer search(const QString& path, int page, const QString& term, QList<QRectF>& matches);

private:
    // The answer to a request for data, read into `result` by `parse` (from no bytes where there is no
    // answer).
    template <typename Result, typename Parse>
    Answer answered(const QByteArray& request, Result& result, const Parse& parse);

    // The hash of `path` taken beside its opening (or the one this run has), and what stops it.
    std::shared_future<QString> hashBeside(const QString& path);
    // Stops the hash of the file opened last, if it is still being taken, and forgets it.
    void abandonHash();

    std::function<bool()> stopWanted_;
    std::unique_ptr<PDFReading::detail::KeptReader> reader_;
    // The content hash of the file opened last (PDFVerdicts.h), taken beside its opening.
    QString hashedPath_;
    std::shared_future<QString> hash_;
    std::shared_ptr<std::atomic<bool>> hashStop_;
};

}  // namespace tessora
