#include "text/PDFDocumentReader.h"

#include <chrono>
#include <future>
#include <optional>
#include <system_error>

#include "storage/FileStore.h"
#include "text/PDFReaderProcess.h"
#include "text/PDFReaderProtocol.h"
#include "text/PDFVerdicts.h"

namespace tessora {

using PDFReading::detail::KeptReader;

namespace {

// The memory set up for the first pages drawn: two A4 pages 96 dpi wide, each given with its request.
constexpr qint64 firstPagesBytes = 8 * 1024 * 1024;
constexpr qint64 firstPageBytes = firstPagesBytes / 2;

// The size poppler gives a page it cannot read: US Letter.
const PDFPageShape letter{0, QSizeF(612, 792)};

}  // namespace

PDFDocumentReader::PDFDocumentReader(std::function<bool()> stopWanted)
    : stopWanted_(std::move(stopWanted)), reader_(std::make_unique<KeptReader>()) {}

PDFDocumentReader::~PDFDocumentReader() { abandonHash(); }

void PDFDocumentReader::abandonHash() {
    // The hash's thread ends at its next piece; its future, the last one, then waits no longer than that.
    if (hashStop_) hashStop_->store(true);
    hash_ = {};
    hashStop_.reset();
    hashedPath_.clear();
}

std::shared_future<QString> PDFDocumentReader::hashBeside(const QString& path) {
    if (const std::optional<QString> known = PDFVerdicts::rememberedContentHash(path)) {
        std::promise<QString> given;
        given.set_value(*known);
        return given.get_future().share();
    }
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    try {
        std::shared_future<QString> hash =
            std::async(std::launch::async, [path, stop] {
                return PDFVerdicts::contentHash(path, [&] { return stop->load(); });
            }).share();
        hashStop_ = stop;
        return hash;
    } catch (const std::system_error&) {
        // No thread to be had: taken here, before the opening.
        std::promise<QString> taken;
        taken.set_value(PDFVerdicts::contentHash(path));
        return taken.get_future().share();
    }
}

namespace {

// What `serve(program, limits, fresh)` gets of the kept reader, asked again of a fresh one as
// servedByKeptReader says.
template <typename Serve>
BoundedProcess::Outcome servedWith(const Serve& serve) {
    const PDFReading::Limits limits = PDFReading::defaultLimits();
    const QString program = PDFReading::detail::readerProgram(limits);
    if (program.isEmpty()) {
        BoundedProcess::Outcome none;
        none.failedToStart = true;
        return none;
    }
    return PDFReading::detail::servedByKeptReader(
        limits, [&](const PDFReading::Limits& within, bool& fresh) { return serve(program, within, fresh); });
}

BoundedProcess::Outcome servedBy(KeptReader& reader, const QByteArray& request, qint64 maxBytes,
                                 const std::function<bool()>& stopWanted) {
    return servedWith([&](const QString& program, const PDFReading::Limits& limits, bool& fresh) {
        return reader.serve(program, request, maxBytes, limits, fresh, stopWanted);
    });
}

}  // namespace

void PDFDocumentReader::start() {
    const PDFReading::Limits limits = PDFReading::defaultLimits();
    const QString program = PDFReading::detail::readerProgram(limits);
    if (reader_->process || program.isEmpty() || !reader_->start(program, limits)) return;
    // Poppler set up in the reader before the first file, which then waits only for its own reading,
    // and so are the hash the opening takes and the memory of the first pages.
    bool fresh = false;
    reader_->serve(program, PDFReaderProtocol::warmRequest(), PDFReading::detail::headerBytes, limits, fresh,
                   stopWanted_);
    FileStore::prepareHashing();
    if (reader_->arena) {
        reader_->arena->prepare(firstPagesBytes);
        reader_->imageBytes = firstPageBytes;
    }
}

PDFDocumentReader::Opening PDFDocumentReader::open(const QString& path) {
    Opening opening;
    // The hash by which the verdicts know the content, when this run has taken it; else it is taken
    // beside the opening rather than before it, so that the first page of a large file does not wait
    // for it, and a content the verdicts know to be beyond the limits stops the reader once it is there.
    abandonHash();
    hash_ = hashBeside(path);
    hashedPath_ = path;
    const auto knownBeyond = [this] {
        return hash_.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
               PDFVerdicts::isBeyondLimits(hash_.get());
    };
    bool beyond = knownBeyond();
    const BoundedProcess::Outcome served =
        beyond ? BoundedProcess::Outcome{}
               : servedBy(*reader_, PDFReaderProtocol::openRequest(path), PDFReading::detail::headerBytes, [&] {
                     if (stopWanted_ && stopWanted_()) return true;
                     beyond = knownBeyond();
                     return beyond;
                 });
    if (beyond) {
        opening.outcome = PDFReading::Outcome::beyondLimits;
        return opening;
    }
    if (served.stopped) {
        opening.stopped = true;
        return opening;
    }
    // An opening that went through says nothing of the pages after the first: the content is judged
    // by the pages' shapes, which go through all of them.
    opening.outcome = served.succeeded ? PDFReading::Outcome::read
                                       : PDFReading::detail::judgedOpening(served, hash_.get());
    if (opening.outcome != PDFReading::Outcome::read) return opening;
    const PDFReaderProtocol::PagesAnswer answer = PDFReaderProtocol::parsePages(served.output);
    opening.opened = answer.opened;
    opening.pageCount = answer.opened ? std::max(answer.pageCount, 0) : 0;
    opening.first = answer.first.value_or(letter);
    return opening;
}

template <typename Result, typename Parse>
PDFDocumentReader::Answer PDFDocumentReader::answered(const QByteArray& request, Result& result,
                                                      const Parse& parse) {
    const BoundedProcess::Outcome served =
        servedBy(*reader_, request, PDFReading::detail::dataAnswerBytes, stopWanted_);
    result = parse(served.succeeded ? served.output : QByteArray());
    if (served.stopped) return Answer::stopped;
    return served.succeeded ? Answer::done : Answer::failed;
}

PDFDocumentReader::Answer PDFDocumentReader::shapes(const QString& path, std::vector<PDFPageShape>& shapes) {
    const BoundedProcess::Outcome served = servedBy(*reader_, PDFReaderProtocol::shapesRequest(path),
                                                    PDFReading::detail::dataAnswerBytes, stopWanted_);
    shapes = PDFReaderProtocol::parseShapes(served.succeeded ? served.output : QByteArray());
    if (served.stopped) return Answer::stopped;
    // Poppler has been through every page of the file, or has not within the limits: what the verdicts
    // know of its content, as PDFReading::checkOpening.
    const QString hash = path == hashedPath_ && hash_.valid() ? hash_.get() : PDFVerdicts::contentHash(path);
    const bool within = PDFReading::detail::judgedOpening(served, hash) == PDFReading::Outcome::read;
    return served.succeeded && within ? Answer::done : Answer::failed;
}

PDFDocumentReader::Answer PDFDocumentReader::cropBoxes(const QString& path, std::vector<QRectF>& boxes) {
    return answered(PDFReaderProtocol::boxesRequest(path), boxes, PDFReaderProtocol::parseBoxes);
}

PDFDocumentReader::Answer PDFDocumentReader::draw(const QString& path, const PDFDrawing& drawing,
                                                  QImage& image) {
    image = QImage();
    const BoundedProcess::Outcome served =
        servedWith([&](const QString& program, const PDFReading::Limits& limits, bool& fresh) {
            return reader_->serveDrawing(program, path, drawing, limits, fresh, image, stopWanted_);
        });
    if (served.stopped) return Answer::stopped;
    return served.succeeded ? Answer::done : Answer::failed;
}

PDFDocumentReader::Answer PDFDocumentReader::words(const QString& path, int page,
                                                   std::vector<PDFWord>& words) {
    return answered(PDFReaderProtocol::wordsRequest(path, page), words, PDFReaderProtocol::parseWords);
}

PDFDocumentReader::Answer PDFDocumentReader::search(const QString& path, int page, const QString& term,
                                                    QList<QRectF>& matches) {
    return answered(PDFReaderProtocol::searchRequest(path, page, term), matches,
                    PDFReaderProtocol::parseMatches);
}

}  // namespace tessora
