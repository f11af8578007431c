/*
 * Guards the list with one mutex and hands out copies, so appends need not wait while a check
 * works through its snapshot.
 */
#include "import/ImportFollowUp.h"

namespace tessora {

void ImportFollowUp::append(Entry entry) {
    std::lock_guard guard(lock_);
    entries_.push_back(std::move(entry));
}

void ImportFollowUp::reset() {
    std::lock_guard guard(lock_);
    entries_.clear();
    // Raised under the same lock as the clearing, so a snapshot never pairs the old entries with
    // the new generation.
    ++generation_;
    sightings_.clear();
}

QSet<QString> ImportFollowUp::observedSourcePaths() const {
    std::lock_guard guard(lock_);
    QSet<QString> paths;
    for (const Entry& entry : entries_) paths.insert(entry.source);
    return paths;
}

std::pair<std::vector<ImportFollowUp::Entry>, qint64> ImportFollowUp::snapshot() const {
    std::lock_guard guard(lock_);
    return {entries_, generation_};
}

}  // namespace tessora
