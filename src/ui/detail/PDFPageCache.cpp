/*
 * Keeps two structures in step: a hash from page to image, and a list of page numbers in order of
 * use. Each slot holds its page's list iterator, so a touch moves the node without a search, and
 * the iterator stays valid.
 */
#include "ui/detail/PDFPageCache.h"

namespace tessora {

const PDFPageCache::Entry* PDFPageCache::find(int page) const {
    const auto found = entries_.constFind(page);
    return found == entries_.constEnd() ? nullptr : &found->entry;
}

void PDFPageCache::touch(int page) {
    const auto found = entries_.find(page);
    if (found == entries_.end()) return;
    uses_.splice(uses_.begin(), uses_, found->use);
}

void PDFPageCache::insert(int page, Entry entry, const QSet<int>& keep) {
    if (const auto found = entries_.find(page); found != entries_.end()) {
        bytes_ -= found->entry.image.sizeInBytes();
        uses_.erase(found->use);
        entries_.erase(found);
    }
    bytes_ += entry.image.sizeInBytes();
    uses_.push_front(page);
    entries_.insert(page, Slot{std::move(entry), uses_.begin()});

    // Walks from the oldest use towards the newest. The page just inserted comes last, yet it is
    // dropped too if it alone exceeds the budget and is not in `keep`.
    for (auto use = std::prev(uses_.end()); bytes_ > budget_;) {
        const bool first = use == uses_.begin();
        const auto previous = first ? use : std::prev(use);
        if (!keep.contains(*use)) {
            bytes_ -= entries_.value(*use).entry.image.sizeInBytes();
            entries_.remove(*use);
            uses_.erase(use);
        }
        if (first) break;
        use = previous;
    }
}

void PDFPageCache::clear() {
    entries_.clear();
    uses_.clear();
    bytes_ = 0;
}

}  // namespace tessora
