#include "ocr/OCRService.h"

#include <QDateTime>

#include "ocr/VisionOCR.h"
#include "platform/Unicode.h"
#include "storage/Library.h"
#include "text/Tokenizer.h"

namespace tessora {

namespace {
double now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
}  // namespace

OCRService::OCRService(std::shared_ptr<Library> library)
    : OCRService(std::move(library), [](const QImage& image, const QStringList& languages) {
          return VisionOCR::recognize(image, languages);
      }) {}

OCRService::OCRService(std::shared_ptr<Library> library, SearchablePDF::detail::Recognizer recognize)
    : library_(std::move(library)), recognize_(std::move(recognize)) {}

OCRDocumentResult OCRService::process(qint64 documentID, const QStringList& languages, bool keepOriginal,
                                      const SearchablePDF::Progress& progress,
                                      const SearchablePDF::IsCancelled& isCancelled) {
    Library& library = *library_;
    FileStore& files = library.files();

    const std::optional<LibraryDocument> document = library.document(documentID);
    if (!document) throw LibraryError::notFound();
    if (document->ext.toLower() != QLatin1String("pdf")) throw OCRError::notPDF();
    const QString& uuid = document->uuid;
    const QString& filename = document->filename;
    if (!files.existingFile(uuid, filename)) throw OCRError::unreadablePDF();

    // A pre-OCR copy left by an interrupted rewrite goes back first, so the new text layer is built
    // on the scan itself and never on top of a half-finished earlier run's output.
    files.recoverInterruptedOCR(uuid, filename);
    const std::optional<QString> source = files.existingFile(uuid, filename);
    if (!source) throw OCRError::unreadablePDF();

    const SearchablePDFResult result =
        SearchablePDF::detail::makeSearchable(*source, languages, progress, isCancelled, recognize_);

    if (result.text.trimmed().isEmpty()) {
        try {
            library.db().run(QStringLiteral("UPDATE documents\n"
                                            "SET ocr_status = ?, ocr_updated_at = ?, ocr_confidence = ?, "
                                            "ocr_error = ?\nWHERE id = ?"),
                             {QStringLiteral("empty"), now(), nullptr, QString(), documentID});
        } catch (const std::exception&) {
            // The status is a courtesy; the error reported is that nothing was found.
        }
        throw OCRError::noTextFound();
    }

    const std::optional<QString> backup = files.backup(uuid, filename);
    if (!backup) throw OCRError::unreadablePDF();

    auto putBack = [&] {
        try {
            files.restore(*backup, uuid, filename);
        } catch (const std::exception&) {
            // The copy stays beside the file; the next OCR recovers from it.
        }
    };

    try {
        files.replace(uuid, filename, result.data);
    } catch (...) {
        putBack();
        throw;
    }

    const FeatureMap features = Tokenizer::features(result.text, document->name);
    try {
        library.db().transaction([&] {
            library.finishOCR(documentID, result.text, QStringLiteral("vision-ocr"), features.terms,
                              features.tokenCount, result.pageCount, result.data.size(), result.confidence);
        });
    } catch (...) {
        putBack();
        throw;
    }

    if (!keepOriginal) files.removeBackup(uuid, filename);

    OCRDocumentResult outcome;
    outcome.documentID = documentID;
    outcome.pageCount = result.pageCount;
    outcome.recognizedPages = result.recognizedPages;
    outcome.confidence = result.confidence;
    outcome.textLength = unicode::graphemeCount(result.text);
    outcome.duration = result.duration;
    return outcome;
}

}  // namespace tessora
