#pragma once

#include <QApplication>
#include <QSettings>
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
    ~MainWindowFixture() override {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != window.get() && !widget->parentWidget()) widget->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
    }
};

}  // namespace tessora::test
