#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "ocr/SearchablePDF.h"
#include "storage/StoredFileGuard.h"

namespace tessora {

class Library;

// The outcome of the OCR of one document.
struct OCRDocumentResult {
    qint64 documentID = 0;
    // The new PDF's page count.
    qint64 pageCount = 0;
    // The pages that were recognised and gave text.
    qint64 recognizedPages = 0;
    // The mean confidence of the recognised pages, 0 to 1 (0 when none was recognised).
    double confidence = 0;
    // User-perceived characters of the stored text.
    qint64 textLength = 0;
    // Seconds that building the searchable PDF took.
    double duration = 0;
};

// Makes one stored scan searchable: builds a new PDF with an invisible text layer, swaps it in for the
// stored file under the protection of the pre-OCR copy and stores the recognised text and its term
// features. One service serves one run of the OCR queue and holds the library for it.
class OCRService {
public:
    explicit OCRService(std::shared_ptr<Library> library);
    // The same with another recogniser of rendered pages (for tests).
    OCRService(std::shared_ptr<Library> library, SearchablePDF::detail::Recognizer recognize);

    // Recognises the document and stores the result; only a file rewritten with a text layer counts.
    // Throws LibraryError::notFound for an unknown id, OCRError (notPDF, unreadablePDF, cancelled, the
    // writer's failures, beyondLimitsForNow in place of beyondLimits where the PDF reader failed on the
    // file once only, and, leaving its file untouched, noTextFound after marking the document "empty"
    // when nothing was recognised, or noPageWithoutText after marking it "done" when every page had text
    // already; either way with the text the file holds stored, when it holds any), VisionOCRError,
    // FileStoreError, FileSystemError and SQLiteError. Both callbacks are handed to the writer and run on
    // the caller's thread. The new file takes the stored one's place inside `guard`
    // (Library::replaceStoredFile); when the guard leaves that out, as the user wrote into the stored file
    // meanwhile, nothing changes and OCRError::writtenMeanwhile is thrown. `stopWanted` is the writer's
    // stop (the program's end): it ends even the page under way, with OCRError::cancelled.
    OCRDocumentResult process(qint64 documentID, const QStringList& languages, bool keepOriginal,
                              const SearchablePDF::Progress& progress,
                              const SearchablePDF::IsCancelled& isCancelled,
                              const StoredFileGuard& guard = {},
                              const SearchablePDF::IsCancelled& stopWanted = {});

private:
    std::shared_ptr<Library> library_;
    SearchablePDF::detail::Recognizer recognize_;  // empty: Tesseract (SearchablePDF::makeSearchable)
};

}  // namespace tessora
