// Real clicks and turns of the wheel on an X display under a window manager. The test program runs on the
// X server that xvfb-run gives it, starts openbox there, and moves and clicks the pointer with xdotool, as
// a user's mouse does: the input reaches whatever widget lies under the pointer, and the wheel gives the
// keyboard as the application's focus policies say.
#include "app/main/realinput/RealInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QListView>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "app/main/WindowWalk.h"
#include "support/Printers.h"
#include "ui/window/DocumentListView.h"

namespace tessora::test {
namespace {

// Counts the releases of a mouse button and the turns of the wheel that reach the application's windows.
class InputCount : public QObject {
public:
    InputCount() { qApp->installEventFilter(this); }
    ~InputCount() override { qApp->removeEventFilter(this); }
    int releases = 0;
    int wheels = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window sees each input event once, before the widget it goes to.
        if (watched->isWindowType()) {
            if (event->type() == QEvent::MouseButtonRelease) ++releases;
            if (event->type() == QEvent::Wheel) ++wheels;
        }
        return false;
    }
};

struct RealInputTest : WindowWalk {
    static inline RealInput::WindowManager* manager = nullptr;
    InputCount input;

    // openbox frames each window the tests show.
    static void SetUpTestSuite() {
        WindowWalk::SetUpTestSuite();
        manager = new RealInput::WindowManager;
    }
    static void TearDownTestSuite() {
        delete manager;
        manager = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(manager->running()) << "openbox";
    }

    // The window shown, framed by the window manager and active.
    static bool managed(QWidget& shown) {
        return waitUntil([&] { return shown.frameGeometry().top() < shown.geometry().top(); }) &&
               becomesActive(shown);
    }

    // Moves the pointer onto the point of the widget and presses the button there: 1 clicks, 4 and 5 turn
    // the wheel up and down a notch. True once the application had it.
    bool press(QWidget& widget, const QPoint& at, int button) {
        const QPoint global = widget.mapToGlobal(at);
        int& seen = button == 1 ? input.releases : input.wheels;
        const int before = seen;
        if (!RealInput::xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()),
                                 "click", QString::number(button)}))
            return false;
        return waitUntil([&] { return seen > before; });
    }

    static void scrollIntoView(QWidget& widget) {
        for (QWidget* up = widget.parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(&widget);
        QApplication::processEvents();
    }
};

// A click on the top or bottom two rows of pixels of the inspector's date field, where Qt takes the frame
// for the field's step button, and the wheel over it while the keyboard is in the list, leave the date as
// it is, and the stored date stays when the user goes to the next document.
TEST_F(RealInputTest, TheDateFieldsFrameAndTheWheelOverItLeaveTheStoredDate) {
    const double day = QDateTime(QDate(2026, 12, 17), QTime(12, 0)).toSecsSinceEpoch();
    openLibraryWindow(day);
    ASSERT_TRUE(managed(*window));
    auto* date = inspectorView()->widget()->findChild<QDateEdit*>("docDate");
    ASSERT_TRUE(date);
    ASSERT_TRUE(waitUntil([&] { return date->isVisible() && date->text() == "17.12.2026"; }))
        << date->isVisible() << " " << date->text().toStdString();
    scrollIntoView(*date);

    const int w = date->width(), h = date->height();
    for (const QPoint& at :
         {QPoint(w / 2, 0), QPoint(w / 3, 1), QPoint(w / 2, h - 1), QPoint(w / 3, h - 2)}) {
        ASSERT_TRUE(press(*date, at, 1)) << at.x() << "," << at.y();
        EXPECT_EQ(date->text(), "17.12.2026") << at.x() << "," << at.y();
    }
    QWidget* list = window->content()->libraryWindow()->documentList()->listView();
    list->setFocus();
    for (const int wheel : {4, 5, 4}) {
        ASSERT_TRUE(press(*date, QPoint(w / 4, h / 2), wheel));
        EXPECT_EQ(date->text(), "17.12.2026") << "wheel " << wheel;
    }
    EXPECT_FALSE(date->hasFocus());

    model->setSelectedDocumentIDs({filed});
    settleBackgroundWork();
    EXPECT_EQ(library->document(letter)->docDate, std::optional(day));
    model->setSelectedDocumentIDs({letter});
    EXPECT_TRUE(waitUntil([&] { return date->isVisible() && date->text() == "17.12.2026"; }));
}

// The wheel over a slider or a list box of the settings, turned to scroll the page past it while the keyboard
// is elsewhere, changes no setting.
TEST_F(RealInputTest, TheWheelOverTheSettingsControlsChangesNoSetting) {
    openLibraryWindow();
    item("Bearbeiten", "Einstellungen …")->trigger();
    SettingsView* settings = shownWindow<SettingsView>();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(managed(*settings));
    AppSettings& stored = *model->settings();
    const double threshold = stored.autoFileThreshold();
    const QString languages = stored.ocrLanguageSetting();
    const struct {
        SettingsTab tab;
        const char* control;
    } controls[] = {{SettingsTab::general, "autoFileThreshold"}, {SettingsTab::ocr, "ocrLanguages"}};
    for (const auto& control : controls) {
        SCOPED_TRACE(control.control);
        settings->tabs()->setCurrentWidget(settings->page(control.tab));
        auto* shown = settings->page(control.tab)->findChild<QWidget*>(control.control);
        ASSERT_TRUE(shown);
        scrollIntoView(*shown);
        settings->tabs()->setFocus();
        for (const int wheel : {4, 5, 5, 4}) {
            ASSERT_TRUE(press(*shown, shown->rect().center(), wheel));
            EXPECT_EQ(stored.autoFileThreshold(), threshold) << "wheel " << wheel;
            EXPECT_EQ(stored.ocrLanguageSetting(), languages) << "wheel " << wheel;
        }
        EXPECT_FALSE(shown->hasFocus());
    }
}

}  // namespace
}  // namespace tessora::test
