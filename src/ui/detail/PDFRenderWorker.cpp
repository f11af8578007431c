#include "ui/detail/PDFRenderWorker.h"

#include <poppler-qt6.h>

#include <QMetaObject>
#include <QVariant>
#include <cmath>
#include <utility>

#include "platform/PDFText.h"
#include "text/PDFReading.h"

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

bool PDFRenderWorker::shouldAbort(const QVariant& closure) {
    const auto* worker = static_cast<const PDFRenderWorker*>(closure.value<void*>());
    return worker->stopping_ || worker->wantedGeneration_ != worker->documentGeneration_;
}

void PDFRenderWorker::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] {
            return stop_ || pendingOpen_ || locatePending_ || !renders_.empty() || !words_.empty() || search_;
        });
        if (stop_) break;
        const int generation = generation_;
        if (pendingOpen_) {
            const QString path = *std::exchange(pendingOpen_, std::nullopt);
            lock.unlock();
            openNow(path, generation);
        } else if (locatePending_ && (renderedSinceOpen_ || renders_.empty())) {
            // After the first page, which is what the user waits for, and before any words, so that a
            // selection is never measured on a provisional page.
            locatePending_ = false;
            lock.unlock();
            locateNow(generation);
        } else if (!words_.empty()) {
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
        } else {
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
        }
        lock.lock();
    }
    document_.reset();
}

void PDFRenderWorker::openNow(const QString& path, int generation) {
    // A file poppler does not get through in bounded time is not opened here, where it would keep the
    // worker busy for good; the viewer shows it as not readable.
    document_ = PDFReading::opensWithinLimits(path) ? PDFText::openReadable(path) : nullptr;
    documentGeneration_ = generation;
    documentPath_ = path;
    renderedSinceOpen_ = false;
    if (!document_) {
        locatePending_ = false;
        post([opened = callbacks_.opened, generation] { opened(generation, std::nullopt); });
        return;
    }
    document_->setRenderHint(Poppler::Document::Antialiasing, true);
    document_->setRenderHint(Poppler::Document::TextAntialiasing, true);
    document_->setRenderHint(Poppler::Document::TextHinting, true);
    document_->setRenderHint(Poppler::Document::TextSlightHinting, true);

    // At first every page is taken to have the first one's size, so a document of any length shows at
    // once; the pages as they are follow after the first page has been drawn.
    const std::unique_ptr<Poppler::Page> first = document_->page(0);
    const PDFPages provisional(size_t(std::max(document_->numPages(), 0)), shownGeometry(first.get()));
    locatePending_ = !provisional.empty();
    post([opened = callbacks_.opened, generation, provisional]() mutable {
        opened(generation, std::move(provisional));
    });
}

void PDFRenderWorker::locateNow(int generation) {
    if (!document_ || generation != documentGeneration_) return;
    post([located = callbacks_.located, generation, pages = pagesOf(*document_, documentPath_)]() mutable {
        located(generation, std::move(pages));
    });
}

void PDFRenderWorker::renderNow(const RenderRequest& request, int generation) {
    if (!document_ || generation != documentGeneration_) return;
    const std::unique_ptr<Poppler::Page> page = document_->page(request.page);
    const QSizeF size = page ? page->pageSizeF() : QSizeF();
    QImage image;
    if (size.width() > 0 && request.pixelWidth > 0) {
        const double dpi = 72.0 * request.pixelWidth / size.width();
        image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
                                    &PDFRenderWorker::shouldAbort, QVariant::fromValue<void*>(this));
        if (shouldAbort(QVariant::fromValue<void*>(this))) return;
    }
    // Where poppler cannot draw the page (it could not allocate the image, say) it gives no image or
    // one of a single pixel: the page is told as one that cannot be drawn.
    if (std::abs(image.width() - request.pixelWidth) > 1) image = QImage();
    post([rendered = callbacks_.rendered, generation, request, image = std::move(image)]() mutable {
        rendered(generation, request.page, request.pixelWidth, std::move(image));
    });
}

void PDFRenderWorker::wordsNow(int pageIndex, int generation) {
    if (!document_ || generation != documentGeneration_) return;
    const std::unique_ptr<Poppler::Page> page = document_->page(pageIndex);
    std::vector<PDFWord> words;
    if (page) {
        for (const std::unique_ptr<Poppler::TextBox>& box : page->textList()) {
            PDFWord word{
                box->text(), box->boundingBox(), {}, box->hasSpaceAfter(), box->nextWord() == nullptr};
            word.glyphs.reserve(word.text.size());
            for (qsizetype i = 0; i < word.text.size(); ++i) word.glyphs.append(box->charBoundingBox(int(i)));
            words.push_back(std::move(word));
        }
    }
    post([callback = callbacks_.words, generation, pageIndex, words = std::move(words)]() mutable {
        callback(generation, pageIndex, std::move(words));
    });
}

bool PDFRenderWorker::searchStep(const Search& search) {
    if (!document_ || search.nextPage >= document_->numPages()) return false;
    if (const std::unique_ptr<Poppler::Page> page = document_->page(search.nextPage)) {
        QList<QRectF> found = page->search(search.term, Poppler::Page::IgnoreCase);
        if (!found.isEmpty())
            post([matches = callbacks_.matches, id = search.id, index = search.nextPage,
                  found = std::move(found)]() mutable { matches(id, index, std::move(found)); });
    }
    return search.nextPage + 1 < document_->numPages();
}

}  // namespace tessora
