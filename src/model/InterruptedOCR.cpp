#include "model/InterruptedOCR.h"

#include "storage/Library.h"

namespace tessora::InterruptedOCR {

namespace {

// The marked rows, found through idx_documents_ocr, which holds the status.
const QString marked = QStringLiteral(
    "WHERE id IN (SELECT id FROM documents WHERE ocr_status = 'pending') AND ocr_error <> ''");

}  // namespace

QString reason() {
    return QStringLiteral(
        "Die Texterkennung wurde unterbrochen, weil das Programm währenddessen beendet wurde. Sie wird "
        "nicht von selbst wiederholt. Bitte erneut versuchen.");
}

void failLeftOver(Library& library) {
    try {
        library.db().run(QStringLiteral("UPDATE documents SET ocr_status = 'failed', ocr_error = ?\n") + marked,
                         {reason()});
    } catch (const UserError&) {
    }
}

void forgetUnderWay(Library& library) {
    try {
        library.db().run(QStringLiteral("UPDATE documents SET ocr_error = ''\n") + marked);
    } catch (const UserError&) {
    }
}

}  // namespace tessora::InterruptedOCR
