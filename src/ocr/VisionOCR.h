#pragma once

#include <QImage>
#include <QStringList>
#include <functional>
#include <vector>

#include "ocr/OCRPageText.h"
#include "ocr/VisionOCRError.h"

namespace tessora::VisionOCR {

// Recognises the text lines of a page image with Tesseract (LSTM engine, dictionaries on) in the
// given languages ("de-DE", "en-US", in order of preference), in reading order. The image's dots
// per metre give the source resolution. Throws VisionOCRError::requestFailed when the recogniser
// cannot be started or fails on the image, and OCRError::cancelled once `stopWanted` says yes: it is
// asked between the steps of the page and by the recogniser between the words it reads, so that a large
// page stops within a moment. Each thread keeps one engine per language set. What Tesseract and Leptonica
// have to say goes into the log (RecogniserLog.h).
OCRPageText recognize(const QImage& image, const QStringList& languages,
                      const std::function<bool()>& stopWanted = {});

// The language codes the installed recognition data supports ("de-DE" for deu, "en-US" for eng),
// in the order of the data files' names.
QStringList supportedLanguages();

// The languages a recognition runs with: each requested one that is supported, in the requested
// order (a code given twice stays twice); when none is, the supported ones that are exactly
// "de-DE" or "en-US", in the supported list's order. May be empty.
QStringList chooseLanguages(const QStringList& requested, const QStringList& supported);

// Puts lines into reading order: a line comes before another whose top (maximum y) is more than
// 0.012 lower, and, between lines whose tops differ by 0.012 or less, before one whose left edge is
// further right. The comparison is not transitive, so the order is that of this fixed procedure:
// straight insertion below 64 lines, else a stable merge of insertion-sorted runs.
void sortIntoReadingOrder(std::vector<OCRTextLine>& lines);

// The page result of lines already in reading order: their texts joined with "\n" and the mean
// confidence (summed in single precision in order).
OCRPageText pageText(std::vector<OCRTextLine> lines);

}  // namespace tessora::VisionOCR
