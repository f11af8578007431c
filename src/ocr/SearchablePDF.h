#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

#include "ocr/OCRError.h"
#include "ocr/OCRPageText.h"

namespace tessora {

// A PDF rewritten with an invisible text layer over its recognised pages.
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

// Called after each written page with the pages done so far and the source's page count.
using Progress = std::function<void(int done, int total)>;
// Asked before each page; true ends the call with OCRError::cancelled. As a stop (the program's end) it is
// asked also while a page is drawn (on the PDF reader's thread too, see PDFReading::draw) and recognised
// and before the new file is written, so that the call ends soon with OCRError::cancelled.
using IsCancelled = std::function<bool()>;

// Reads the PDF at `path` and builds a new one in which every page is redrawn unrotated from
// (0, 0), and every page whose own text holds fewer than 20 characters is rendered (a page that shows
// one image and nothing else from that image at its own resolution), recognised
// (VisionOCR::recognize with `languages`) and overlaid with the recognised lines as invisible,
// searchable text, less the words that lie on the page's own text. Each new page keeps the source
// page's boxes and user unit, so it shows what the source page showed. Document attributes,
// annotations, up to 32 levels of outline and the catalog's entries that still apply (embedded files,
// form, page labels, metadata, language, named destinations) are carried over. The file is only read.
// Throws OCRError or VisionOCRError; both callbacks run on the caller's thread, `stopWanted` on others
// too.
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
