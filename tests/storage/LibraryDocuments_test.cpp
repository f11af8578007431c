/*
 * Exercises what a library does with single documents: inserting and reading back, changing
 * fields, moving, trashing, deleting, storing text and recognition results, and listing scans that
 * wait for OCR. Most tests add a document through the fixture, change it through the library, and
 * then look at the raw columns, the tag and feature tables or the full-text index, so that side
 * effects show as well as the returned value. Modification times are checked by setting them far
 * back first and comparing with a clock value taken before the change. Writes are expected to
 * throw on a database error, whereas reads return an empty result and leave the error text in the
 * library.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>

#include "LibraryFixture.h"
#include "storage/DocumentRow.h"

using namespace tessora;

namespace {

struct LibraryDocumentsTest : test::LibraryFixture {
    // The insert returns the new row's id, which the tests then use as the group of a document.
    qint64 folder(const QString& name) {
        return db().run("INSERT INTO folders(name, created_at) VALUES(?, 0)", {name});
    }
    // Puts the modification time far back so that a change shows.
    void age(qint64 id) { db().run("UPDATE documents SET modified_at = 1 WHERE id = ?", {id}); }
    // Seconds with a millisecond fraction, the unit of the stored times. Taken before a change, it
    // is a lower bound for the time that the change writes.
    static double clock() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
    // The tags of a document as read back; the aggregate's order is not fixed.
    QSet<QString> tagSet(qint64 id) {
        // An unknown id gives an empty set here instead of dereferencing an empty optional.
        const QStringList tags = library->document(id).value_or(LibraryDocument{}).tags;
        return QSet<QString>(tags.begin(), tags.end());
    }
    // Sorted by id, the names come in the order in which the tags were created, so a test can also
    // see that no tag was added or removed.
    std::vector<QString> tagNames() {
        return db().query("SELECT name FROM tags ORDER BY id", {},
                          [](const SQLiteStatement& s) { return s.columnText(0); });
    }
};

}  // namespace

TEST_F(LibraryDocumentsTest, InsertedDraftReadsBackFieldByField) {
    const qint64 group = folder("Steuern");
    DocumentDraft d = draft("Bescheid");
    d.size = 12345;
    d.pageCount = 3;
    d.contentHash = QString(64, 'a');
    d.folderID = group;
    d.state = DocumentState::filed;
    d.addedAt = 1700000000.25;
    d.modifiedAt = 1700000100.5;
    d.docDate = 1690000000;
    d.correspondent = "Finanzamt";
    d.documentType = "Bescheid";
    // 98 user-perceived characters, 8 of them with a combining accent.
    d.text = QString(90, 'x') + QString("e\u0301").repeated(8);
    d.textSource = "pdf";
    d.comment = " bleibt ";
    d.url = "https://example.org";
    d.source = "legacy";
    d.sourceID = "rec-1";
    d.rating = 9;  // stored as given
    d.flagged = true;
    d.trainingExcluded = true;
    d.tags = {"Steuer", "2024"};
    const qint64 id = library->addDocument(d, {{"bescheid", 2}}, 42);

    const auto doc = library->document(id);
    ASSERT_TRUE(doc.has_value());
    // Every column read back, the tags in the aggregate's order (which is not fixed).
    const LibraryDocument expected{id,
                                   d.uuid,
                                   d.name,
                                   d.filename,
                                   d.ext,
                                   d.mime,
                                   d.size,
                                   d.pageCount,
                                   d.contentHash,
                                   group,
                                   DocumentState::filed,
                                   d.addedAt,
                                   d.modifiedAt,
                                   d.docDate,
                                   d.correspondent,
                                   d.documentType,
                                   d.comment,
                                   d.url,
                                   d.source,
                                   d.sourceID,
                                   9,
                                   true,
                                   true,
                                   42,
                                   98,
                                   doc->tags,
                                   "",
                                   std::nullopt,
                                   std::nullopt,
                                   ""};
    // The expected value borrows its tags from the document just read, so this comparison says
    // nothing about them; the set comparison after it does. The character count of 98 is one of
    // perceived characters: the text has 90 + 8 × 2 = 106 UTF-16 units, as each accented letter
    // takes two.
    EXPECT_EQ(*doc, expected);
    EXPECT_EQ(tagSet(id), (QSet<QString>{"Steuer", "2024"}));
    EXPECT_EQ(library->documentText(id), d.text);
    EXPECT_EQ(text(id, "text_source"), "pdf");
    EXPECT_EQ(ftsMatch("bescheid"), std::vector<qint64>{id});  // the name is indexed

    // A minimal draft: absent values stay absent, no tags read as an empty list.
    const qint64 plain = add(draft("Schlicht"));
    const auto p = library->document(plain);
    ASSERT_TRUE(p.has_value());
    EXPECT_FALSE(p->contentHash || p->folderID || p->docDate || p->sourceID || p->ocrUpdatedAt ||
                 p->ocrConfidence);
    EXPECT_TRUE(p->tags.isEmpty());
    EXPECT_TRUE(isNull(plain, "text_source"));
    // An id that does not exist is an ordinary empty answer, not a failed read, so no error may be
    // recorded for it.
    EXPECT_FALSE(library->document(9999).has_value());
    EXPECT_EQ(library->documentText(9999), "");
    EXPECT_FALSE(library->lastError().has_value());
}

TEST_F(LibraryDocumentsTest, RowReaderTakesOddStatesAsInboxAndSplitsTagsAtTheSeparator) {
    // The state and the tag are written with plain SQL, past the library's own methods, to see
    // what the row reader makes of values it finds in the table. The blank inside the tag must not
    // split it in two.
    const qint64 id = add(draft());
    db().run("UPDATE documents SET state = 'archiv' WHERE id = ?", {id});
    const qint64 tag = db().run("INSERT INTO tags(name) VALUES('mit blank')");
    db().run("INSERT INTO document_tags VALUES(?, ?)", {id, tag});
    EXPECT_EQ(library->document(id)->state, DocumentState::inbox);
    EXPECT_EQ(library->document(id)->tags, QStringList{"mit blank"});
    // The previous placement that a move returns follows the same rule: the stored 'archiv' comes
    // back as inbox.
    EXPECT_EQ(library->move(id, std::nullopt, DocumentState::inbox)->state, DocumentState::inbox);

    // The reader works at an offset, after other columns.
    const auto rows = db().query("SELECT 'vorne', " + documentColumns() + " FROM documents d", {},
                                 [](const SQLiteStatement& s) { return mapDocument(s, 1); });
    // With the extra column in front, the document's columns start at index 1. A reader that used
    // fixed positions would take 'vorne' for the id.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().id, id);
    EXPECT_EQ(rows.front().documentType, "");
    EXPECT_TRUE(documentSelect().startsWith("SELECT d.id, d.uuid,"));
    EXPECT_TRUE(documentSelect().endsWith(" FROM documents d"));
}

TEST_F(LibraryDocumentsTest, TagsAreTrimmedAndMatchExistingTagsIgnoringCase) {
    db().run("INSERT INTO tags(name) VALUES('Rechnung')");
    DocumentDraft d = draft("Beleg");
    // After trimming, the empty entry drops out and two spellings remain. Both match the existing
    // tag "Rechnung", so the document gets one link and no new tag is made, yet the indexed text
    // keeps both spellings as they were given.
    d.tags = {" Rechnung ", "", "rechnung"};
    const qint64 id = add(d);
    EXPECT_EQ(library->document(id)->tags, QStringList{"Rechnung"});
    EXPECT_EQ(text(id, "tags_text"), "Rechnung rechnung");
    EXPECT_EQ(tagNames(), std::vector<QString>{"Rechnung"});
    EXPECT_EQ(ftsMatch("tags_text:rechnung"), std::vector<qint64>{id});

    d = draft("Leer");
    // Entries made only of white space are dropped after trimming, so they leave neither a tag nor
    // a separator in the indexed text.
    d.tags = {" ", "\n\t"};
    const qint64 blank = add(d);
    EXPECT_EQ(text(blank, "tags_text"), "");
    EXPECT_TRUE(library->document(blank)->tags.isEmpty());

    // setTags replaces the links and the indexed text, and leaves unused tags in place.
    age(id);
    const double before = clock();
    library->setTags(id, {"Neu", " Zweit\n"});
    EXPECT_EQ(tagSet(id), (QSet<QString>{"Neu", "Zweit"}));
    EXPECT_EQ(text(id, "tags_text"), "Neu Zweit");
    EXPECT_GE(real(id, "modified_at"), before);
    EXPECT_TRUE(ftsMatch("tags_text:rechnung").empty());
    EXPECT_EQ(ftsMatch("tags_text:zweit"), std::vector<qint64>{id});
    // An empty list takes away all links of the document. The tag rows stay, so the list of names
    // afterwards still holds "Rechnung" from the start and the two added in between.
    library->setTags(id, {});
    EXPECT_TRUE(library->document(id)->tags.isEmpty());
    EXPECT_EQ(text(id, "tags_text"), "");
    EXPECT_EQ(tagNames(), (std::vector<QString>{"Rechnung", "Neu", "Zweit"}));
}

// A pair of source and source id may occur only once. 19 is SQLite's code for a violated
// constraint. The second draft also brings a new tag and two features, so the counts afterwards
// show that the whole insertion is undone and not only the document's row: the tag "Neu" must not
// survive.
TEST_F(LibraryDocumentsTest, DuplicateSourceFailsWithCode19AndLeavesNothing) {
    DocumentDraft d = draft();
    d.source = "legacy";
    d.sourceID = "x-1";
    d.tags = {"Alt"};
    add(d, {{"alt", 1}});
    DocumentDraft again = draft();
    again.source = "legacy";
    again.sourceID = "x-1";
    again.tags = {"Alt", "Neu"};
    try {
        add(again, {{"alt", 1}, {"neu", 1}});
        FAIL() << "no error";
    } catch (const SQLiteError& e) {
        EXPECT_EQ(e.code(), 19);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_tags"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM features"), 1);
    EXPECT_EQ(tagNames(), std::vector<QString>{"Alt"});
}

TEST_F(LibraryDocumentsTest, SingleFieldChangesSetTheModificationTime) {
    const qint64 id = add(draft());
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* column;
        QString expected;
    };
    // The cases run in this order on one document and build on each other: "unflag" needs the flag
    // set before it, and "restore" needs the document in the trash. Ratings are limited to 0 to 5
    // here, so 9 becomes 5 and -2 becomes 0, unlike on insertion, where 9 is stored as given.
    const Case cases[] = {
        {"rename", [&] { library->rename(id, "  Neuer Name\n"); }, "name", "Neuer Name"},
        {"comment", [&] { library->setComment(id, " mit Blanks "); }, "comment", " mit Blanks "},
        {"flag", [&] { library->setFlag(id, true); }, "flagged", "1"},
        {"unflag", [&] { library->setFlag(id, false); }, "flagged", "0"},
        {"rating", [&] { library->setRating(id, 3); }, "rating", "3"},
        {"rating above", [&] { library->setRating(id, 9); }, "rating", "5"},
        {"rating below", [&] { library->setRating(id, -2); }, "rating", "0"},
        {"trash", [&] { library->trash(id); }, "state", "trash"},
        {"restore", [&] { library->restore(id); }, "state", "inbox"},
    };
    for (const Case& c : cases) {
        // Without this step each case would start with the time written by the one before it, and
        // a change that set no time could go unnoticed within the clock's resolution.
        age(id);
        const double before = clock();
        c.change();
        EXPECT_EQ(text(id, c.column), c.expected) << c.what;
        EXPECT_GE(real(id, "modified_at"), before) << c.what;
    }
    EXPECT_EQ(ftsMatch("name:neuer"), std::vector<qint64>{id});

    age(id);
    // A name that is empty after trimming is refused. Both the old name and the time of 1 must
    // still be there, so the refusal leaves the row untouched.
    EXPECT_THROW(library->rename(id, " \n\t"), LibraryError);
    EXPECT_EQ(text(id, "name"), "Neuer Name");
    EXPECT_EQ(real(id, "modified_at"), 1);

    // Unknown ids change nothing and report no error.
    EXPECT_NO_THROW(library->rename(9999, "x"));
    EXPECT_NO_THROW(library->setRating(9999, 1));
    EXPECT_NO_THROW(library->trash(9999));
    EXPECT_NO_THROW(library->restore(9999));
}

// Trashing changes the state but keeps the group, which is what restoring relies on: a document
// with a group goes back to filed, one without a group to the inbox.
TEST_F(LibraryDocumentsTest, TrashKeepsTheGroupAndRestoreFilesIntoIt) {
    const qint64 group = folder("Versicherung");
    DocumentDraft d = draft();
    d.folderID = group;
    d.state = DocumentState::filed;
    const qint64 filed = add(d);
    const qint64 loose = add(draft("Lose"));

    library->trash(filed);
    EXPECT_EQ(library->document(filed)->state, DocumentState::trash);
    EXPECT_EQ(library->document(filed)->folderID, group);
    library->restore(filed);
    EXPECT_EQ(library->document(filed)->state, DocumentState::filed);
    EXPECT_EQ(library->document(filed)->folderID, group);

    library->trash(loose);
    library->restore(loose);
    EXPECT_EQ(library->document(loose)->state, DocumentState::inbox);
    EXPECT_FALSE(library->document(loose)->folderID.has_value());
}

TEST_F(LibraryDocumentsTest, MoveReturnsThePreviousPlacement) {
    const qint64 group = folder("Bank");
    const qint64 id = add(draft());
    age(id);
    const double before = clock();
    // The return value is the placement before the move, so passing it to a second move takes the
    // document back. The two calls here do just that: from the inbox into the group, then out of
    // it again.
    EXPECT_EQ(library->move(id, group, DocumentState::filed),
              (DocumentPlacement{std::nullopt, DocumentState::inbox}));
    EXPECT_GE(real(id, "modified_at"), before);
    EXPECT_EQ(library->move(id, std::nullopt, DocumentState::inbox),
              (DocumentPlacement{group, DocumentState::filed}));
    EXPECT_EQ(library->document(id)->state, DocumentState::inbox);
    EXPECT_FALSE(library->document(id)->folderID.has_value());
    // No value means that there was no such document. The count then confirms that nothing is left
    // in a group, the one real document having been moved back before.
    EXPECT_FALSE(library->move(9999, group, DocumentState::filed).has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE folder_id IS NOT NULL"), 0);
}

// A move made for a document where it lay when it was asked for: it moves only while it lies there.
TEST_F(LibraryDocumentsTest, MoveFromMovesOnlyADocumentStillWhereItWas) {
    const qint64 bank = folder("Bank");
    const qint64 house = folder("Haus");
    const DocumentPlacement inbox{std::nullopt, DocumentState::inbox};
    // Group and state both have to match. In the trash case the group is absent just as in the
    // inbox, so the state alone tells the two placements apart.
    const struct {
        const char* what;
        DocumentPlacement now;  // where the document lies when the move comes
        bool moves;
    } cases[] = {
        {"still there", inbox, true},
        {"filed meanwhile", {house, DocumentState::filed}, false},
        {"trashed meanwhile", {std::nullopt, DocumentState::trash}, false},
    };
    for (const auto& c : cases) {
        const qint64 id = add(draft());
        library->move(id, c.now.folderID, c.now.state);
        // Has to come after the move that sets up the case, because that move writes a
        // modification time of its own. From here on, a time above 1 can only come from the
        // conditional move.
        age(id);
        EXPECT_EQ(library->moveFrom(id, inbox, bank, DocumentState::filed), c.moves) << c.what;
        const DocumentPlacement after{library->document(id)->folderID, library->document(id)->state};
        EXPECT_EQ(after, (c.moves ? DocumentPlacement{bank, DocumentState::filed} : c.now)) << c.what;
        EXPECT_EQ(real(id, "modified_at") > 1, c.moves) << c.what;
    }
    EXPECT_FALSE(library->moveFrom(9999, inbox, bank, DocumentState::filed));
}

// Restoring is taking out of the trash: a document that left it meanwhile is not touched.
TEST_F(LibraryDocumentsTest, RestoreLeavesADocumentOutsideTheTrashAsItIs) {
    // The document is given a group while its state stays inbox. If restoring acted on it, the
    // group would turn the state into filed, so an unchanged state shows that nothing was done.
    const qint64 group = folder("Versicherung");
    const qint64 id = add(draft());
    library->move(id, group, DocumentState::inbox);
    age(id);
    library->restore(id);
    EXPECT_EQ(library->document(id)->state, DocumentState::inbox);
    EXPECT_EQ(real(id, "modified_at"), 1);
}

// The index is compared by its raw storage, since a search would give the same hits after a
// needless rewrite of identical text. Changes to placement, flag, rating, comment or OCR status
// must leave every block as it was, which spares the index the cost of a long document's text
// whenever it is merely moved or flagged.
TEST_F(LibraryDocumentsTest, OnlyChangesOfNameTextOrTagsWriteToTheFullTextIndex) {
    const qint64 group = folder("Bank");
    DocumentDraft d = draft("Kontoauszug");
    d.text = "Saldo und Buchungen des Monats";
    const qint64 id = add(d);
    add(draft("Nachbar"));
    // Every stored block of the index, in order: equal exactly when nothing was written to it.
    const auto indexBlocks = [&] {
        return db().query("SELECT id, hex(block) FROM documents_fts_data ORDER BY id", {},
                          [](const SQLiteStatement& s) { return s.columnText(0) + ":" + s.columnText(1); });
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool indexed;
    };
    // Each case starts from the result of the one before, and the blocks are read anew before
    // every change. The three that write to the index come last and replace the name, the tags and
    // the text, which is what the searches after the loop look for.
    const Case cases[] = {
        {"move", [&] { library->move(id, group, DocumentState::filed); }, false},
        {"move back", [&] { library->move(id, std::nullopt, DocumentState::inbox); }, false},
        {"trash", [&] { library->trash(id); }, false},
        {"restore", [&] { library->restore(id); }, false},
        {"flag", [&] { library->setFlag(id, true); }, false},
        {"rating", [&] { library->setRating(id, 4); }, false},
        {"comment", [&] { library->setComment(id, "geprüft"); }, false},
        {"OCR status", [&] { library->setOCRStatusBatch({id}, "pending"); }, false},
        {"rename", [&] { library->rename(id, "Depotauszug"); }, true},
        {"tags", [&] { library->setTags(id, {"Konto"}); }, true},
        {"text", [&] { library->storeText(id, "Zinsen und Gebühren", "pdf", 1, {}, 3); }, true},
    };
    for (const Case& c : cases) {
        const auto before = indexBlocks();
        c.change();
        EXPECT_EQ(indexBlocks() != before, c.indexed) << c.what;
    }
    EXPECT_EQ(ftsMatch("name:depotauszug"), std::vector<qint64>{id});
    EXPECT_EQ(ftsMatch("tags_text:konto"), std::vector<qint64>{id});
    EXPECT_EQ(ftsMatch("gebühren"), std::vector<qint64>{id});
    // Both old words must be gone: "kontoauszug" went with the rename and "saldo" with the new
    // text. A hit would mean that an update had added new terms without taking out the old ones.
    EXPECT_TRUE(ftsMatch("saldo OR kontoauszug").empty());
    // The index still agrees with the documents' rows.
    EXPECT_NO_THROW(db().exec("INSERT INTO documents_fts(documents_fts) VALUES('integrity-check')"));
}

// Deletion must clear every table that refers to the document, while leaving the other document
// alone even though both have the feature "weg". The tag's own row stays, as it does when tags are
// replaced.
TEST_F(LibraryDocumentsTest, PermanentDeletionRemovesFeaturesTagsBookmarksAndIndex) {
    DocumentDraft d = draft("Weg");
    d.tags = {"Alt"};
    const qint64 id = add(d, {{"weg", 1}, {"damit", 2}});
    const qint64 kept = add(draft("Bleibt"), {{"weg", 1}});
    db().run("INSERT INTO bookmarks(document_id, page_index, label, created_at) VALUES(?, 0, 'S. 1', 0)",
             {id});

    // The uuid and file name come back because the row that held them is gone afterwards, and a
    // caller needs them to find the stored file. A second deletion of the same id returns no
    // value.
    EXPECT_EQ(library->deletePermanently(id), (StoredDocumentFile{d.uuid, d.filename}));
    EXPECT_FALSE(library->document(id).has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM features WHERE document_id = ?", {id}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_tags"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bookmarks"), 0);
    EXPECT_TRUE(ftsMatch("weg").empty());
    EXPECT_EQ(tagNames(), std::vector<QString>{"Alt"});
    EXPECT_EQ(storedFeatures(kept), (std::map<QString, qint64>{{"weg", 1}}));
    EXPECT_FALSE(library->deletePermanently(id).has_value());
}

// Follows one document through four operations that differ in which columns they touch, so the
// order matters: each block checks both what its call writes and what it must leave from the block
// before.
TEST_F(LibraryDocumentsTest, ContentOperationsAndTheOCRColumns) {
    DocumentDraft d = draft();
    d.text = "alt";
    const qint64 id = add(d, {{"alt", 1}});
    library->setOCRStatusBatch({id}, "pending");
    EXPECT_EQ(text(id, "ocr_status"), "pending");
    EXPECT_TRUE(isNull(id, "ocr_confidence"));
    EXPECT_FALSE(isNull(id, "ocr_updated_at"));
    EXPECT_EQ(real(id, "modified_at"), 1000);  // OCR status alone is no modification

    // finishOCR: text, features and the OCR columns, with one time for both stamps.
    library->finishOCR(id, "erkannter Text", "vision-ocr", {{"erkannter", 1}, {"text", 1}}, 2, 4, 5000, 0.87);
    auto doc = *library->document(id);
    EXPECT_EQ(doc.ocrStatus, "done");
    EXPECT_EQ(doc.ocrConfidence, 0.87);
    EXPECT_EQ(doc.ocrUpdatedAt, doc.modifiedAt);
    EXPECT_GT(doc.modifiedAt, 1000);
    EXPECT_EQ(doc.pageCount, 4);
    EXPECT_EQ(doc.size, 5000);
    EXPECT_EQ(doc.charCount, 14);
    EXPECT_EQ(text(id, "text_source"), "vision-ocr");
    EXPECT_EQ(storedFeatures(id), (std::map<QString, qint64>{{"erkannter", 1}, {"text", 1}}));
    EXPECT_EQ(ftsMatch("erkannter"), std::vector<qint64>{id});
    EXPECT_TRUE(ftsMatch("alt").empty());

    // storeText: the page count of the read, but neither the modification time nor the OCR columns.
    age(id);
    library->storeText(id, "neu extrahiert", "pdf", 3, {{"extrahiert", 3}}, 7);
    // The recognition values must still be those of the finished OCR, and the time still the 1 set
    // just before. Features and indexed text, by contrast, are replaced and not added to.
    const auto stored = *library->document(id);
    EXPECT_EQ(stored.modifiedAt, 1);
    EXPECT_EQ(stored.ocrStatus, "done");
    EXPECT_EQ(stored.ocrConfidence, 0.87);
    EXPECT_EQ(stored.ocrUpdatedAt, doc.ocrUpdatedAt);
    EXPECT_EQ(stored.tokenCount, 7);
    EXPECT_EQ(stored.pageCount, 3);
    EXPECT_EQ(library->documentText(id), "neu extrahiert");
    EXPECT_EQ(storedFeatures(id), (std::map<QString, qint64>{{"extrahiert", 3}}));
    EXPECT_EQ(ftsMatch("extrahiert"), std::vector<qint64>{id});

    // replaceContent: new file values, the OCR columns as never recognised, a new modification time.
    db().run("UPDATE documents SET ocr_error = 'x' WHERE id = ?", {id});
    const double before = clock();
    // The arguments are size, hash, page count, text, text source, features and token count. With
    // no text source given, the column must become NULL and not keep the "pdf" of the step before.
    // The OCR error was set by hand because none of the earlier steps leaves one to clear.
    library->replaceContent(id, 777, QString(64, 'b'), 2, "ganz anders", std::nullopt, {{"anders", 1}}, 2);
    const auto replaced = *library->document(id);
    EXPECT_EQ(replaced.size, 777);
    EXPECT_EQ(replaced.contentHash, QString(64, 'b'));
    EXPECT_EQ(replaced.ocrStatus, "");
    EXPECT_EQ(replaced.ocrError, "");
    EXPECT_FALSE(replaced.ocrConfidence || replaced.ocrUpdatedAt);
    EXPECT_GE(replaced.modifiedAt, before);
    EXPECT_TRUE(isNull(id, "text_source"));
    EXPECT_EQ(storedFeatures(id), (std::map<QString, qint64>{{"anders", 1}}));
    EXPECT_EQ(ftsMatch("anders"), std::vector<qint64>{id});
}

TEST_F(LibraryDocumentsTest, OCRStatusBatchIsAllOrNothing) {
    const qint64 a = add(draft("A"));
    const qint64 b = add(draft("B"));
    // The trigger aborts the update as soon as it reaches the second document. The first one's
    // status must then still be empty, since a batch that stopped halfway would leave some
    // documents queued and others not.
    db().exec("CREATE TRIGGER no_b BEFORE UPDATE OF ocr_status ON documents WHEN new.id = " +
              QString::number(b) + " BEGIN SELECT RAISE(ABORT, 'no'); END;");
    EXPECT_THROW(library->setOCRStatusBatch({a, b}, "pending"), SQLiteError);
    EXPECT_EQ(text(a, "ocr_status"), "");
    EXPECT_NO_THROW(library->setOCRStatusBatch({}, "pending"));
}

TEST_F(LibraryDocumentsTest, ScansWaitingForOCR) {
    struct Case {
        const char* name;
        const char* ext;
        DocumentState state;
        int chars;
        const char* status;
        bool waits;
        bool unread = false;  // its text still to be read: not known to be a scan
    };
    // The limit on text lies between the cases with 99 and 100 characters: fewer than 100 count as
    // a scan. An empty status or "pending" waits, while "done", "empty" and "failed" are finished
    // even without any text. The extension is compared with its case, so "PDF" does not match, and
    // trashed documents are left out.
    const Case cases[] = {
        {"scan", "pdf", DocumentState::inbox, 10, "", true},
        {"unread", "pdf", DocumentState::inbox, 0, "", false, true},
        {"queued", "pdf", DocumentState::filed, 99, "pending", true},
        {"trash", "pdf", DocumentState::trash, 10, "", false},
        {"capitals", "PDF", DocumentState::inbox, 10, "", false},
        {"text", "pdf", DocumentState::inbox, 100, "", false},
        {"done", "pdf", DocumentState::inbox, 0, "done", false},
        {"empty", "pdf", DocumentState::inbox, 0, "empty", false},
        {"failed", "pdf", DocumentState::inbox, 0, "failed", false},
        {"image", "png", DocumentState::inbox, 0, "", false},
    };
    std::vector<qint64> waiting;
    double added = 2000;
    for (const Case& c : cases) {
        DocumentDraft d = draft(c.name);
        d.ext = c.ext;
        d.state = c.state;
        d.text = QString(c.chars, 'x');
        // Each document is one second newer than the one before, which makes the order of the list
        // definite. Putting every waiting id at the front gives the expected order: "queued"
        // before "scan".
        d.addedAt = added++;
        if (c.unread) d.textSource = Library::unreadTextSource();
        const qint64 id = add(d);
        db().run("UPDATE documents SET ocr_status = ? WHERE id = ?", {c.status, id});
        if (c.waits) waiting.insert(waiting.begin(), id);  // newest first
    }
    EXPECT_EQ(library->countDocumentsNeedingOCR(), qint64(waiting.size()));
    std::vector<qint64> listed;
    for (const auto& doc : library->documentsNeedingOCR(10)) listed.push_back(doc.id);
    EXPECT_EQ(listed, waiting);
    // The argument limits only the list; the count above is that of all waiting documents.
    EXPECT_EQ(library->documentsNeedingOCR(1).size(), 1u);
}

TEST_F(LibraryDocumentsTest, ExistenceTests) {
    DocumentDraft d = draft();
    d.contentHash = QString(64, 'c');
    d.source = "legacy";
    d.sourceID = "r-7";
    const qint64 id = add(d);
    // The two tests treat the trash differently: a content hash counts only while its document is
    // outside it, a source record counts wherever its document lies. The last check shows that an
    // id is looked up together with its source, so the same id under another source is unknown.
    EXPECT_TRUE(library->contentHashExists(QString(64, 'c')));
    EXPECT_TRUE(library->sourceExists("legacy", "r-7"));
    library->trash(id);
    EXPECT_FALSE(library->contentHashExists(QString(64, 'c')));  // a trashed copy is imported again
    EXPECT_TRUE(library->sourceExists("legacy", "r-7"));         // a trashed record is not taken over again
    EXPECT_FALSE(library->sourceExists("import", "r-7"));
}

TEST_F(LibraryDocumentsTest, FailedReadsGiveEmptyResultsAndKeepTheError) {
    const qint64 id = add(draft());
    // Closing the connection makes every later statement fail, which is a simple way to reach the
    // error path of each read.
    db().close();
    const std::pair<const char*, std::function<bool()>> reads[] = {
        {"document", [&] { return !library->document(id).has_value(); }},
        {"text", [&] { return library->documentText(id).isEmpty(); }},
        {"ocr list", [&] { return library->documentsNeedingOCR(5).empty(); }},
        {"ocr count", [&] { return library->countDocumentsNeedingOCR() == 0; }},
        {"features", [&] { return library->features(id).empty(); }},
    };
    for (const auto& [what, read] : reads) {
        // Cleared before each read, so that the text found afterwards comes from that read and not
        // from the one before.
        library->clearLastError();
        EXPECT_TRUE(read()) << what;
        EXPECT_EQ(library->lastError(), SQLiteError::closed().errorDescription()) << what;
    }
    // With an earlier error already recorded, the two existence tests answer false on the closed
    // database and leave that text in place. A caller therefore can't tell from lastError that
    // such a test failed.
    library->recordFailedRead("vorher");
    EXPECT_FALSE(library->contentHashExists("x"));
    EXPECT_FALSE(library->sourceExists("import", "x"));
    EXPECT_EQ(library->lastError(), "vorher");
    // Writes do not follow the rule for reads: the error reaches the caller as an exception, so a
    // change that was not stored can't pass unnoticed.
    EXPECT_THROW(library->rename(id, "x"), SQLiteError);
}
