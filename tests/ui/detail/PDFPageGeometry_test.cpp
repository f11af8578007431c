#include "ui/detail/PDFPageGeometry.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include "platform/PDFText.h"
#include "support/PDFFixtures.h"
#include "support/TempDir.h"
#include "text/PDFDocumentReader.h"

namespace tessora {
namespace {

struct Layout {
    const char* name;
    QRectF mediaBox;
    std::optional<QRectF> cropBox;
    QRectF shown;  // the part of the page that is shown
};

// A word poppler finds on the page as shown, carried into the page's own space by the crop box the PDF
// reader reads, lies where it was drawn: whatever the page's turn and wherever its boxes lie.
TEST(PDFPageGeometryTest, WordsAsShownMapBackToWhereTheyWereDrawn) {
    test::TempDir dir;
    PDFDocumentReader reader;
    const auto cropBoxes = [&](const QString& path) {
        std::vector<QRectF> boxes;
        EXPECT_EQ(reader.cropBoxes(path, boxes), PDFDocumentReader::Answer::done);
        return boxes;
    };
    const std::vector<Layout> layouts{
        {"boxes at the origin", QRectF(0, 0, 300, 200), std::nullopt, QRectF(0, 0, 300, 200)},
        {"offset media box", QRectF(100, -50, 300, 200), std::nullopt, QRectF(100, -50, 300, 200)},
        {"crop box inside", QRectF(100, 50, 300, 200), QRectF(150, 80, 200, 150), QRectF(150, 80, 200, 150)},
        // Taller than the media box: its height; then cut to the media box's width.
        {"crop box reaching past the media box", QRectF(0, 0, 300, 200), QRectF(-40, 20, 200, 400),
         QRectF(0, 0, 160, 200)},
    };
    for (const Layout& layout : layouts) {
        for (int rotate : {0, 90, 180, 270}) {
            SCOPED_TRACE(testing::Message() << layout.name << ", turned " << rotate);
            test::TextPage page;
            page.mediaBox = layout.mediaBox;
            page.cropBox = layout.cropBox;
            page.rotate = rotate;
            const QRectF& visible = layout.shown;
            page.start = visible.topLeft() + QPointF(30, 60);
            page.lines = {"Marke"};
            const QString path = dir.write("page.pdf", test::textPagesPDF({page}));

            const std::vector<QRectF> boxes = cropBoxes(path);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], visible);
            const auto document = PDFText::open(path);
            const auto shownPage = document->page(0);
            const PDFPageGeometry geometry{boxes[0], rotate};
            EXPECT_NEAR(geometry.shownSize().width(), shownPage->pageSizeF().width(), 0.01);
            EXPECT_NEAR(geometry.shownSize().height(), shownPage->pageSizeF().height(), 0.01);

            const auto words = shownPage->textList();
            ASSERT_EQ(words.size(), 1u);
            const QRectF own = geometry.toPageSpace(words[0]->boundingBox());
            EXPECT_NEAR(own.left(), page.start.x(), 1.0);
            EXPECT_LT(own.top(), page.start.y());
            EXPECT_GT(own.bottom(), page.start.y());
            EXPECT_NEAR(own.width(), 29, 3) << "Helvetica 10 pt, five letters";
        }
    }
    EXPECT_TRUE(cropBoxes(dir.write("no.pdf", "kein PDF")).empty());
}

}  // namespace
}  // namespace tessora
