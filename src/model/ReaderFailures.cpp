#include "model/ReaderFailures.h"

#include <QDateTime>
#include <optional>

#include "ocr/OCRError.h"
#include "storage/Library.h"
#include "text/PDFVerdicts.h"

namespace tessora::ReaderFailures {

namespace {

QString finalText() { return OCRError::beyondLimits().errorDescription(); }
QString passingText() { return OCRError::beyondLimitsForNow().errorDescription(); }

}  // namespace

void dropAfterRead(Library& library, qint64 documentID) {
    library.db().run(QStringLiteral("UPDATE documents\n"
                                    "SET ocr_status = '', ocr_updated_at = ?, ocr_confidence = NULL, "
                                    "ocr_error = ''\n"
                                    "WHERE id = ? AND ocr_status = 'failed' AND ocr_error IN (?, ?)"),
                     {double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, documentID, finalText(),
                      passingText()});
}

void dropPassing(Library& library) {
    try {
        struct Failed {
            qint64 id;
            std::optional<QString> contentHash;
        };
        const std::vector<Failed> failed = library.db().query(
            // Through idx_documents_ocr, which holds the status: not the whole table with its texts.
            QStringLiteral("SELECT id, content_hash FROM documents\n"
                           "WHERE id IN (SELECT id FROM documents WHERE ocr_status = 'failed') "
                           "AND ocr_error IN (?, ?)"),
            {finalText(), passingText()},
            [](const SQLiteStatement& s) { return Failed{s.columnInt(0), s.columnOptionalText(1)}; });
        std::vector<qint64> again;
        for (const Failed& document : failed)
            if (!document.contentHash || !PDFVerdicts::isBeyondLimits(*document.contentHash))
                again.push_back(document.id);
        library.setOCRStatusBatch(again, QString());
    } catch (const UserError&) {
    }
}

}  // namespace tessora::ReaderFailures
