#include "ui/detail/PDFPageCache.h"

#include <gtest/gtest.h>

namespace tessora {
namespace {

// 100 × 100 pixels of four bytes: 40,000 bytes a page.
PDFPageCache::Entry page() { return {QImage(100, 100, QImage::Format_ARGB32), 100, 1}; }

QSet<int> held(const PDFPageCache& cache, int upTo) {
    QSet<int> pages;
    for (int i = 0; i <= upTo; ++i)
        if (cache.find(i)) pages.insert(i);
    return pages;
}

TEST(PDFPageCacheTest, DropsThePagesUsedLongestAgoButNeverThoseStillNeeded) {
    PDFPageCache cache(3 * 40000);
    for (int i = 0; i < 3; ++i) cache.insert(i, page(), {i});
    EXPECT_EQ(held(cache, 9), (QSet<int>{0, 1, 2}));

    cache.touch(0);
    cache.insert(3, page(), {3});
    EXPECT_EQ(held(cache, 9), (QSet<int>{0, 2, 3})) << "1 was used longest ago";
    EXPECT_EQ(cache.bytes(), 3 * 40000);

    // Pages in view stay even beyond the budget; the others go.
    cache.insert(4, page(), {2, 3, 4, 5});
    cache.insert(5, page(), {2, 3, 4, 5});
    EXPECT_EQ(held(cache, 9), (QSet<int>{2, 3, 4, 5}));
    EXPECT_EQ(cache.bytes(), 4 * 40000);

    // Replacing a page counts its bytes once.
    cache.insert(5, {QImage(50, 100, QImage::Format_ARGB32), 50, 2}, {5});
    EXPECT_EQ(cache.find(5)->pixelWidth, 50);
    EXPECT_EQ(cache.bytes(), 20000 + 2 * 40000);
    EXPECT_EQ(held(cache, 9), (QSet<int>{3, 4, 5}));
}

}  // namespace
}  // namespace tessora
