// The worker's requests are served by lanes: a thread with a PDF reader of its own each. The first lane
// takes every request as it comes. The second takes requests only while every lane before it holds a
// request that is still wanted and has taken longer than `patience`: so one page that never finishes
// (it runs the reader to its time limit, a minute) never holds the others, while a document that reads
// as it should is read by one reader alone, as fast as before, and without a second process. A request
// that is no longer wanted is stopped by its reader's stop check once it has run for `patience`; the
// worker's end stops every reader at once. The lanes' threads outlive the worker: it never waits for
// them, as a step a reader cannot stop (the hash of a large file) would hold the GUI thread.
#include "ui/detail/PDFRenderWorker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSet>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "text/PDFDocumentReader.h"

namespace tessora {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int laneCount = 2;

struct Search {
    int id = 0;
    QString term;
    int nextPage = 0;
};

struct Job {
    enum class Kind { open, locate, boxes, words, render, search };
    Kind kind = Kind::open;
    int generation = 0;
    QString path;
    // Words, render, search.
    int page = 0;
    // Render.
    int pixelWidth = 0;
    // Search.
    int search = 0;
    QString term;

    bool renders(const PDFRenderWorker::RenderRequest& request, int ofGeneration) const {
        return kind == Kind::render && generation == ofGeneration && page == request.page &&
               pixelWidth == request.pixelWidth;
    }
};

// One reader and the request it works on.
struct Lane {
    std::thread thread;
    // Under the state's mutex.
    std::optional<Job> job;
    Clock::time_point since;
    // When the request stopped being wanted.
    Clock::time_point unwantedSince;
    // Read by the reader's stop check, set under the mutex.
    std::atomic<bool> unwanted{false};
    std::atomic<Clock::rep> sinceTicks{0};
};

}  // namespace

struct PDFRenderWorker::State {
    State(QObject* context, Callbacks callbacks) : context(context), callbacks(std::move(callbacks)) {}

    QObject* context;
    const Callbacks callbacks;

    std::mutex mutex;
    std::condition_variable wake;
    // The worker went: nothing more is posted, and the lanes end.
    bool gone = false;
    std::atomic<bool> stopping{false};
    // Lanes whose thread has not yet ended.
    std::atomic<int> running{0};

    // What the viewer asks for.
    std::optional<QString> pendingOpen;
    std::deque<RenderRequest> renders;
    // The first page asked for with the opening, until it is drawn; then until the next render call.
    std::optional<RenderRequest> firstPage;
    std::optional<RenderRequest> firstPageDrawn;
    std::deque<int> words;
    std::optional<Search> search;
    // A step of `search` is under way.
    bool searching = false;
    int generation = 0;
    int searchId = 0;

    // The file of `documentGeneration`, from the moment a lane takes its opening, and what is known of
    // its pages.
    bool opening = false;
    bool documentOpen = false;
    int documentGeneration = 0;
    QString documentPath;
    PDFPages provisional;
    std::vector<PDFPageShape> shapes;
    // The pages on which a reader failed, not asked again.
    QSet<int> failedPages;
    bool locatePending = false;
    bool locating = false;
    bool located = false;
    // The crop boxes are read before the first words.
    bool boxesPending = false;
    bool boxing = false;
    bool renderedSinceOpen = false;

    std::array<Lane, laneCount> lanes;

    // Under the mutex.
    template <typename Call>
    void post(Call&& call) {
        if (!gone) QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::QueuedConnection);
    }
    bool isCurrent(const Job& job) const {
        return documentOpen && job.generation == documentGeneration && job.generation == generation;
    }
    bool renderUnderWay() const {
        return std::any_of(lanes.begin(), lanes.end(), [this](const Lane& lane) {
            return lane.job && lane.job->kind == Job::Kind::render && lane.job->generation == generation;
        });
    }
    void markUnwanted(const std::function<bool(const Job&)>& unwanted) {
        for (Lane& lane : lanes)
            if (lane.job && !lane.unwanted && unwanted(*lane.job)) {
                lane.unwanted = true;
                lane.unwantedSince = Clock::now();
            }
    }

    std::optional<Job> next(int lane, std::unique_lock<std::mutex>& lock);
    bool mayTake(int lane, Clock::time_point now, std::optional<Clock::time_point>& until) const;
    std::optional<Job> take();
    void finishSearch();
    void execute(PDFDocumentReader& reader, const Job& job, std::unique_lock<std::mutex>& lock);
};

