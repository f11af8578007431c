#include "model/ReaderFailures.h"

#include <QDateTime>

#include "ocr/OCRError.h"
#include "storage/Library.h"

namespace tessora::ReaderFailures {

void dropAfterRead(Library& library, qint64 documentID) {
    library.db().run(QStringLiteral("UPDATE documents\n"
                                    "SET ocr_status = '', ocr_updated_at = ?, ocr_confidence = NULL, "
                                    "ocr_error = ''\n"
                                    "WHERE id = ? AND ocr_status = 'failed' AND ocr_error = ?"),
                     {double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, documentID,
                      OCRError::beyondLimits().errorDescription()});
}

}  // namespace tessora::ReaderFailures
