/*
 * Keeps one entry per path under a single lock: the signature with the time it was first seen, and
 * the start of the deferral, which a changed signature does not reset.
 */
#include "import/ImportSightings.h"

namespace tessora {

double ImportSightings::unchangedSince(const QString& path, const ImportFileSignature& signature,
                                       double now) {
    std::lock_guard guard(lock_);
    Seen& seen = seen_[path];
    if (seen.signature != signature) {
        seen.signature = signature;
        seen.unchangedSince = now;
    }
    return seen.unchangedSince;
}

bool ImportSightings::leaveForLater(const QString& path, double now) {
    std::lock_guard guard(lock_);
    Seen& seen = seen_[path];
    if (!seen.leftSince) seen.leftSince = now;
    // With the limit of 600, a file first left at 1000 gives false at 1599 and true at 1600.
    if (now - *seen.leftSince < deferralLimit) return false;
    seen_.remove(path);
    return true;
}

void ImportSightings::forget(const QString& path) {
    std::lock_guard guard(lock_);
    seen_.remove(path);
}

void ImportSightings::clear() {
    std::lock_guard guard(lock_);
    seen_.clear();
}

}  // namespace tessora
