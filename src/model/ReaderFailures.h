#pragma once

#include <QtGlobal>

namespace tessora {

class Library;

// The OCR failures that say the PDF reader did not get through a document's file
// (OCRError::beyondLimits, and beyondLimitsForNow after a single failure) hold only as long as what the
// reader is known to do with the file: a later read of the file that goes through drops them, and one
// the reader would be given again (PDFVerdicts.h: no final verdict) counts no more at the next
// activation, so that the document is read again then.
namespace ReaderFailures {

// Drops such a failure of the document, whose file was read through now: its OCR status becomes
// none. Joins the caller's transaction; throws the database's error.
void dropAfterRead(Library& library, qint64 documentID);

// At activation: drops every such failure whose file the reader would be given again now (the bytes
// the OCR gives it: the pre-OCR copy where there is one, else the stored file as it is now, highlights
// and notes included), so that the document is taken again: its text read when it is still to be read,
// else its OCR at launch. Any thread; a failure is ignored. Hashes each such file (once per run).
void dropPassing(Library& library);

}  // namespace ReaderFailures
}  // namespace tessora
