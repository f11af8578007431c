#pragma once

#include <QString>

namespace tessora {

class Library;

// The OCR of a document that was under way when the program ended. While the document is in the OCR
// service it stays "pending" and carries reason() as its error; every end of its OCR writes its own
// status and error over it. A program that dies meanwhile (a crash in the recognition, a kill) leaves
// the mark behind, and the next activation makes the document "failed" with that reason instead of
// queueing it again: it might end the program once more. The user can still ask for it.
// Each function runs one statement on the library's database from any thread; a failure is ignored.
namespace InterruptedOCR {

// The error text of such a document.
QString reason();

// Makes every marked document "failed" with reason(): at activation, before the pending OCR is reset.
void failLeftOver(Library& library);

// Takes the mark off the documents under way: an orderly close is no death inside their OCR, so they
// are "pending" as every queued one, which the next activation forgets and queues again.
void forgetUnderWay(Library& library);

}  // namespace InterruptedOCR
}  // namespace tessora
