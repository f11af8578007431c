#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "text/PDFPageParts.h"
#include "ui/detail/PDFPageGeometry.h"

namespace tessora {

// Reads one PDF file for a viewer on threads of its own: opening, rendering pages, reading a page's
// words and searching the whole document never hold the GUI thread. Poppler and qpdf do all of it in
// PDF readers of the worker's own (PDFDocumentReader.h, the first started with the worker, ahead of the
// first file), never in this process: a file or a page that runs a reader out of its time or memory is
// told as one that cannot be opened or drawn, and a page that ended a reader is not asked of one again
// while the file stays open. Requests are made on the GUI thread and answered there through the
// callbacks, which run as queued calls in the thread of `context`; `context` must outlive the worker
// (answers still queued when it goes are dropped). Words go first, then renders in the order asked for,
// and a search proceeds a page at a time in between, so it never holds up the pages being looked at.
// Every answer carries the generation of the document it belongs to; opening a file starts a new
// generation and drops what was still waiting. Once a file is open, its pages are first told
// provisionally, all of the first page's size; the pages as they are (sizes and turns) follow once the
// first page has been drawn, and their crop boxes (qpdf goes through the whole file for them) before
// the first words, so that drawing never waits for them and a selection is never measured on a page
// that is not as it is.
//
// One request that takes long never holds the others: once it has held its reader for `patience`
// while it is still wanted, the requests waiting behind it go to a second reader meanwhile. A request
// no longer wanted (for a file opened before, a page scrolled away, a search replaced or cancelled) is
// stopped once it has held its reader for `patience` (one that ends sooner is left to end, as starting
// a reader anew takes longer), so that the reader is free for what is wanted now.
class PDFRenderWorker {
public:
    struct Callbacks {
        // The provisional pages, or absent when the file cannot be opened as a PDF; `beyondLimits` tells
        // then whether it is one that poppler does not open within the PDF reader's limits.
        std::function<void(int generation, std::optional<PDFPages> pages, bool beyondLimits)> opened;
        // The pages as they are (not told for a document without pages); told again with their crop
        // boxes where those lie elsewhere than at the origin, before any words.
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

    // How long a request may hold its reader before the requests behind it go to another one, and
    // before one that is no longer wanted is stopped: longer than a page of a long document takes to
    // draw, shorter than a user waits without wondering.
    static constexpr std::chrono::milliseconds patience{300};

    PDFRenderWorker(QObject* context, Callbacks callbacks);
    // Returns at once: the readers are stopped (a request under way with them), nothing more is
    // answered, and the threads end on their own; the application's end waits for them.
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

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace tessora
