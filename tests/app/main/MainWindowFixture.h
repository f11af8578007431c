#pragma once

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <memory>

#include "app/UpdaterModel.h"
#include "app/main/Entry.h"
#include "model/support/ModelFixture.h"
#include "ui/window/Symbols.h"

namespace tessora::test {

// The model fixture with what the tests of the application's windows share: the icon theme, an update
// model without an update check (as the application is built by default) and the main window. At the
// end the windows the main window opened close first, since they borrow the model.
struct MainWindowFixture : ModelFixture {
    TempDir updateDir;
    UpdaterModel updater{[](const QString&) { return QVariant(); },
                         std::make_unique<QSettings>(updateDir.file("u.ini"), QSettings::IniFormat)};
    std::unique_ptr<MainWindow> window;

    static void SetUpTestSuite() { Symbols::installIconTheme(); }

    MainWindow& make(UpdaterModel& with = UpdaterModel::shared()) {
        window = std::make_unique<MainWindow>(*model, with);
        return *window;
    }
    // Shows the main window (made with the shared update model unless made already) and activates it.
    MainWindow& show() {
        if (!window) make();
        window->showCentred();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    ~MainWindowFixture() override {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != window.get() && !widget->parentWidget()) widget->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
    }
};

// The open top-level widget of the type, else null.
template <typename Window>
Window* shownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) return window;
    return nullptr;
}

}  // namespace tessora::test
