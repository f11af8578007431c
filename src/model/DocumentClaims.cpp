// The one rule between the OCR queue and the other runs that rewrite a document: never both on one
// document; and between all writers of a stored file: one at a time.
#include "model/DocumentClaims.h"

namespace tessora {

// The test and the insert share one hold of the lock, so no OCR or extraction can start in
// between.
bool DocumentClaims::claimForReplacement(qint64 documentID) {
    std::lock_guard guard(lock_);
    if (recognising_.contains(documentID) || extracting_.contains(documentID)) return false;
    replacing_.insert(documentID);
    return true;
}

void DocumentClaims::endReplacements() {
    {
        std::lock_guard guard(lock_);
        replacing_.clear();
    }
    // Wakes all waiters, as they wait for different documents and conditions on this one variable;
    // each tests its own again.
    released_.notify_all();
}

bool DocumentClaims::claimForExtraction(qint64 documentID) {
    std::lock_guard guard(lock_);
    if (recognising_.contains(documentID) || replacing_.contains(documentID)) return false;
    ++extracting_[documentID];
    return true;
}

void DocumentClaims::endExtraction(qint64 documentID) {
    {
        std::lock_guard guard(lock_);
        const auto held = extracting_.find(documentID);
        if (held == extracting_.end()) return;
        // With two claims the first end leaves 1 and wakes nobody. The last erases the entry,
        // since the other members test for the key and not the count.
        if (--*held > 0) return;
        extracting_.erase(held);
    }
    released_.notify_all();
}

DocumentClaims::Recognising::Recognising(DocumentClaims& claims, qint64 documentID)
    : claims_(claims), documentID_(documentID) {
    std::unique_lock guard(claims_.lock_);
    claims_.released_.wait(guard, [&] {
        return !claims_.replacing_.contains(documentID_) && !claims_.extracting_.contains(documentID_);
    });
    claims_.recognising_.insert(documentID_);
}

DocumentClaims::Recognising::~Recognising() {
    std::lock_guard guard(claims_.lock_);
    // Needs no notification: no wait tests recognising_, and the claims that do return false at
    // once.
    claims_.recognising_.remove(documentID_);
}

DocumentClaims::Writing::Writing(DocumentClaims& claims, qint64 documentID)
    : claims_(claims), documentID_(documentID) {
    std::unique_lock guard(claims_.lock_);
    // Not reentrant: a thread that already holds this document's Writing would wait here for
    // itself forever.
    claims_.released_.wait(guard, [&] { return !claims_.writing_.contains(documentID_); });
    claims_.writing_.insert(documentID_);
}

DocumentClaims::Writing::~Writing() {
    {
        std::lock_guard guard(claims_.lock_);
        claims_.writing_.remove(documentID_);
    }
    claims_.released_.notify_all();
}

void DocumentClaims::Writing::countUserWrite() {
    std::lock_guard guard(claims_.lock_);
    ++claims_.userWrites_[documentID_];
}

qint64 DocumentClaims::userWrites(qint64 documentID) {
    std::lock_guard guard(lock_);
    // A document without an entry counts as 0 and gets none by being asked for.
    return userWrites_.value(documentID);
}

void DocumentClaims::replaceUnlessWritten(qint64 documentID, qint64 userWritesBefore,
                                          const std::function<void()>& replace) {
    // Held before the counts are compared, so that no user write counted under Writing falls
    // between comparison and replacement. With 2 before and 3 now, `replace` is not called.
    const Writing writing(*this, documentID);
    if (userWrites(documentID) == userWritesBefore) replace();
}

void DocumentClaims::forgetUserWrites() {
    std::lock_guard guard(lock_);
    userWrites_.clear();
}

}  // namespace tessora
