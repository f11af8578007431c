#pragma once

#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

#include "migration/CancellationFlag.h"
#include "model/TaskHandle.h"
#include "ocr/SearchablePDF.h"

namespace tessora {

struct OCRRun;      // one run of the OCR queue: its handle, flag, service and counts (AppStateOCR.cpp)
struct OCRAttempt;  // how the OCR of one document ended
using OCRRunPtr = std::shared_ptr<OCRRun>;

// The model's OCR queue (AppStateOCR.cpp). One run serves the queue at a time, and only while its
// handle is the one in `ocrTask`: that run owns ocrQueue, ocrFlag, ocrCurrentDocumentID and the model's
// ocrState, and every one of its steps looks at ocrTask first, so a run whose place a newer one took
// ends quietly and leaves the newer run's queue alone. One document at a time is recognised,
// on the utility pool; a cancel empties the queue at once and lets that document stop before its next
// page, so that no half-written file is left. The model answers the fields below through getters of
// the same names (the windows read them). The GUI thread's.
struct OCRQueueState {
    std::vector<qint64> ocrQueue = {};                // the documents waiting, in order
    std::optional<TaskHandle> ocrTask = {};           // the run that serves the queue
    CancellationFlagPtr ocrFlag = {};                 // that run's flag; set by a cancel
    std::optional<qint64> ocrCurrentDocumentID = {};  // the document being recognised
    // The documents of ocrQueue that the user asked for (a request that is not automatic): a failure of
    // the PDF reader on their file in this run does not keep them from it (PDFVerdicts::retry).
    std::vector<qint64> askedFor = {};
    SearchablePDF::detail::Recognizer recognizePage;  // the OCR of a rendered page; absent: Tesseract
};

}  // namespace tessora
