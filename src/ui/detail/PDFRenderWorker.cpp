#include "ui/detail/PDFRenderWorker.h"

#include <pthread.h>
#include <sched.h>

#include <QMetaObject>
#include <cmath>
#include <utility>

namespace tessora {

PDFRenderWorker::PDFRenderWorker(QObject* context, Callbacks callbacks)
    : context_(context), callbacks_(std::move(callbacks)), thread_([this] { run(); }) {}

PDFRenderWorker::~PDFRenderWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopping_ = true;
    wake_.notify_all();
    thread_.join();
}

int PDFRenderWorker::open(const QString& path, int firstPagePixelWidth) {
    std::lock_guard lock(mutex_);
    pendingOpen_ = path;
    renders_.clear();
    firstPage_.reset();
    firstPageDrawn_.reset();
    // Drawn before the viewer has even been told the pages: it needs the first page first.
    if (firstPagePixelWidth > 0) {
        firstPage_ = RenderRequest{0, firstPagePixelWidth};
        renders_.push_back(*firstPage_);
    }
    words_.clear();
    search_.reset();
    wantedGeneration_ = ++generation_;
    wake_.notify_all();
    return generation_;
}

void PDFRenderWorker::render(const std::vector<RenderRequest>& requests) {
    std::lock_guard lock(mutex_);
    renders_.clear();
    for (const RenderRequest& request : requests)
        if (request != rendering_ && request != firstPageDrawn_) renders_.push_back(request);
    // The viewer asks again once it has the image; its first request may be on its way before that.
    firstPageDrawn_.reset();
    wake_.notify_all();
}

void PDFRenderWorker::requestWords(int page) {
    std::lock_guard lock(mutex_);
    words_.push_back(page);
    wake_.notify_all();
}

int PDFRenderWorker::search(const QString& term) {
    std::lock_guard lock(mutex_);
    search_ = Search{++searchId_, term, 0};
    wake_.notify_all();
    return searchId_;
}

void PDFRenderWorker::cancelSearch() {
    std::lock_guard lock(mutex_);
    search_.reset();
}

template <typename Call>
void PDFRenderWorker::post(Call&& call) {
    QMetaObject::invokeMethod(context_, std::forward<Call>(call), Qt::QueuedConnection);
}

bool PDFRenderWorker::shouldAbort() const { return stopping_ || wantedGeneration_ != documentGeneration_; }

void PDFRenderWorker::run() {
    // A request under way for a file no longer wanted (or for a worker that goes) stops the reader.
    reader_ = std::make_unique<PDFDocumentReader>([this] { return shouldAbort(); });
    reader_->start();
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] {
            return stop_ || pendingOpen_ || cropBoxesRead_ || locatePending_ || !renders_.empty() ||
                   (!words_.empty() && !locating_) || search_;
        });
        if (stop_) break;
        const int generation = generation_;
        if (pendingOpen_) {
            const QString path = *std::exchange(pendingOpen_, std::nullopt);
            lock.unlock();
            openNow(path, generation);
        } else if (cropBoxesRead_) {
            cropBoxesRead_ = false;
            lock.unlock();
            finishLocating();
        } else if (locatePending_ && (renderedSinceOpen_ || renders_.empty())) {
            // After the first page, which is what the user waits for, and before any words, so that a
            // selection is never measured on a provisional page.
            locatePending_ = false;
            lock.unlock();
            locateNow(generation);
        } else if (!words_.empty() && !locating_) {
            const int page = words_.front();
            words_.pop_front();
            lock.unlock();
            wordsNow(page, generation);
        } else if (!renders_.empty()) {
            const RenderRequest request = renders_.front();
            renders_.pop_front();
            rendering_ = request;
            lock.unlock();
            renderNow(request, generation);
            lock.lock();
            rendering_.reset();
            if (generation == generation_ && request == firstPage_)
                firstPageDrawn_ = std::exchange(firstPage_, std::nullopt);
            renderedSinceOpen_ = true;
            continue;
        } else if (search_) {
            const Search search = *search_;
            lock.unlock();
            const bool more = searchStep(search);
            lock.lock();
            if (search_ && search_->id == search.id) {
                if (more) {
                    ++search_->nextPage;
                } else {
                    search_.reset();
                    post([finished = callbacks_.searchFinished, id = search.id] { finished(id); });
                }
            }
            continue;
        } else {
            continue;
        }
        lock.lock();
    }
    lock.unlock();
    if (cropBoxes_.valid()) cropBoxes_.wait();
    // The reader goes on the thread that started it.
    reader_.reset();
}