namespace {

// The threads of workers that went, until they have ended: joined when a worker is made (those that
// have ended) and when the application ends (all of them; each ends soon after its reader's next stop
// check, or once a step the reader cannot stop is done).
struct EndingLanes {
    std::mutex mutex;
    std::vector<std::pair<std::shared_ptr<PDFRenderWorker::State>, std::thread>> threads;
};

EndingLanes& endingLanes() {
    // Never destroyed: the application's end joins what it holds.
    static EndingLanes* const lanes = new EndingLanes;
    return *lanes;
}

void joinEndedLanes(bool all) {
    std::vector<std::thread> ended;
    {
        EndingLanes& ending = endingLanes();
        const std::lock_guard lock(ending.mutex);
        for (auto it = ending.threads.begin(); it != ending.threads.end();) {
            if (all || it->first->running == 0) {
                ended.push_back(std::move(it->second));
                it = ending.threads.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& thread : ended) thread.join();
}

void runLane(const std::shared_ptr<PDFRenderWorker::State>& state, int index) {
    Lane& lane = state->lanes[size_t(index)];
    // A request no longer wanted, once it has held the reader for long enough, and every request once
    // the worker goes, stop the reader.
    PDFDocumentReader reader([&state, &lane] {
        if (state->stopping) return true;
        if (!lane.unwanted) return false;
        const Clock::time_point since{Clock::duration(lane.sinceTicks.load())};
        return Clock::now() - since >= PDFRenderWorker::patience;
    });
    // The first lane's reader is set up ahead of the first file; the second starts when it is needed.
    if (index == 0) reader.start();
    std::unique_lock lock(state->mutex);
    while (const std::optional<Job> job = state->next(index, lock)) {
        state->execute(reader, *job, lock);
        lane.job.reset();
        lane.unwanted = false;
        state->wake.notify_all();
    }
    lock.unlock();
    // The reader goes on the thread that started it.
}

}  // namespace

bool PDFRenderWorker::State::mayTake(int lane, Clock::time_point now,
                                     std::optional<Clock::time_point>& until) const {
    for (int before = 0; before < lane; ++before) {
        const Lane& other = lanes[size_t(before)];
        // A lane that is free takes what comes next itself, and so does one whose request is being
        // given up (its reader stops at its next stop check), unless the reader does not stop in time
        // (in a step it cannot stop).
        if (!other.job) return false;
        const Clock::time_point held =
            other.unwanted ? std::max(other.since + patience, other.unwantedSince) + patience
                           : other.since + patience;
        if (now < held) {
            until = held;
            return false;
        }
    }
    return true;
}

std::optional<Job> PDFRenderWorker::State::next(int lane, std::unique_lock<std::mutex>& lock) {
    while (!gone) {
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> until;
        if (mayTake(lane, now, until)) {
            if (std::optional<Job> job = take()) {
                Lane& taking = lanes[size_t(lane)];
                taking.job = job;
                taking.since = now;
                taking.sinceTicks = now.time_since_epoch().count();
                taking.unwanted = false;
                // The lanes after this one wait for it to take long.
                wake.notify_all();
                return job;
            }
        }
        if (until)
            wake.wait_until(lock, *until);
        else
            wake.wait(lock);
    }
    return std::nullopt;
}

void PDFRenderWorker::State::finishSearch() {
    post([finished = callbacks.searchFinished, id = search->id] { finished(id); });
    search.reset();
    searching = false;
}

std::optional<Job> PDFRenderWorker::State::take() {
    if (pendingOpen) {
        Job job;
        job.generation = generation;
        job.path = *std::exchange(pendingOpen, std::nullopt);
        // The file before and all that was known of it are gone.
        opening = true;
        documentOpen = false;
        documentGeneration = generation;
        documentPath = job.path;
        provisional.clear();
        shapes.clear();
        failedPages.clear();
        locatePending = locating = located = boxesPending = boxing = false;
        renderedSinceOpen = false;
        return job;
    }
    // A search of a file that did not open, or of its last page, is done.
    if (search && !searching && !opening && documentGeneration == generation &&
        (!documentOpen || size_t(search->nextPage) >= provisional.size()))
        finishSearch();
    if (!documentOpen || documentGeneration != generation) return std::nullopt;
    const auto job = [this](Job::Kind kind) {
        Job made;
        made.kind = kind;
        made.generation = generation;
        made.path = documentPath;
        return made;
    };
    // After the first page, which is what the user waits for (unless it takes long on another lane), and
    // before any words.
    if (locatePending && (renderedSinceOpen || renders.empty() || renderUnderWay())) {
        locatePending = false;
        locating = true;
        return job(Job::Kind::locate);
    }
    if (!words.empty() && located) {
        if (boxesPending) {
            boxesPending = false;
            boxing = true;
            return job(Job::Kind::boxes);
        }
        if (!boxing) {
            Job reading = job(Job::Kind::words);
            reading.page = words.front();
            words.pop_front();
            return reading;
        }
    }
    if (!renders.empty()) {
        Job render = job(Job::Kind::render);
        render.page = renders.front().page;
        render.pixelWidth = renders.front().pixelWidth;
        renders.pop_front();
        return render;
    }
    if (search && !searching) {
        searching = true;
        Job step = job(Job::Kind::search);
        step.page = search->nextPage;
        step.search = search->id;
        step.term = search->term;
        return step;
    }
    return std::nullopt;
}

void PDFRenderWorker::State::execute(PDFDocumentReader& reader, const Job& job,
                                     std::unique_lock<std::mutex>& lock) {
    using Answer = PDFDocumentReader::Answer;
    const int generation = job.generation;
    // A page a reader failed on before is not asked again.
    const bool failedBefore = job.kind >= Job::Kind::words && failedPages.contains(job.page);
    const auto asked = [&](const auto& request) {
        if (failedBefore) return Answer::failed;
        lock.unlock();
        const Answer answer = request();
        lock.lock();
        if (answer == Answer::failed && isCurrent(job)) failedPages.insert(job.page);
        return answer;
    };
    switch (job.kind) {
        case Job::Kind::open: {
            lock.unlock();
            const PDFDocumentReader::Opening opened = reader.open(job.path);
            lock.lock();
            if (generation != documentGeneration) return;
            opening = false;
            if (opened.stopped) return;
            if (opened.outcome != PDFReading::Outcome::read || !opened.opened) {
                post([callback = callbacks.opened, generation,
                      beyond = opened.outcome == PDFReading::Outcome::beyondLimits] {
                    callback(generation, std::nullopt, beyond);
                });
                return;
            }
            documentOpen = true;
            // At first every page is taken to have the first one's size, so a document of any length
            // shows at once; the pages as they are follow after the first page has been drawn.
            provisional = PDFPages(size_t(opened.pageCount), shownGeometry(opened.first));
            locatePending = !provisional.empty();
            post([callback = callbacks.opened, generation, pages = provisional]() mutable {
                callback(generation, std::move(pages), false);
            });
            return;
        }
        case Job::Kind::locate: {
            std::vector<PDFPageShape> read;
            lock.unlock();
            const Answer answer = reader.shapes(job.path, read);
            lock.lock();
            if (!isCurrent(job) || answer == Answer::stopped) return;
            locating = false;
            located = true;
            // Where the reader does not get through the pages, they stay as they were told.
            const bool whole = answer == Answer::done && read.size() == provisional.size();
            if (whole) {
                shapes = std::move(read);
                boxesPending = true;
            }
            post([callback = callbacks.located, generation,
                  pages = whole ? pagesOf(shapes, {}) : provisional]() mutable {
                callback(generation, std::move(pages));
            });
            return;
        }
        case Job::Kind::boxes: {
            std::vector<QRectF> boxes;
            lock.unlock();
            const Answer answer = reader.cropBoxes(job.path, boxes);
            lock.lock();
            if (!isCurrent(job) || answer == Answer::stopped) return;
            boxing = false;
            // Where qpdf does not get through the file, the crop boxes stay at the origin.
            PDFPages pages = pagesOf(shapes, boxes);
            const bool moved = std::any_of(pages.begin(), pages.end(), [](const PDFPageGeometry& page) {
                return page.cropBox.topLeft() != QPointF(0, 0);
            });
            if (answer == Answer::done && moved)
                post([callback = callbacks.located, generation, pages = std::move(pages)]() mutable {
                    callback(generation, std::move(pages));
                });
            return;
        }
        case Job::Kind::words: {
            std::vector<PDFWord> words;
            if (asked([&] { return reader.words(job.path, job.page, words); }) == Answer::stopped) return;
            post([callback = callbacks.words, generation, page = job.page,
                  words = std::move(words)]() mutable { callback(generation, page, std::move(words)); });
            return;
        }
        case Job::Kind::render: {
            QImage image;
            if (job.pixelWidth > 0) {
                PDFDrawing drawing;
                drawing.page = job.page;
                drawing.pixelWidth = job.pixelWidth;
                if (asked([&] { return reader.draw(job.path, drawing, image); }) == Answer::stopped) return;
            }
            const RenderRequest request{job.page, job.pixelWidth};
            if (isCurrent(job)) {
                renderedSinceOpen = true;
                if (request == firstPage) firstPageDrawn = std::exchange(firstPage, std::nullopt);
            }
            // Where poppler cannot draw the page (it could not allocate the image, say) it gives no image
            // or one of a single pixel: the page is told as one that cannot be drawn.
            if (std::abs(image.width() - job.pixelWidth) > 1) image = QImage();
            post([callback = callbacks.rendered, generation, request, image = std::move(image)]() mutable {
                callback(generation, request.page, request.pixelWidth, std::move(image));
            });
            return;
        }
        case Job::Kind::search: {
            QList<QRectF> found;
            const Answer answer = asked([&] { return reader.search(job.path, job.page, job.term, found); });
            if (answer == Answer::stopped) return;
            if (answer == Answer::done && !found.isEmpty())
                post([callback = callbacks.matches, id = job.search, page = job.page,
                      found = std::move(found)]() mutable { callback(id, page, std::move(found)); });
            if (!search || search->id != job.search) return;
            searching = false;
            if (size_t(job.page) + 1 < provisional.size() && isCurrent(job))
                ++search->nextPage;
            else
                finishSearch();
            return;
        }
    }
}

PDFRenderWorker::PDFRenderWorker(QObject* context, Callbacks callbacks)
    : state_(std::make_shared<State>(context, std::move(callbacks))) {
    static std::once_flag joinedAtTheEnd;
    std::call_once(joinedAtTheEnd, [] { qAddPostRoutine([] { joinEndedLanes(true); }); });
    joinEndedLanes(false);
    state_->running = laneCount;
    for (int index = 0; index < laneCount; ++index)
        state_->lanes[size_t(index)].thread = std::thread([state = state_, index] {
            runLane(state, index);
            --state->running;
        });
}

PDFRenderWorker::~PDFRenderWorker() {
    EndingLanes& ending = endingLanes();
    const std::lock_guard endingLock(ending.mutex);
    {
        const std::lock_guard lock(state_->mutex);
        state_->gone = true;
        state_->stopping = true;
        for (Lane& lane : state_->lanes) ending.threads.emplace_back(state_, std::move(lane.thread));
    }
    state_->wake.notify_all();
}

int PDFRenderWorker::open(const QString& path, int firstPagePixelWidth) {
    State& s = *state_;
    const std::lock_guard lock(s.mutex);
    s.pendingOpen = path;
    s.renders.clear();
    s.firstPage.reset();
    s.firstPageDrawn.reset();
    // Drawn before the viewer has even been told the pages: it needs the first page first.
    if (firstPagePixelWidth > 0) {
        s.firstPage = RenderRequest{0, firstPagePixelWidth};
        s.renders.push_back(*s.firstPage);
    }
    s.words.clear();
    s.search.reset();
    s.searching = false;
    // Whatever is under way is for the file before.
    s.markUnwanted([](const Job&) { return true; });
    ++s.generation;
    s.wake.notify_all();
    return s.generation;
}

void PDFRenderWorker::render(const std::vector<RenderRequest>& requests) {
    State& s = *state_;
    const std::lock_guard lock(s.mutex);
    s.renders.clear();
    for (const RenderRequest& request : requests) {
        bool underWay = false;
        for (Lane& lane : s.lanes) {
            if (!lane.job || !lane.job->renders(request, s.generation)) continue;
            underWay = true;
            lane.unwanted = false;
        }
        if (!underWay && request != s.firstPageDrawn) s.renders.push_back(request);
    }
    // A page scrolled away, or wanted at another width now.
    s.markUnwanted([&](const Job& job) {
        return job.kind == Job::Kind::render &&
               std::none_of(requests.begin(), requests.end(),
                            [&](const RenderRequest& request) { return job.renders(request, s.generation); });
    });
    // The viewer asks again once it has the image; its first request may be on its way before that.
    s.firstPageDrawn.reset();
    s.wake.notify_all();
}

void PDFRenderWorker::requestWords(int page) {
    State& s = *state_;
    const std::lock_guard lock(s.mutex);
    s.words.push_back(page);
    s.wake.notify_all();
}

int PDFRenderWorker::search(const QString& term) {
    State& s = *state_;
    const std::lock_guard lock(s.mutex);
    s.search = Search{++s.searchId, term, 0};
    s.searching = false;
    s.markUnwanted([](const Job& job) { return job.kind == Job::Kind::search; });
    s.wake.notify_all();
    return s.searchId;
}

void PDFRenderWorker::cancelSearch() {
    State& s = *state_;
    const std::lock_guard lock(s.mutex);
    s.search.reset();
    s.searching = false;
    s.markUnwanted([](const Job& job) { return job.kind == Job::Kind::search; });
}

}  // namespace tessora
