#pragma once

#include <QtGlobal>

namespace tessora {

class Library;

// The OCR failure that says the PDF reader did not get through a document's file
// (OCRError::beyondLimits) holds only as long as what the reader is known to do with the file: a later
// read of the file that goes through drops it.
namespace ReaderFailures {

// Drops such a failure of the document, whose file was read through now: its OCR status becomes
// none. Joins the caller's transaction; throws the database's error.
void dropAfterRead(Library& library, qint64 documentID);

}  // namespace ReaderFailures
}  // namespace tessora
