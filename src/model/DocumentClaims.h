#pragma once

#include <QSet>
#include <QtGlobal>
#include <condition_variable>
#include <mutex>

namespace tessora {

// The documents that the OCR queue is recognising and the follow-up check is replacing right now. The
// two never work on one document at once, since both rewrite its stored file and its text: the check
// gets no claim on a document under OCR, and the OCR of a document the running check has claimed waits
// until the check gives its claims up. The model owns one; its OCR worker and its follow-up check share
// it. Every member may be called on any thread.
class DocumentClaims {
public:
    // For the follow-up check, just before it replaces a stored file: claims the document until
    // endReplacements(); false, claiming nothing, while the document is under OCR.
    bool claimForReplacement(qint64 documentID);
    // For the follow-up check at the end of its pass: gives up every claim of the pass. Passes never
    // overlap.
    void endReplacements();

    // Marks one document as under OCR for the life of the object, after waiting (blocking the calling
    // pool thread) while the follow-up check has claimed it.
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
    std::mutex lock_;
    std::condition_variable released_;
    QSet<qint64> replacing_;
    QSet<qint64> recognising_;
};

}  // namespace tessora
