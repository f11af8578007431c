/*
 * Supplies the shared column list for document queries and turns a result row into a
 * LibraryDocument. The two are tied by position alone: the list fixes the order, and mapDocument
 * reads by number. A column inserted in the middle therefore shifts the later indexes, and both
 * functions must change together.
 */
#include "storage/DocumentRow.h"

#include "storage/Database.h"

namespace tessora {

const QString& documentColumns() {
    // Tag names are joined by char(31) so that a name containing a comma stays whole. SQLite
    // promises no order for the joined names.
    static const QString columns = QStringLiteral(
        "d.id, d.uuid, d.name, d.filename, d.ext, d.mime, d.size, d.page_count, d.content_hash,\n"
        "d.folder_id, d.state, d.added_at, d.modified_at, d.doc_date, d.comment, d.url,\n"
        "d.source, d.source_id, d.rating, d.flagged, d.training_excluded, d.token_count,\n"
        "(SELECT group_concat(t.name, char(31)) FROM document_tags dt\n"
        "    JOIN tags t ON t.id = dt.tag_id WHERE dt.document_id = d.id),\n"
        "d.ocr_status, d.ocr_updated_at, d.ocr_confidence, d.ocr_error, d.char_count,\n"
        "d.correspondent, d.document_type");
    return columns;
}

const QString& documentSelect() {
    static const QString select =
        QStringLiteral("SELECT ") + documentColumns() + QStringLiteral(" FROM documents d");
    return select;
}

// The offset lets a query select columns of its own first: with offset 2, the folder is read from
// column 11 instead of 9.
LibraryDocument mapDocument(const SQLiteStatement& row, int offset) {
    const auto col = [offset](int index) { return offset + index; };
    LibraryDocument d;
    d.id = row.columnInt(col(0));
    d.uuid = row.columnText(col(1));
    d.name = row.columnText(col(2));
    d.filename = row.columnText(col(3));
    d.ext = row.columnText(col(4));
    d.mime = row.columnText(col(5));
    d.size = row.columnInt(col(6));
    d.pageCount = row.columnInt(col(7));
    d.contentHash = row.columnOptionalText(col(8));
    d.folderID = row.columnOptionalInt(col(9));
    // A stored text that is none of the known states loads as inbox instead of failing the row.
    d.state = documentState::fromText(row.columnText(col(10))).value_or(DocumentState::inbox);
    d.addedAt = row.columnDouble(col(11));
    d.modifiedAt = row.columnDouble(col(12));
    d.docDate = row.columnOptionalDouble(col(13));
    d.comment = row.columnText(col(14));
    d.url = row.columnText(col(15));
    d.source = row.columnText(col(16));
    d.sourceID = row.columnOptionalText(col(17));
    d.rating = row.columnInt(col(18));
    d.flagged = row.columnInt(col(19)) != 0;
    d.trainingExcluded = row.columnInt(col(20)) != 0;
    d.tokenCount = row.columnInt(col(21));
    const QString tags = row.columnText(col(22));
    // Splitting an empty text would yield one empty tag, so a document without tags keeps its
    // empty list.
    if (!tags.isEmpty()) d.tags = tags.split(QChar(0x1F));
    d.ocrStatus = row.columnText(col(23));
    d.ocrUpdatedAt = row.columnOptionalDouble(col(24));
    d.ocrConfidence = row.columnOptionalDouble(col(25));
    d.ocrError = row.columnText(col(26));
    // From here the order follows the SELECT, not the struct, which declares these fields earlier.
    d.charCount = row.columnInt(col(27));
    d.correspondent = row.columnText(col(28));
    d.documentType = row.columnText(col(29));
    return d;
}

}  // namespace tessora
