#pragma once

#include <memory>

#include "ocr/SearchablePDF.h"

namespace tessora {

struct OCRRun;      // one run of the OCR queue: its handle, flag, service and counts (AppStateOCR.cpp)
struct OCRAttempt;  // how the OCR of one document ended
using OCRRunPtr = std::shared_ptr<OCRRun>;

// The model's OCR queue (AppStateOCR.cpp). One run serves the queue at a time, and only while its
// handle is the one in the model's ocrTask: that run owns ocrQueue, ocrFlag, ocrCurrentDocumentID and
// ocrState, and every one of its steps looks at ocrTask first, so a run whose place a newer one took
// ends quietly and leaves the newer run's queue alone. One document at a time is recognised,
// on the utility pool; a cancel empties the queue at once and lets that document stop before its next
// page, so that no half-written file is left. Those fields are the model's own (the windows read them);
// what only the queue's own code needs is here. The GUI thread's.
struct OCRQueueState {
    SearchablePDF::detail::Recognizer recognizePage;  // the OCR of a rendered page; absent: Tesseract
};

}  // namespace tessora
