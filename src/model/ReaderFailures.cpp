#include "model/ReaderFailures.h"

#include <optional>

#include "ocr/OCRError.h"
#include "storage/FileStore.h"
#include "storage/Library.h"
#include "text/PDFVerdicts.h"

namespace tessora::ReaderFailures {

namespace {

QString finalText() { return OCRError::beyondLimits().errorDescription(); }
QString passingText() { return OCRError::beyondLimitsForNow().errorDescription(); }

}  // namespace

void dropAfterRead(Library& library, qint64 documentID) {
    library.db().transaction([&] {
        const std::optional<LibraryDocument> document = library.document(documentID);
        if (document && document->ocrStatus == QLatin1String("failed") &&
            (document->ocrError == finalText() || document->ocrError == passingText()))
            library.setOCRStatus(documentID, QString());
    });
}

void dropPassing(Library& library) {
    try {
        struct Failed {
            qint64 id;
            StoredDocumentFile file;
            QString contentHash;
        };
        const std::vector<Failed> failed = library.db().query(
            // Through idx_documents_ocr, which holds the status: not the whole table with its texts.
            QStringLiteral("SELECT id, uuid, filename, content_hash FROM documents\n"
                           "WHERE id IN (SELECT id FROM documents WHERE ocr_status = 'failed') "
                           "AND ocr_error IN (?, ?)"),
            {finalText(), passingText()}, [](const SQLiteStatement& s) {
                return Failed{s.columnInt(0), {s.columnText(1), s.columnText(2)}, s.columnText(3)};
            });
        FileStore& files = library.files();
        std::vector<qint64> again;
        for (const Failed& document : failed) {
            // The verdicts know the bytes the OCR gave the reader, the pre-OCR copy where there is one:
            // highlights and notes change the stored file and not the row's content hash, which stands
            // for the content only where no file is left to hash.
            std::optional<QString> path = files.existingBackup(document.file.uuid, document.file.filename);
            if (!path) path = files.existingFile(document.file.uuid, document.file.filename);
            const QString hash = path ? PDFVerdicts::contentHash(*path) : document.contentHash;
            if (!PDFVerdicts::isBeyondLimits(hash)) again.push_back(document.id);
        }
        library.setOCRStatusBatch(again, QString());
    } catch (const UserError&) {
    }
}

}  // namespace tessora::ReaderFailures
