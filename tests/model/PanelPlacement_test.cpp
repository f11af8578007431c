/*
 * Checks by table where a panel of a given size lands. It is centred on the anchor, or on the
 * visible area without one, its origin is rounded to whole pixels, and it is then kept inside the
 * area. A side longer than the area is cut to fit.
 */
#include "model/PanelPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets GoogleTest print a readable rectangle on failure. It is found through the namespace of
// QRectF, so it must stay global.
static void PrintTo(const QRectF& r, std::ostream* os) {
    *os << '(' << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ')';
}

namespace tessora {
namespace {

TEST(PanelPlacementTest, CentresOnTheAnchorInsideTheVisibleArea) {
    struct Case {
        const char* name;
        QSizeF size;
        std::optional<QRectF> anchor;
        QRectF visible;
        QRectF expected;
    };
    // A screen with a panel of 25 pixels along its top.
    const QRectF screen(0, 25, 1920, 1055);
    // Right edge: the anchor's centre 1860 less half of 600 gives 1560, pulled back to 1920 - 600
    // = 1320. No anchor: 25 + (1055 - 400) / 2 = 352.5, rounded to 353.
    const Case cases[] = {
        {"anchor well inside", {600, 400}, QRectF(400, 300, 800, 500), screen, {500, 350, 600, 400}},
        {"anchor at the left edge", {600, 400}, QRectF(0, 300, 200, 200), screen, {0, 200, 600, 400}},
        {"anchor at the right edge", {600, 400}, QRectF(1800, 300, 120, 200), screen, {1320, 200, 600, 400}},
        {"anchor at the top edge", {600, 400}, QRectF(800, 25, 200, 100), screen, {600, 25, 600, 400}},
        {"anchor at the bottom edge", {600, 400}, QRectF(800, 1000, 200, 80), screen, {600, 680, 600, 400}},
        {"anchor on another screen", {600, 400}, QRectF(2500, 300, 400, 300), screen, {1320, 250, 600, 400}},
        {"larger than the area", {2500, 1200}, QRectF(400, 300, 800, 500), screen, {0, 25, 1920, 1055}},
        {"wider only", {2500, 400}, QRectF(400, 300, 800, 500), screen, {0, 350, 1920, 400}},
        {"no anchor", {600, 400}, std::nullopt, screen, {660, 353, 600, 400}},
        {"half rounded up, away from zero",
         {2, 2},
         QRectF(101, 101, 1, 1),
         {0, 0, 400, 300},
         {101, 101, 2, 2}},
        {"negative half rounded down", {2, 2}, QRectF(-2, -2, 1, 1), {-200, -200, 400, 400}, {-3, -3, 2, 2}},
        {"the size is not rounded",
         {300.5, 200.25},
         std::nullopt,
         {0, 0, 1000, 800},
         {350, 300, 300.5, 200.25}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelPlacement::frame(c.size, c.anchor, c.visible), c.expected) << c.name;
}

}  // namespace
}  // namespace tessora
