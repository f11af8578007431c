#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

#include "ocr/OCRError.h"
#include "ocr/OCRPageText.h"

namespace tessora {

// A PDF written anew with an invisible text layer over its recognised pages.
struct SearchablePDFResult {
    // The complete new PDF file; empty when no page received a text layer, as the file is then to
    // stay as it is.
    QByteArray data;
    // The new PDF's page count, as read back from `data` (the source's when `data` is empty).
    int pageCount = 0;
    // The number of pages that were recognised and gave text.
    int recognizedPages = 0;
    // The number of pages whose own text was too short, so that they were rendered and recognised, less
    // those on which the recogniser found nothing but the page's own text.
    int pagesWithoutText = 0;
    // The mean of the recognised pages' confidences, 0 to 1; 0 when no page was recognised.
    double confidence = 0;
    // The new PDF's text as read back from it (the source's when `data` is empty), else the
    // recognised page texts.
    QString text;
    // Seconds from the start of the call until the result was complete.
    double duration = 0;
};

namespace SearchablePDF {

// The pixels per inch a page is drawn at for the recogniser (fewer for a page too large for 5000 pixels
// on its longer side).
inline constexpr double drawingResolution = 300;
// A page that shows one image and nothing else is read from the image at its own resolution when its
// pixels are square and at least this many per inch; a coarser image is drawn at drawingResolution.
inline constexpr double leastImageResolution = 200;

// Called after each page with the pages done so far and the source's page count.
using Progress = std::function<void(int done, int total)>;
// Asked before each page; true ends the call with OCRError::cancelled. As a stop (the program's end) it is
// asked also while a page is drawn (on the PDF reader's thread too, see PDFReading::draw) and recognised
// and before the new file is written, so that the call ends soon with OCRError::cancelled.
using IsCancelled = std::function<bool()>;

// Reads the PDF at `path` and writes it anew with an invisible, searchable text layer over each page whose
// own text holds fewer than 20 characters: such a page is rendered (a page that shows one image whole and
// nothing else from that image at its own resolution), recognised (VisionOCR::recognize with
// `languages`) and overlaid with the recognised lines, less the words the page's own text reads alike
// (OwnText.h), in its own space, so that it keeps its boxes, its turn and its user unit. Everything else
// of the file stays as it was: every other page, the document's form, structure tree, outline,
// annotations, names, attachments, metadata and attributes, its encryption, its object streams (none for
// a file that claims PDF/A part 1) and its linearization. A signed PDF is refused with
// OCRError::signedPDF before any page is recognised, as writing it anew would invalidate its signature.
// The file is only read. Throws OCRError or VisionOCRError; both callbacks run on the caller's thread,
// `stopWanted` on others too.
SearchablePDFResult makeSearchable(const QString& path, const QStringList& languages,
                                   const Progress& progress, const IsCancelled& isCancelled,
                                   const IsCancelled& stopWanted = {});

namespace detail {

// The recogniser of one rendered page (VisionOCR::recognize in makeSearchable, asked to stop with the
// call's stop).
using Recognizer = std::function<OCRPageText(const QImage& image, const QStringList& languages)>;

SearchablePDFResult makeSearchable(const QString& path, const QStringList& languages,
                                   const Progress& progress, const IsCancelled& isCancelled,
                                   const Recognizer& recognize, const IsCancelled& stopWanted = {});

}  // namespace detail

}  // namespace SearchablePDF

}  // namespace tessora
