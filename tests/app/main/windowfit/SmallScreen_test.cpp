// The library window on a screen smaller than its content's least size (800 × 600, TESSORA_TEST_SCREEN):
// the window and its least size give way to the screen's available area, with and without a library.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "app/main/MainWindowFixture.h"
#include "model/support/Waiting.h"
#include "ui/window/ContentView.h"

namespace tessora::test {
namespace {

using SmallScreen = MainWindowFixture;

TEST_F(SmallScreen, TheLibraryWindowAndItsLeastSizeFitTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(800, 600));
    for (const bool library : {false, true}) {
        SCOPED_TRACE(library ? "a library" : "no library");
        window = std::make_unique<MainWindow>(*model, updater);
        window->showCentred();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(200);
        settleBackgroundWork();
        if (library) model->setSelectedDocumentIDs({model->documents().front().id});
        QTest::qWait(100);
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << window->frameGeometry().width() << "×" << window->frameGeometry().height();
        for (const QSize least : {window->minimumSize(), window->minimumSizeHint()}) {
            EXPECT_LE(least.width(), area.width());
            EXPECT_LE(least.height(), area.height());
        }
        if (!library) {
            // A library opened in the shown window brings the library window's own least sizes.
            openLibrary();
            addDocument({.name = "Brief"});
            model->reloadAll();
            model->setShowInspector(true);
            QTest::qWait(300);
            settleBackgroundWork();
            EXPECT_TRUE(area.contains(window->frameGeometry()))
                << window->frameGeometry().width() << "×" << window->frameGeometry().height();
            EXPECT_LE(window->minimumSizeHint().height(), area.height());
        }
        // Shrunk to its least size, it still shows the whole window.
        window->resize(window->minimumSizeHint().expandedTo(window->minimumSize()));
        QTest::qWait(100);
        EXPECT_TRUE(area.contains(window->frameGeometry()));
        window.reset();
    }
}

}  // namespace
}  // namespace tessora::test
