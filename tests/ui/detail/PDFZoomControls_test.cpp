#include "ui/detail/PDFZoomControls.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"
#include "ui/detail/PDFViewer.h"

namespace tessora {
namespace {

class PDFZoomControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewer.resize(400, 600);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        // Pages twice as tall as wide: the whole of one fits the view's height.
        std::vector<test::TextPage> pages(5);
        for (size_t page = 0; page < pages.size(); ++page) {
            pages[page].mediaBox = QRectF(0, 0, 200, 400);
            pages[page].lines = {QString("Seite %1").arg(page + 1)};
        }
        QSignalSpy loaded(&viewer, &PDFViewer::loadFinished);
        viewer.showFile(dir.write("doc.pdf", test::textPagesPDF(pages)));
        ASSERT_TRUE(loaded.wait(10000));
        controls.setViewer(&viewer);
    }

    // Chooses the entry of the zoom box.
    void choose(const QString& entry) {
        QComboBox& box = *controls.zoomBox();
        const int index = box.findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        emit box.activated(index);
    }

    // The page is drawn at the size it is shown, not stretched from another size.
    bool drawnSharply(int page) {
        return QTest::qWaitFor(
            [&] {
                return viewer.drawnPixelWidth(page) ==
                       std::lround(viewer.pageRectInView(page).width() * viewer.devicePixelRatioF());
            },
            10000);
    }

    test::TempDir dir;
    PDFViewer viewer;
    PDFZoomControls controls;
};

TEST_F(PDFZoomControlsTest, TheButtonsAndTheBoxZoomTheViewerAndShowItsZoom) {
    QStringList entries;
    for (int index = 0; index < controls.zoomBox()->count(); ++index)
        entries << controls.zoomBox()->itemText(index);
    EXPECT_EQ(entries, (QStringList{"Seitenbreite", "Ganze Seite", "", "12 %", "25 %", "33 %", "50 %", "67 %",
                                    "75 %", "100 %", "125 %", "150 %", "200 %", "250 %", "300 %", "400 %"}));
    EXPECT_EQ(controls.zoomOutButton()->toolTip(), "Verkleinern (Strg+-)");
    EXPECT_EQ(controls.zoomInButton()->toolTip(), "Vergrößern (Strg++)");

    // The view fits the width at first, at a zoom the box shows as it is.
    EXPECT_EQ(viewer.fit(), PDFViewer::Fit::width);
    const double fitted = viewer.zoom();
    EXPECT_NEAR(viewer.pageRectInView(0).width(), viewer.viewport()->width() - 24, 1);
    EXPECT_EQ(controls.shownZoom(), PDFZoomControls::zoomText(fitted));
    ASSERT_GT(fitted, 1.25);
    ASSERT_LT(fitted, 1.5);

    QSignalSpy zoomed(&viewer, &PDFViewer::zoomChanged);
    controls.zoomInButton()->click();
    EXPECT_EQ(viewer.fit(), PDFViewer::Fit::none);
    EXPECT_DOUBLE_EQ(viewer.zoom(), 1.5);
    EXPECT_EQ(controls.shownZoom(), "150 %");
    EXPECT_EQ(zoomed.size(), 1);
    EXPECT_TRUE(drawnSharply(0));
    controls.zoomOutButton()->click();
    controls.zoomOutButton()->click();
    EXPECT_EQ(controls.shownZoom(), "100 %");
    EXPECT_NEAR(viewer.pageRectInView(0).width(), 200 * viewer.logicalDpiX() / 72.0, 1);
    EXPECT_TRUE(drawnSharply(0));

    // The whole page in view, at the page in view.
    ASSERT_TRUE(viewer.goToPage(3));
    choose("Ganze Seite");
    EXPECT_EQ(viewer.fit(), PDFViewer::Fit::page);
    const QRectF page = viewer.pageRectInView(3);
    EXPECT_NEAR(page.height(), viewer.viewport()->height() - 24, 1);
    EXPECT_NEAR(page.width(), page.height() / 2, 1);
    EXPECT_GE(page.top(), 0);
    EXPECT_LE(page.bottom(), viewer.viewport()->height());
    EXPECT_EQ(viewer.currentPage(), 3);
    EXPECT_EQ(controls.shownZoom(), PDFZoomControls::zoomText(viewer.zoom()));
    EXPECT_TRUE(drawnSharply(3));

    // At the highest level there is no step further up.
    choose("400 %");
    EXPECT_DOUBLE_EQ(viewer.zoom(), 4);
    EXPECT_FALSE(controls.zoomInButton()->isEnabled());
    EXPECT_FALSE(viewer.zoomInAction()->isEnabled());
    controls.zoomOutButton()->click();
    EXPECT_EQ(controls.shownZoom(), "300 %");
    EXPECT_TRUE(controls.zoomInButton()->isEnabled());

    choose("Seitenbreite");
    EXPECT_EQ(viewer.fit(), PDFViewer::Fit::width);
    EXPECT_EQ(controls.shownZoom(), PDFZoomControls::zoomText(fitted));

    // A zoom holds for the next file, which is drawn at it.
    choose("50 %");
    QSignalSpy loaded(&viewer, &PDFViewer::loadFinished);
    viewer.showFile(dir.write("next.pdf", test::textPDF({"Nächste"})));
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(controls.shownZoom(), "50 %");
    EXPECT_NEAR(viewer.pageRectInView(0).width(), 100 * viewer.logicalDpiX() / 72.0, 1);
    EXPECT_TRUE(drawnSharply(0));

    // A fit without pages comes to no zoom.
    choose("Ganze Seite");
    viewer.showFile(dir.write("kein.pdf", "kein PDF"));
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(controls.shownZoom(), "Ganze Seite");

    controls.setViewer(nullptr);
    EXPECT_FALSE(controls.isEnabled());
    EXPECT_TRUE(controls.shownZoom().isEmpty());
}

}  // namespace
}  // namespace tessora
