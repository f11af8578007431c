#pragma once

#include <QString>

namespace tessora {

class Library;

// The OCR of a document that was under way when the program ended. While the document is in the OCR
// service an empty marker file (leftovers::recognisingMarker, in the store's work folder) names it, and
// the end of its OCR removes the marker again, whatever the outcome and whether the outcome could be
// stored: removing a file needs no room, so even a disk that filled during the OCR, where the outcome's
// own write fails, loses the mark. A program that dies meanwhile (a crash in the recognition, a kill)
// leaves the mark behind, and the next activation makes the document "failed" with reason() instead of
// queueing it again: it might end the program once more. The user can still ask for it. A document of
// an earlier build marked in its row ("pending" with reason() as its error) is taken the same way.
// Each function works on the library's files or one statement of its database, from any thread; a
// failure is ignored.
namespace InterruptedOCR {

// The error text of such a document.
QString reason();

// Marks the document of `uuid` as under way, before it goes into the OCR service.
void begin(Library& library, const QString& uuid);
// Takes the mark away once its OCR has ended.
void end(Library& library, const QString& uuid);

// Makes every marked document "failed" with reason() (unless its OCR came to an outcome of its own) and
// removes the marks: at activation, before the pending OCR is reset.
void failLeftOver(Library& library);

// Takes the marks off the documents under way: an orderly close is no death inside their OCR, so they
// are "pending" as every queued one, which the next activation forgets and queues again.
void forgetUnderWay(Library& library);

}  // namespace InterruptedOCR
}  // namespace tessora
