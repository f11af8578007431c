#pragma once

#include "storage/DocumentRecords.h"
#include "text/ExtractedText.h"

namespace tessora {

class Library;

// What every read of a document's stored file stores once the read went through, whichever run read it
// (the rebuild of the text index, "Text neu extrahieren", the reading of the texts not read before, the
// OCR before it decides): what the import stores of its own read, so that a text the import's read did
// not get ends up as if that read had gone through.
namespace TextReads {

// Stores a text read through (TextExtractor::Outcome::read) from the document's stored file in one
// transaction: the text, its source and page count and its features (the document's name of now as
// their title); where the text was still to be read (Library::unreadTextSource()), also the creation
// date the file names as the document date, unless the document has one by now (the user's stays);
// and, as the file was read through, no OCR failure that said it could not be (ReaderFailures). Joins
// the caller's transaction; throws the library's error, all of it rolled back. Any thread.
void store(Library& library, const LibraryDocument& document, const ExtractedText& extracted);

}  // namespace TextReads
}  // namespace tessora
