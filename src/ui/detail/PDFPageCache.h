#pragma once

#include <QHash>
#include <QImage>
#include <QSet>
#include <list>

namespace tessora {

// The rendered pages of one viewer, bounded by the bytes of their pixels: once a new page takes the
// total over the budget, the pages used longest ago go first, except those the caller still needs
// (the pages in view), which stay even when they alone exceed the budget. GUI thread only.
class PDFPageCache {
public:
    struct Entry {
        QImage image;
        // The width the page was asked for, in device pixels.
        int pixelWidth = 0;
        // The generation of the document it was drawn from.
        int generation = 0;
    };

    explicit PDFPageCache(qint64 budgetBytes) : budget_(budgetBytes) {}

    // The page's entry, or null; does not count as a use.
    const Entry* find(int page) const;
    // Counts as a use of the page.
    void touch(int page);
    // Stores (or replaces) a page, counting as its use, then drops what exceeds the budget except `keep`.
    void insert(int page, Entry entry, const QSet<int>& keep);
    void clear();

    qint64 bytes() const { return bytes_; }
    qsizetype size() const { return entries_.size(); }

private:
    struct Slot {
        Entry entry;
        std::list<int>::iterator use;
    };

    qint64 budget_;
    qint64 bytes_ = 0;
    // Most recently used first.
    std::list<int> uses_;
    QHash<int, Slot> entries_;
};

}  // namespace tessora
