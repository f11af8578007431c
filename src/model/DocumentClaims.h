#pragma once

#include <QSet>
#include <QtGlobal>
#include <condition_variable>
#include <mutex>

namespace tessora {

// The documents that the OCR queue is recognising, the follow-up check is replacing and the text index
// rebuild is extracting right now. No two of them work on one document at once, since each rewrites its
// stored text (OCR and the check also its stored file), and the one that read the document first would
// otherwise store what it found over the newer text: the check and the rebuild get no claim on a
// document that OCR or the other of them holds, and the OCR of a document one of them has claimed waits
// until the claim is given up. The model owns one; its OCR worker, its follow-up check and its text
// index rebuild share it. Every member may be called on any thread.
class DocumentClaims {
public:
    // For the follow-up check, just before it replaces a stored file: claims the document until
    // endReplacements(); false, claiming nothing, while the document is under OCR or being extracted.
    bool claimForReplacement(qint64 documentID);
    // For the follow-up check at the end of its pass: gives up every claim of the pass. Passes never
    // overlap.
    void endReplacements();

    // For the text index rebuild and the re-extraction of one document, around extracting and storing a
    // document's text: claims the document
    // until endExtraction(); false, claiming nothing, while it is under OCR or being replaced (both store
    // the newer text themselves).
    bool claimForExtraction(qint64 documentID);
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

private:
    // Adds the document to `claimed` unless it is under OCR or in `other`; whether it did.
    bool claimUnlessHeld(QSet<qint64>& claimed, const QSet<qint64>& other, qint64 documentID);

    std::mutex lock_;
    std::condition_variable released_;
    QSet<qint64> replacing_;
    QSet<qint64> extracting_;
    QSet<qint64> recognising_;
};

}  // namespace tessora
