// Operations on single documents: reading, inserting, replacing the content or the text, moving,
// trash and restore, the editable fields, tags, permanent deletion and the OCR bookkeeping.
#include <chrono>

#include "platform/Unicode.h"
#include "storage/Database.h"
#include "storage/DocumentRow.h"
#include "storage/Library.h"

namespace tessora {

namespace {

// The current time as stored in the time columns.
double now() {
    using namespace std::chrono;
    // The fraction of a second is kept. The value comes from the system clock, which can be set
    // back, so a later change may carry an earlier time.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Counts characters as a reader sees them, not UTF-16 units: an "e" followed by a combining accent
// is 1 here but 2 in QString::size(). The result goes into char_count, which the limit of 100 in
// documentsNeedingOCR() is compared with, so whatever writes the text column must write this too.
qint64 characterCount(const QString& text) { return qint64(unicode::graphemeCount(text)); }

// Where the document lies; absent when no row has the id. Throws the database's error.
std::optional<DocumentPlacement> placementOf(Database& db, qint64 documentID) {
    // Callers run this inside the transaction of the change that depends on it, so the placement
    // cannot change between the look and the write.
    const auto rows =
        db.query(QStringLiteral("SELECT folder_id, state FROM documents WHERE id = ?"), {documentID},
                 [](const SQLiteStatement& s) {
                     // A state text that fromText() does not know reads as inbox, so restore()
                     // leaves such a document alone and moveFrom() treats it as lying in the
                     // inbox. A NULL folder_id becomes an absent group.
                     return DocumentPlacement{s.columnOptionalInt(0),
                                              documentState::fromText(s.columnText(1)).value_or(DocumentState::inbox)};
                 });
    return rows.empty() ? std::nullopt : std::optional(rows.front());
}

// Features are replaced as a whole whenever the text is.
const QString deleteFeatures = QStringLiteral("DELETE FROM features WHERE document_id = ?");

}  // namespace

std::optional<LibraryDocument> Library::document(qint64 id) {
    // The return type is spelled out because the body returns both std::nullopt and a
    // LibraryDocument, from which the compiler could not deduce one type.
    return readOrEmpty(std::optional<LibraryDocument>{}, [&]() -> std::optional<LibraryDocument> {
        auto rows = db().query(documentSelect() + QStringLiteral(" WHERE d.id = ?"), {id},
                               [](const SQLiteStatement& s) { return mapDocument(s, 0); });
        // An unknown id is no failed read: the answer is absent as after an error, but nothing is
        // recorded in lastError.
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    });
}

QString Library::documentText(qint64 id) {
    return readOrEmpty(QString(), [&] {
        // Fetches the one column instead of a whole row through document(). An empty answer can
        // mean an empty text, an unknown id or a failed read.
        const auto rows = db().query(QStringLiteral("SELECT text FROM documents WHERE id = ?"), {id},
                                     [](const SQLiteStatement& s) { return s.columnText(0); });
        return rows.empty() ? QString() : rows.front();
    });
}

// Inserting first and looking up afterwards serves new and existing names alike; the row id of an
// ignored insert would be of no use. NOCASE folds ASCII letters only, so "Steuer" finds "steuer",
// but "Ämter" does not find "ämter".
qint64 Library::tagID(const QString& name) {
    db().run(QStringLiteral("INSERT OR IGNORE INTO tags(name) VALUES(?)"), {name});
    const auto ids = db().query(QStringLiteral("SELECT id FROM tags WHERE name = ? COLLATE NOCASE"), {name},
                                [](const SQLiteStatement& s) { return s.columnInt(0); });
    // Thrown inside the caller's transaction, so the document is not left with only some of its
    // tags.
    if (ids.empty()) throw LibraryError::database(QStringLiteral("Tag konnte nicht angelegt werden"));
    return ids.front();
}

// The answer is meant for tags_text and keeps the spelling given here, not that of an existing tag
// row: {" Steuer ", "", "2024"} links two tags and gives "Steuer 2024".
QString Library::linkTags(qint64 documentID, const QStringList& tags) {
    QStringList linked;
    for (const QString& tag : tags) {
        const QString name = tag.trimmed();
        if (name.isEmpty()) continue;
        // tagID() runs its own statements while the parameters are built, so the tag's row exists
        // before the link to it is written. OR IGNORE lets a name given twice pass without an
        // error.
        db().run(QStringLiteral("INSERT OR IGNORE INTO document_tags(document_id, tag_id) VALUES(?,?)"),
                 {documentID, tagID(name)});
        linked.append(name);
    }
    return linked.join(QLatin1Char(' '));
}

qint64 Library::addDocument(const DocumentDraft& draft, const TermCounts& terms, qint64 tokenCount) {
    return db().transaction([&] {
        // Values are bound by position: a new column needs its place in the column list, a
        // placeholder and its value at the same position. tags_text is missing here because
        // linking the tags needs the id that this insert yields.
        const qint64 id = db().run(
            QStringLiteral(
                "INSERT INTO documents(uuid, name, filename, ext, mime, size, page_count, content_hash,\n"
                "    folder_id, state, added_at, modified_at, doc_date, text, text_source, comment, url,\n"
                "    source, source_id, rating, flagged, training_excluded, token_count, char_count,\n"
                "    correspondent, document_type)\n"
                "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {draft.uuid,
             draft.name,
             draft.filename,
             draft.ext,
             draft.mime,
             draft.size,
             draft.pageCount,
             draft.contentHash,
             draft.folderID,
             documentState::text(draft.state),
             draft.addedAt,
             draft.modifiedAt,
             draft.docDate,
             draft.text,
             draft.textSource,
             draft.comment,
             draft.url,
             draft.source,
             draft.sourceID,
             draft.rating,
             draft.flagged ? 1 : 0,
             draft.trainingExcluded ? 1 : 0,
             tokenCount,
             characterCount(draft.text),
             draft.correspondent,
             draft.documentType});
        // linkTags() runs while the parameters are built, so the links are written before the
        // UPDATE stores the joined names.
        if (!draft.tags.isEmpty())
            db().run(QStringLiteral("UPDATE documents SET tags_text = ? WHERE id = ?"),
                     {linkTags(id, draft.tags), id});
        insertFeatures(id, terms);
        return id;
    });
}

void Library::replaceContent(qint64 documentID, qint64 size, const QString& contentHash, qint64 pageCount,
                             const QString& text, const std::optional<QString>& textSource,
                             const TermCounts& terms, qint64 tokenCount) {
    db().transaction([&] {
        // Clearing ocr_status makes a PDF whose new text has fewer than 100 characters a candidate
        // for documentsNeedingOCR() again, even if its former content was already "done" or
        // "failed".
        db().run(
            QStringLiteral("UPDATE documents\n"
                           "SET size = ?, content_hash = ?, page_count = ?, text = ?, text_source = ?,\n"
                           "    token_count = ?, char_count = ?, ocr_status = '', ocr_confidence = NULL,\n"
                           "    ocr_error = '', ocr_updated_at = NULL, modified_at = ?\n"
                           "WHERE id = ?"),
            {size, contentHash, pageCount, text, textSource, tokenCount, characterCount(text), now(),
             documentID});
        // The old rows go before the new ones are written; otherwise terms found only in the
        // former text would stay with the document.
        db().run(deleteFeatures, {documentID});
        insertFeatures(documentID, terms);
    });
}

void Library::replaceContentUnread(qint64 documentID, qint64 size, const QString& contentHash) {
    // One statement, so it needs no transaction. Text, char_count and features are left alone
    // together and still agree with each other. The text source keeps the document out of
    // documentsNeedingOCR() despite the cleared status and puts it into documentsWithUnreadText().
    db().run(QStringLiteral("UPDATE documents\n"
                            "SET size = ?, content_hash = ?, text_source = ?, ocr_status = '',\n"
                            "    ocr_confidence = NULL, ocr_error = '', ocr_updated_at = NULL, modified_at = ?\n"
                            "WHERE id = ?"),
             {size, contentHash, unreadTextSource(), now(), documentID});
}

void Library::storeText(qint64 documentID, const QString& text, const std::optional<QString>& source,
                        qint64 pageCount, const TermCounts& terms, qint64 tokenCount) {
    db().transaction([&] {
        // Storing the source ends the "unread" state, as soon as it is another value than
        // unreadTextSource(). Size and content hash are not touched, since the file itself is the
        // same.
        db().run(QStringLiteral("UPDATE documents SET text = ?, text_source = ?, token_count = ?, char_count "
                                "= ?, page_count = ? WHERE id = ?"),
                 {text, source, tokenCount, characterCount(text), pageCount, documentID});
        db().run(deleteFeatures, {documentID});
        insertFeatures(documentID, terms);
    });
}

void Library::takeDocumentDate(qint64 documentID, double date) {
    // The test for a missing date is part of the UPDATE, so no date set in between can be
    // overwritten, and a second call changes nothing.
    db().run(QStringLiteral("UPDATE documents SET doc_date = ? WHERE id = ? AND doc_date IS NULL"),
             {date, documentID});
}

std::optional<DocumentPlacement> Library::move(qint64 documentID, std::optional<qint64> folderID,
                                               DocumentState state) {
    return db().transaction([&] {
        // Read before the update and in the same transaction, so the answer is exactly the
        // placement that this move replaces. For an unknown id the UPDATE matches no row.
        const std::optional<DocumentPlacement> previous = placementOf(db(), documentID);
        db().run(
            QStringLiteral("UPDATE documents SET folder_id = ?, state = ?, modified_at = ? WHERE id = ?"),
            {folderID, documentState::text(state), now(), documentID});
        return previous;
    });
}

bool Library::moveFrom(qint64 documentID, const DocumentPlacement& from, std::optional<qint64> folderID,
                       DocumentState state) {
    return db().transaction([&] {
        // An absent placement is unequal to any `from`, which covers the unknown id. Example:
        // expected in group 5 as filed, but trashed meanwhile: the group still matches, the state
        // does not, and the document stays in the trash.
        if (placementOf(db(), documentID) != from) return false;
        // move() opens a transaction of its own inside this one, so both rely on
        // Database::transaction accepting nested calls.
        move(documentID, folderID, state);
        return true;
    });
}

void Library::setTags(qint64 documentID, const QStringList& tags) {
    db().transaction([&] {
        // `tags` is the complete new set, not an addition. The old links must go before linkTags()
        // runs, or the new ones would be deleted with them; an empty list leaves no links and an
        // empty tags_text.
        db().run(QStringLiteral("DELETE FROM document_tags WHERE document_id = ?"), {documentID});
        const QString joined = linkTags(documentID, tags);
        db().run(QStringLiteral("UPDATE documents SET tags_text = ?, modified_at = ? WHERE id = ?"),
                 {joined, now(), documentID});
    });
}

void Library::trash(qint64 documentID) {
    db().run(QStringLiteral("UPDATE documents SET state = 'trash', modified_at = ? WHERE id = ?"),
             {now(), documentID});
}

void Library::restore(qint64 documentID) {
    try {
        db().transaction([&] {
            const std::optional<DocumentPlacement> placement = placementOf(db(), documentID);
            // A document taken out of the trash meanwhile stays where it went.
            if (!placement || placement->state != DocumentState::trash) return;
            // The group kept by trash() decides: with folder_id 7 the document is filed there
            // again, with NULL it goes to the inbox.
            const DocumentState state = placement->folderID ? DocumentState::filed : DocumentState::inbox;
            db().run(QStringLiteral("UPDATE documents SET state = ?, modified_at = ? WHERE id = ?"),
                     {documentState::text(state), now(), documentID});
        });
    } catch (const SQLiteError& error) {
        // Code 19 is SQLITE_CONSTRAINT: the database refuses the row its new state. It is caught
        // outside the transaction, which has ended by then, and told as duplicate content; other
        // errors pass unchanged.
        if (error.code() == 19) throw LibraryError::duplicateContent();
        throw;
    }
}

// Changes the displayed name only; the filename column, by which the stored file is found, stays.
// A name of blanks alone is refused before any statement runs.
void Library::rename(qint64 documentID, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) throw LibraryError::invalidName();
    db().run(QStringLiteral("UPDATE documents SET name = ?, modified_at = ? WHERE id = ?"),
             {trimmed, now(), documentID});
}

void Library::setComment(qint64 documentID, const QString& comment) {
    db().run(QStringLiteral("UPDATE documents SET comment = ?, modified_at = ? WHERE id = ?"),
             {comment, now(), documentID});
}

void Library::setFlag(qint64 documentID, bool flagged) {
    db().run(QStringLiteral("UPDATE documents SET flagged = ?, modified_at = ? WHERE id = ?"),
             {flagged ? 1 : 0, now(), documentID});
}

void Library::setRating(qint64 documentID, qint64 rating) {
    // Out-of-range values are moved to the nearest bound, not refused: 7 becomes 5 and -1 becomes
    // 0. The explicit type is needed because the bounds are int literals.
    db().run(QStringLiteral("UPDATE documents SET rating = ?, modified_at = ? WHERE id = ?"),
             {std::clamp<qint64>(rating, 0, 5), now(), documentID});
}

std::optional<StoredDocumentFile> Library::deletePermanently(qint64 documentID) {
    return db().transaction([&] {
        // Uuid and file name must be read before the row goes, as the caller needs them to find
        // the file.
        const auto rows = db().query(QStringLiteral("SELECT uuid, filename FROM documents WHERE id = ?"),
                                     {documentID}, [](const SQLiteStatement& s) {
                                         return StoredDocumentFile{s.columnText(0), s.columnText(1)};
                                     });
        // Marked before the row is deleted, so there is no moment at which the row is gone and its
        // folder unmarked.
        if (!rows.empty()) files().beginRemoving(rows.front().uuid);
        db().run(QStringLiteral("DELETE FROM documents WHERE id = ?"), {documentID});
        return rows.empty() ? std::nullopt : std::optional<StoredDocumentFile>(rows.front());
    });
}

void Library::setOCRStatus(qint64 documentID, const QString& status, const QString& error) {
    // The nullptr is bound as NULL and drops the confidence of an earlier run. "done", "empty" and
    // "failed" take the document out of documentsNeedingOCR(); another status leaves it there.
    // modified_at does not change.
    db().run(QStringLiteral("UPDATE documents\n"
                            "SET ocr_status = ?, ocr_updated_at = ?, ocr_confidence = ?, ocr_error = ?\n"
                            "WHERE id = ?"),
             {status, now(), nullptr, error, documentID});
}

void Library::setOCRStatusBatch(const std::vector<qint64>& documentIDs, const QString& status) {
    if (documentIDs.empty()) return;
    db().transaction([&] {
        // A failure at one document undoes the status of those before it.
        for (qint64 id : documentIDs) setOCRStatus(id, status);
    });
}

void Library::finishOCR(qint64 documentID, const QString& text, const QString& textSource,
                        const TermCounts& terms, qint64 tokenCount, qint64 pageCount, qint64 size,
                        double confidence) {
    db().transaction([&] {
        // Taken once so that ocr_updated_at and modified_at are exactly equal.
        const double time = now();
        // content_hash is not written, so contentHashExists() goes on finding the document by the
        // hash stored before the recognition. "done" keeps a document with fewer than 100
        // recognised characters from being offered again.
        db().run(
            QStringLiteral(
                "UPDATE documents\n"
                "SET text = ?, text_source = ?, token_count = ?, char_count = ?, page_count = ?, size = ?,\n"
                "    ocr_confidence = ?, ocr_updated_at = ?, ocr_status = 'done',\n"
                "    ocr_error = '', modified_at = ?\n"
                "WHERE id = ?"),
            {text, textSource, tokenCount, characterCount(text), pageCount, size, confidence, time, time,
             documentID});
        db().run(deleteFeatures, {documentID});
        insertFeatures(documentID, terms);
    });
}

std::vector<LibraryDocument> Library::documentsNeedingOCR(qint64 limit) {
    return readOrEmpty(std::vector<LibraryDocument>{}, [&] {
        // IFNULL is needed because a comparison with NULL is not true in SQL: without it,
        // documents with no status or no text source would drop out. A char_count of 99 qualifies,
        // 100 does not. countDocumentsNeedingOCR() repeats these conditions; change both together.
        return db().query(
            QStringLiteral("SELECT ") + documentColumns() +
                QStringLiteral(" FROM documents d\n"
                               "WHERE d.ext = 'pdf' AND d.state <> 'trash' AND d.char_count < 100\n"
                               "  AND IFNULL(d.ocr_status, '') NOT IN ('done', 'empty', 'failed')\n"
                               "  AND IFNULL(d.text_source, '') <> ?\n"
                               "ORDER BY d.added_at DESC\n"
                               "LIMIT ?"),
            {unreadTextSource(), limit}, [](const SQLiteStatement& s) { return mapDocument(s, 0); });
    });
}

std::vector<LibraryDocument> Library::documentsWithUnreadText() {
    return readOrEmpty(std::vector<LibraryDocument>{}, [&] {
        // On a read-only connection of its own: the text source has no index and lies behind the text in
        // each row, so the search passes every row's text, and the library's connection stays free
        // meanwhile for the reads of the window.
        Database reader(db_->path(), Database::ReadOnly{});
        // No IFNULL here: a NULL source equals nothing, and such a document is rightly not listed.
        // The connection lives only for this read and sees what was committed when the query
        // began.
        return reader.query(QStringLiteral("SELECT ") + documentColumns() +
                                QStringLiteral(" FROM documents d\n"
                                               "WHERE d.text_source = ? AND d.state <> 'trash'\n"
                                               "ORDER BY d.id"),
                            {unreadTextSource()}, [](const SQLiteStatement& s) { return mapDocument(s, 0); });
    });
}

// COUNT(*) yields 0 when nothing matches, and value_or(0) turns a missing value into the same 0,
// so false can also mean that the answer is not known.
bool Library::hasUnreadText(qint64 documentID) {
    return db().scalarInt(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = ? AND text_source = ?"),
                          {documentID, unreadTextSource()})
               .value_or(0) > 0;
}

// Same conditions as documentsNeedingOCR() but without its limit, so the number can be larger than
// the list.
qint64 Library::countDocumentsNeedingOCR() {
    return readOrEmpty(qint64(0), [&] {
        const auto rows =
            db().query(QStringLiteral("SELECT COUNT(*) FROM documents\n"
                                      "WHERE ext = 'pdf' AND state <> 'trash' AND char_count < 100\n"
                                      "  AND IFNULL(ocr_status, '') NOT IN ('done', 'empty', 'failed')\n"
                                      "  AND IFNULL(text_source, '') <> ?"),
                       {unreadTextSource()}, [](const SQLiteStatement& s) { return s.columnInt(0); });
        return rows.empty() ? qint64(0) : rows.front();
    });
}

// Content that lies only in the trash does not count, so the same file can be added anew while its
// earlier copy is still there.
bool Library::contentHashExists(const QString& contentHash) {
    return db().scalarInt(QStringLiteral(
                              "SELECT COUNT(*) FROM documents WHERE content_hash = ? AND state <> 'trash'"),
                          {contentHash})
               .value_or(0) > 0;
}

// Unlike contentHashExists() this counts the trash too: an item from a source stays known after
// its document was trashed, until the row is deleted for good.
bool Library::sourceExists(const QString& source, const QString& sourceID) {
    return db().scalarInt(QStringLiteral("SELECT COUNT(*) FROM documents WHERE source = ? AND source_id = ?"),
                          {source, sourceID})
               .value_or(0) > 0;
}

}  // namespace tessora
