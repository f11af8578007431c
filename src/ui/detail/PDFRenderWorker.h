#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "text/PDFDocumentReader.h"
#include "text/PDFPageParts.h"
#include "ui/detail/PDFPageGeometry.h"

namespace tessora {

// Reads one PDF file for a viewer on a thread of its own: opening, rendering pages, reading a page's
// words and searching the whole document never hold the GUI thread. Poppler does all of it in a PDF
// reader of the thread's own (PDFDocumentReader.h, started with the worker, ahead of the first file),
// never in this process: a file or a page that runs the reader out of its time or memory is told as
// one that cannot be opened or drawn, and a page that ended a reader is not asked of one again while
// the file stays open. Requests are made on the GUI thread and answered there through the callbacks, which
// run as queued calls in the thread of `context`; `context` must outlive the worker (answers still queued
// when it goes are dropped). Words go first, then
// renders in the order asked for, and a search proceeds a page at a time in between, so it never holds
// up the pages being looked at. Every answer carries the generation of the document it belongs to;
// opening a file starts a new generation and drops what was still waiting. Once a file is open, its
// pages are first told provisionally, all of the first page's size; the pages as they are (sizes, turns
// and crop boxes) follow once the first page has been drawn, and always before any words. The crop
// boxes are read beside the pages being drawn (qpdf goes through the whole file), so the second page
// does not wait for them.
class PDFRenderWorker {
public:
    struct Callbacks {
        // The provisional pages, or absent when the file cannot be opened as a PDF; `beyondLimits` tells
        // then whether it is one that poppler does not open within the PDF reader's limits.
        std::function<void(int generation, std::optional<PDFPages> pages, bool beyondLimits)> opened;
        // The pages as they are (not told for a document without pages).
        std::function<void(int generation, PDFPages pages)> located;
        // A page drawn `pixelWidth` pixels wide (on white, with its annotations); a null image when
        // the page cannot be drawn.
        std::function<void(int generation, int page, int pixelWidth, QImage image)> rendered;
        std::function<void(int generation, int page, std::vector<PDFWord> words)> words;
        // The matches on one page, in points on the page as shown; only pages with matches are told.
        std::function<void(int search, int page, QList<QRectF> matches)> matches;
        // The search has looked at every page (or there was no document to search).
        std::function<void(int search)> searchFinished;
    };

    struct RenderRequest {
        int page = 0;
        int pixelWidth = 0;
        bool operator==(const RenderRequest&) const = default;
    };

    PDFRenderWorker(QObject* context, Callbacks callbacks);
    // Stops the thread, ending a render that is under way.
    ~PDFRenderWorker();
    PDFRenderWorker(const PDFRenderWorker&) = delete;
    PDFRenderWorker& operator=(const PDFRenderWorker&) = delete;

    // Opens the file anew (also the same file again) and returns the new generation. With a width, the
    // first page is drawn that wide right after opening, before any other request.
    int open(const QString& path, int firstPagePixelWidth = 0);
    // Replaces the renders still waiting by these, in this order; a page that is being drawn at that
    // width is not drawn again, nor (at the first call after it) the first page drawn right after opening.
    void render(const std::vector<RenderRequest>& requests);
    // Reads the words of a page (once per request).
    void requestWords(int page);
    // Starts a case-insensitive search for the whole term (diacritics count) and returns its number;
    // a search still running is dropped.
    int search(const QString& term);
    void cancelSearch();

private:
    struct Search {
        int id = 0;
        QString term;
        int nextPage = 0;
    };

    void run();
    void openNow(const QString& path, int generation);
    void locateNow(int generation);
    void finishLocating();
    void renderNow(const RenderRequest& request, int generation);
    void wordsNow(int page, int generation);
    // Searches one page; false when the search is done.
    bool searchStep(const Search& search);
    // The reader's answer about the page, asked unless a reader failed on the page before.
    template <typename Request>
    PDFDocumentReader::Answer askAbout(int page, const Request& request);
    template <typename Call>
    void post(Call&& call);
    bool shouldAbort() const;

    QObject* context_;
    Callbacks callbacks_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::optional<QString> pendingOpen_;
    std::deque<RenderRequest> renders_;
    std::optional<RenderRequest> rendering_;
    // The first page asked for with the opening, until it is drawn; then until the next render call.
    std::optional<RenderRequest> firstPage_;
    std::optional<RenderRequest> firstPageDrawn_;
    std::deque<int> words_;
    std::optional<Search> search_;
    int generation_ = 0;
    int searchId_ = 0;
    // Read by a render under way to end early.
    std::atomic<int> wantedGeneration_{0};
    std::atomic<bool> stopping_{false};

    // Owned by the thread.
    std::unique_ptr<PDFDocumentReader> reader_;
    // The file open in the reader, its generation and what is known of its pages.
    bool documentOpen_ = false;
    int documentGeneration_ = 0;
    QString documentPath_;
    PDFPages provisional_;
    // The pages on which a reader failed, not asked again.
    QSet<int> failedPages_;
    bool locatePending_ = false;
    bool renderedSinceOpen_ = false;
    // While the crop boxes are read: the shapes the pages are made of, and the reading. Words wait
    // for the pages as they are; `cropBoxesRead_` (under `mutex_`) wakes the thread when they are read.
    std::vector<PDFPageShape> locatingShapes_;
    std::future<std::vector<QRectF>> cropBoxes_;
    bool locating_ = false;
    bool cropBoxesRead_ = false;

    std::thread thread_;
};

}  // namespace tessora
