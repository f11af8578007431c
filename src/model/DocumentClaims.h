#pragma once

#include <QHash>
#include <QSet>
#include <QtGlobal>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tessora {

// The documents that the OCR queue is recognising, the follow-up check is replacing and the text index
// rebuild is extracting right now. No two of them work on one document at once, since each rewrites its
// stored text (OCR and the check also its stored file), and the one that read the document first would
// otherwise store what it found over the newer text: the check and the rebuild get no claim on a
// document that OCR or the other of them holds, and the OCR of a document one of them has claimed waits
// until the claim is given up. The model owns one; its OCR worker, its follow-up check and its text
// index rebuild share it.
//
// Every write of a document's stored file also holds the file for its last step (Writing): the OCR and
// the follow-up check while they put their new file in place, the user's highlights and notes while they
// read and write the file. Those of the user are counted, so that a writer whose new file was made from
// the file as it was before can tell that it would drop them. Every member may be called on any thread.
class DocumentClaims {
public:
    // For the follow-up check, just before it replaces a stored file: claims the document until
    // endReplacements(); false, claiming nothing, while the document is under OCR or being extracted.
    bool claimForReplacement(qint64 documentID);
    // For the follow-up check at the end of its pass: gives up every claim of the pass. Passes never
    // overlap.
    void endReplacements();

    // For the text index rebuild, the re-extraction of one document and the reading of the texts not
    // read before, around extracting and storing a document's text: claims the document until
    // endExtraction(); false, claiming nothing, while it is under OCR or being replaced (both store the
    // newer text themselves). Extractions of one document may overlap, as they read the same file: each
    // holds its own claim, and the document stays claimed until the last of them has ended.
    bool claimForExtraction(qint64 documentID);
    // Gives up one claimForExtraction() that succeeded.
    void endExtraction(qint64 documentID);

    // Marks one document as under OCR for the life of the object, after waiting (blocking the calling
    // pool thread) while the follow-up check or the text index rebuild has claimed it.
    class Recognising {
    public:
        Recognising(DocumentClaims& claims, qint64 documentID);
        ~Recognising();
        Recognising(const Recognising&) = delete;
        Recognising& operator=(const Recognising&) = delete;

    private:
        DocumentClaims& claims_;
        qint64 documentID_;
    };

    // Holds one document's stored file for the life of the object, after waiting (blocking the calling
    // thread) while another writer holds it; no one holds it longer than a write of the file takes.
    class Writing {
    public:
        Writing(DocumentClaims& claims, qint64 documentID);
        ~Writing();
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;

        // Counts a write of the user's (a highlight, a note) made while the file is held.
        void countUserWrite();

    private:
        DocumentClaims& claims_;
        qint64 documentID_;
    };

    // The writes of the user's into the document's stored file since forgetUserWrites().
    qint64 userWrites(qint64 documentID);
    // For a writer whose new file was made from the stored file as it was at `userWritesBefore` writes of
    // the user's (the OCR: as it began; the follow-up check: as imported, none): runs `replace` holding
    // the file (Writing), or leaves it out once the user has written into the file since, as the new
    // file lacks that write. A StoredFileGuard.
    void replaceUnlessWritten(qint64 documentID, qint64 userWritesBefore,
                              const std::function<void()>& replace);
    // At the activation of a library, whose ids name other documents.
    void forgetUserWrites();

private:
    std::mutex lock_;
    std::condition_variable released_;
    QSet<qint64> replacing_;
    // The extractions under way of each document, one for each claim.
    QHash<qint64, int> extracting_;
    QSet<qint64> recognising_;
    QSet<qint64> writing_;
    QHash<qint64, qint64> userWrites_;
};

}  // namespace tessora
