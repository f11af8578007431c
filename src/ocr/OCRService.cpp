#include "ocr/OCRService.h"

#include "platform/Paths.h"
#include "platform/Unicode.h"
#include "storage/Library.h"
#include "text/PDFVerdicts.h"
#include "text/TextExtractor.h"
#include "text/Tokenizer.h"

namespace tessora {

namespace {

// Whether the verdicts know of a single failure of the PDF reader on the file, no more.
bool failedOnlyOnce(const QString& path) { return PDFVerdicts::failedOnlyOnce(PDFVerdicts::contentHash(path)); }

OCRDocumentResult outcomeOf(qint64 documentID, const SearchablePDFResult& result) {
    OCRDocumentResult outcome;
    outcome.documentID = documentID;
    outcome.pageCount = result.pageCount;
    outcome.recognizedPages = result.recognizedPages;
    outcome.confidence = result.confidence;
    outcome.textLength = unicode::graphemeCount(result.text);
    outcome.duration = result.duration;
    return outcome;
}
}  // namespace

OCRService::OCRService(std::shared_ptr<Library> library) : library_(std::move(library)) {}

OCRService::OCRService(std::shared_ptr<Library> library, SearchablePDF::detail::Recognizer recognize)
    : library_(std::move(library)), recognize_(std::move(recognize)) {}

OCRDocumentResult OCRService::process(qint64 documentID, const QStringList& languages, bool keepOriginal,
                                      const SearchablePDF::Progress& progress,
                                      const SearchablePDF::IsCancelled& isCancelled,
                                      const StoredFileGuard& guard,
                                      const SearchablePDF::IsCancelled& stopWanted) {
    Library& library = *library_;
    FileStore& files = library.files();

    const std::optional<LibraryDocument> document = library.document(documentID);
    if (!document) throw LibraryError::notFound();
    if (document->ext.toLower() != QLatin1String("pdf")) throw OCRError::notPDF();
    const QString& uuid = document->uuid;
    const QString& filename = document->filename;
    const std::optional<QString> stored = files.existingFile(uuid, filename);
    if (!stored) throw OCRError::unreadablePDF();

    // A pre-OCR copy (kept from an earlier run, or left by one cut short) is the scan itself: the new
    // text layer is built on it and never on top of an earlier run's output. The stored file is not
    // touched before the new one takes its place.
    const std::optional<QString> original = files.existingBackup(uuid, filename);
    const QString scan = original.value_or(*stored);
    SearchablePDFResult result;
    try {
        result = recognize_
                     ? SearchablePDF::detail::makeSearchable(scan, languages, progress, isCancelled,
                                                             recognize_, stopWanted)
                     : SearchablePDF::makeSearchable(scan, languages, progress, isCancelled, stopWanted);
    } catch (const OCRError& error) {
        // A reader that failed on the file once may have failed for the machine's sake (out of memory or
        // of time on a busy machine): the document may be tried again, and only a second failure is final.
        if (error.kind() == OCRError::Kind::beyondLimits && failedOnlyOnce(scan))
            throw OCRError::beyondLimitsForNow();
        throw;
    }

    // No page received a text layer, so the stored file stays as it is, byte for byte, and the document
    // is not queued again on its own. Either every page already had text of its own and none was
    // recognised at all: the document is done with, its text being the file's; or nothing was
    // recognised: it is "empty".
    if (result.data.isEmpty() || result.text.trimmed().isEmpty()) {
        const bool everyPageHasText = result.pagesWithoutText == 0 && !result.text.trimmed().isEmpty();
        // The file's own text, as read now, takes the stored one's place: that may come from a read that
        // failed (a reader that died at the import). Read from a pre-OCR copy it would be another file's.
        const bool storesFileText = !original && !result.text.trimmed().isEmpty();
        try {
            library.db().transaction([&] {
                if (storesFileText) {
                    const QString text = unicode::leftGraphemes(result.text, TextExtractor::kMaxCharacters);
                    const FeatureMap features = Tokenizer::features(text, document->name);
                    library.storeText(documentID, text, QStringLiteral("pdf"), result.pageCount, features.terms,
                                      features.tokenCount);
                }
                library.setOCRStatusBatch({documentID}, everyPageHasText ? QStringLiteral("done")
                                                                         : QStringLiteral("empty"));
            });
        } catch (const std::exception&) {
            // The status alone is a courtesy; the error reported is that nothing was made searchable.
            if (storesFileText) throw;
        }
        if (everyPageHasText) throw OCRError::noPageWithoutText();
        throw OCRError::noTextFound();
    }

    const FeatureMap features = Tokenizer::features(result.text, document->name);
    // The row's OCR result, with the size of the file it is stored with.
    const auto finish = [&](qint64 size) {
        library.finishOCR(documentID, result.text, QStringLiteral("vision-ocr"), features.terms,
                          features.tokenCount, result.pageCount, size, result.confidence);
    };
    // The copy is needed only to keep the original: the new file takes the stored one's place only
    // after its row is committed, so there is nothing to put back.
    const bool copiesOriginal = keepOriginal && !original;
    if (copiesOriginal && !files.backup(uuid, filename)) throw OCRError::unreadablePDF();

    QString staged;
    try {
        staged = files.stage(result.data, filename, QStringLiteral(".pdf"));
        if (!library.replaceStoredFile(
                documentID, {uuid, filename}, staged, !keepOriginal, [&] { finish(result.data.size()); },
                guard))
            throw OCRError::writtenMeanwhile();
    } catch (...) {
        // While the staged file waits for the next opening to take its place, the copy is the scan that
        // it replaces; otherwise the stored file is still the scan and this run's copy goes with it.
        if (copiesOriginal && (staged.isEmpty() || !paths::existsAt(staged)))
            files.removeBackup(uuid, filename);
        throw;
    }

    return outcomeOf(documentID, result);
}

}  // namespace tessora
