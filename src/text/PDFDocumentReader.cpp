#include "text/PDFDocumentReader.h"

#include "storage/FileStore.h"
#include "text/PDFReaderProcess.h"
#include "text/PDFReaderProtocol.h"
#include "text/PDFVerdicts.h"

namespace tessora {

using PDFReading::detail::KeptReader;

namespace {

// The memory set up for the first pages drawn: two A4 pages 96 dpi wide.
constexpr qint64 firstPagesBytes = 8 * 1024 * 1024;

// The size poppler gives a page it cannot read: US Letter.
const PDFPageShape letter{0, QSizeF(612, 792)};

}  // namespace

PDFDocumentReader::PDFDocumentReader(std::function<bool()> stopWanted)
    : stopWanted_(std::move(stopWanted)), reader_(std::make_unique<KeptReader>()) {}

PDFDocumentReader::~PDFDocumentReader() = default;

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
    if (reader_->arena) reader_->arena->prepare(firstPagesBytes);
}

PDFDocumentReader::Opening PDFDocumentReader::open(const QString& path) {
    Opening opening;
    const QString hash = PDFVerdicts::contentHash(path);
    if (PDFVerdicts::isBeyondLimits(hash)) {
        opening.outcome = PDFReading::Outcome::beyondLimits;
        return opening;
    }
    const BoundedProcess::Outcome served = servedBy(*reader_, PDFReaderProtocol::pagesRequest(path),
                                                    PDFReading::detail::headerBytes, stopWanted_);
    if (served.stopped) {
        opening.stopped = true;
        return opening;
    }
    opening.outcome = PDFReading::detail::judgedOpening(served, hash);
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
    return answered(PDFReaderProtocol::shapesRequest(path), shapes, PDFReaderProtocol::parseShapes);
}

PDFDocumentReader::Answer PDFDocumentReader::cropBoxes(const QString& path, std::vector<QRectF>& boxes) {
    return answered(PDFReaderProtocol::boxesRequest(path), boxes, PDFReaderProtocol::parseBoxes);
}

PDFDocumentReader::Answer PDFDocumentReader::draw(const QString& path, const PDFDrawing& drawing,
                                                  QImage& image) {
    image = QImage();
    const QByteArray request = PDFReaderProtocol::drawRequest(path, drawing);
    const BoundedProcess::Outcome served =
        servedWith([&](const QString& program, const PDFReading::Limits& limits, bool& fresh) {
            return reader_->serveDrawing(program, request, limits, fresh, image, stopWanted_);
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
