// The one rule between the OCR queue and the follow-up check: never both on one document.
#include "model/DocumentClaims.h"

namespace tessora {

bool DocumentClaims::claimForReplacement(qint64 documentID) {
    std::lock_guard guard(lock_);
    if (recognising_.contains(documentID)) return false;
    replacing_.insert(documentID);
    return true;
}

void DocumentClaims::endReplacements() {
    {
        std::lock_guard guard(lock_);
        replacing_.clear();
    }
    released_.notify_all();
}

DocumentClaims::Recognising::Recognising(DocumentClaims& claims, qint64 documentID)
    : claims_(claims), documentID_(documentID) {
    std::unique_lock guard(claims_.lock_);
    claims_.released_.wait(guard, [&] { return !claims_.replacing_.contains(documentID_); });
    claims_.recognising_.insert(documentID_);
}

DocumentClaims::Recognising::~Recognising() {
    std::lock_guard guard(claims_.lock_);
    claims_.recognising_.remove(documentID_);
}

}  // namespace tessora