void PDFRenderWorker::openNow(const QString& path, int generation) {
    // The crop boxes of the file before are no longer wanted.
    if (cropBoxes_.valid()) cropBoxes_.wait();
    cropBoxes_ = {};
    {
        std::lock_guard lock(mutex_);
        locating_ = false;
        cropBoxesRead_ = false;
    }
    documentGeneration_ = generation;
    documentPath_ = path;
    documentOpen_ = false;
    provisional_.clear();
    failedPages_.clear();
    renderedSinceOpen_ = false;
    locatePending_ = false;
    const PDFDocumentReader::Opening opening = reader_->open(path);
    if (opening.stopped) return;
    if (opening.outcome != PDFReading::Outcome::read || !opening.opened) {
        post([opened = callbacks_.opened, generation,
              beyond = opening.outcome == PDFReading::Outcome::beyondLimits] {
            opened(generation, std::nullopt, beyond);
        });
        return;
    }
    documentOpen_ = true;
    // At first every page is taken to have the first one's size, so a document of any length shows at
    // once; the pages as they are follow after the first page has been drawn.
    provisional_ = PDFPages(size_t(opening.pageCount), shownGeometry(opening.first));
    locatePending_ = !provisional_.empty();
    post([opened = callbacks_.opened, generation, provisional = provisional_]() mutable {
        opened(generation, std::move(provisional), false);
    });
}

void PDFRenderWorker::locateNow(int generation) {
    if (!documentOpen_ || generation != documentGeneration_) return;
    std::vector<PDFPageShape> shapes;
    const PDFDocumentReader::Answer answer = reader_->shapes(documentPath_, shapes);
    if (answer == PDFDocumentReader::Answer::stopped) return;
    // Where the reader does not get through the pages, they stay as they were told.
    if (answer != PDFDocumentReader::Answer::done || shapes.size() != provisional_.size()) {
        post([located = callbacks_.located, generation, pages = provisional_]() mutable {
            located(generation, std::move(pages));
        });
        return;
    }
    locatingShapes_ = std::move(shapes);
    {
        std::lock_guard lock(mutex_);
        locating_ = true;
    }
    cropBoxes_ = std::async(std::launch::async, [this, path = documentPath_] {
        // Only in time the pages being drawn leave over: qpdf goes through the whole file.
        const sched_param idle{};
        ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle);
        std::vector<QRectF> boxes = readCropBoxes(path);
        {
            std::lock_guard lock(mutex_);
            cropBoxesRead_ = true;
        }
        wake_.notify_all();
        return boxes;
    });
}

void PDFRenderWorker::finishLocating() {
    const std::vector<QRectF> boxes = cropBoxes_.get();
    {
        std::lock_guard lock(mutex_);
        locating_ = false;
    }
    post([located = callbacks_.located, generation = documentGeneration_,
          pages = pagesOf(std::exchange(locatingShapes_, {}), boxes)]() mutable {
        located(generation, std::move(pages));
    });
}

template <typename Request>
PDFDocumentReader::Answer PDFRenderWorker::askAbout(int page, const Request& request) {
    if (failedPages_.contains(page)) return PDFDocumentReader::Answer::failed;
    const PDFDocumentReader::Answer answer = request();
    if (answer == PDFDocumentReader::Answer::failed) failedPages_.insert(page);
    return answer;
}

void PDFRenderWorker::renderNow(const RenderRequest& request, int generation) {
    if (!documentOpen_ || generation != documentGeneration_) return;
    QImage image;
    if (request.pixelWidth > 0) {
        PDFDrawing drawing;
        drawing.page = request.page;
        drawing.pixelWidth = request.pixelWidth;
        const auto answer =
            askAbout(request.page, [&] { return reader_->draw(documentPath_, drawing, image); });
        if (answer == PDFDocumentReader::Answer::stopped) return;
    }
    // Where poppler cannot draw the page (it could not allocate the image, say) it gives no image or
    // one of a single pixel: the page is told as one that cannot be drawn.
    if (std::abs(image.width() - request.pixelWidth) > 1) image = QImage();
    post([rendered = callbacks_.rendered, generation, request, image = std::move(image)]() mutable {
        rendered(generation, request.page, request.pixelWidth, std::move(image));
    });
}

void PDFRenderWorker::wordsNow(int pageIndex, int generation) {
    if (!documentOpen_ || generation != documentGeneration_) return;
    std::vector<PDFWord> words;
    if (askAbout(pageIndex, [&] { return reader_->words(documentPath_, pageIndex, words); }) ==
        PDFDocumentReader::Answer::stopped)
        return;
    post([callback = callbacks_.words, generation, pageIndex, words = std::move(words)]() mutable {
        callback(generation, pageIndex, std::move(words));
    });
}

bool PDFRenderWorker::searchStep(const Search& search) {
    if (!documentOpen_ || size_t(search.nextPage) >= provisional_.size()) return false;
    QList<QRectF> found;
    const PDFDocumentReader::Answer answer = askAbout(
        search.nextPage, [&] { return reader_->search(documentPath_, search.nextPage, search.term, found); });
    if (answer == PDFDocumentReader::Answer::done && !found.isEmpty())
        post([matches = callbacks_.matches, id = search.id, index = search.nextPage,
              found = std::move(found)]() mutable { matches(id, index, std::move(found)); });
    return size_t(search.nextPage) + 1 < provisional_.size();
}

}  // namespace tessora
