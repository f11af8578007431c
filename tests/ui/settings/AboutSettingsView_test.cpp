/*
 * Checks the about page of the settings: its texts and their order, its centred layout, and what
 * its buttons trigger. The view receives a function that tells the open library's folder and a set
 * of actions; the fixture supplies lambdas that write to its own counters and list, so a test
 * clicks a button and then reads those members. Order and layout are judged by widget geometry,
 * which is why a view is shown and its events are processed before anything is measured.
 */
#include "ui/settings/AboutSettingsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include "storage/AppInfo.h"
#include "support/Printers.h"
#include "ui/window/AppIconView.h"

using namespace tessora;

namespace {

struct AboutSettingsViewTest : ::testing::Test {
    std::optional<QString> openFolder;  // the open library's root folder
    int helpOpened = 0;
    int licensesOpened = 0;
    QStringList revealed;

    // The lambdas capture the fixture, so the view must not outlive it; the tests hold it in a
    // local variable. openFolder is read when the view asks for it, not when the view is built.
    std::unique_ptr<AboutSettingsView> makeView() {
        // AboutActions is filled by position: help, licences, then the folder to reveal.
        auto view = std::make_unique<AboutSettingsView>(
            [this] { return openFolder; }, AboutActions{[this] { ++helpOpened; }, [this] { ++licensesOpened; },
                                   [this](const QString& folder) { revealed.append(folder); }});
        view->resize(780, 700);
        view->show();
        QApplication::processEvents();
        return view;
    }

    static void click(AboutSettingsView& view, const char* name) {
        auto* button = view.findChild<QPushButton*>(name);
        // Ends just this helper on failure; the name tells which button was missing.
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

// The texts of the column from top to bottom, labels and buttons alike.
QStringList columnTexts(const QWidget& view) {
    QList<QWidget*> widgets;
    for (QWidget* widget : view.findChildren<QWidget*>())
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QPushButton*>(widget)) widgets.append(widget);
    // Sorts by y and then by x, so buttons side by side read from left to right. Both values are
    // relative to the parent widget, so the order is meaningful as long as the widgets share one
    // parent.
    std::sort(widgets.begin(), widgets.end(),
              [](QWidget* a, QWidget* b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    QStringList texts;
    for (QWidget* widget : widgets) {
        if (auto* label = qobject_cast<QLabel*>(widget)) texts.append(label->text());
        if (auto* button = qobject_cast<QPushButton*>(widget)) texts.append(button->text());
    }
    return texts;
}

}  // namespace

TEST_F(AboutSettingsViewTest, ShowsTheVersionInformationAndNotesInOrderUnderTheIcon) {
    const auto view = makeView();
    EXPECT_EQ(
        columnTexts(*view),
        (QStringList{
            "tessora",
            AppInfo::shortVersion() + " · Lernende Dokumentenablage für Linux",
            "PDFs importieren, im Posteingang prüfen und mit wenigen Klicks einsortieren. tessora lernt "
            "aus jeder Ablage.",
            AppInfo::copyright(),
            "Hilfe öffnen",
            "Bibliothek im Dateimanager zeigen",
            "Kostenlose Beta. Bitte legen Sie regelmäßig eine Sicherung Ihrer Bibliothek an.",
            "Lizenzen",
            "Ihre Daten bleiben lokal auf diesem Rechner.",
        }));
    const auto* icon = view->findChild<AppIconView*>();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(88, 88));
    // bottom() is y + height - 1: an icon of height 88 at y = 100 ends at 187, so a label starting
    // at 188 still passes.
    EXPECT_LT(icon->geometry().bottom(), view->findChildren<QLabel*>().first()->y());
}

TEST_F(AboutSettingsViewTest, NotesWrapWithin430AndTheColumnStaysCentredInALargerWindow) {
    const auto view = makeView();
    // The second size shows that the column moves along with the centre, from x = 390 to x = 700,
    // instead of keeping its first place.
    for (const QSize& size : {QSize(780, 700), QSize(1400, 1000)}) {
        view->resize(size);
        QApplication::processEvents();
        const int centre = view->width() / 2;
        for (QWidget* widget : view->findChildren<QWidget*>()) {
            const bool centred = qobject_cast<QLabel*>(widget) || qobject_cast<AppIconView*>(widget) ||
                                 widget->objectName() == "openLicenses";
            if (centred) {
                // QRect::center() rounds to whole pixels, hence the tolerance of 1.
                EXPECT_NEAR(widget->geometry().center().x(), centre, 1) << widget->objectName().toStdString();
            }
        }
        for (QLabel* label : view->findChildren<QLabel*>()) {
            if (!label->wordWrap()) continue;
            const std::string text = label->text().toStdString();
            // Within 430, with lines of even length.
            EXPECT_LE(label->width(), 430) << text;
            // More than half the limit, 215, rules out a text squeezed into a narrow column.
            EXPECT_GT(label->width(), 430 / 2) << text;
            // Taller than one and a half lines means that the text really wrapped.
            EXPECT_GT(label->height(), label->fontMetrics().height() * 3 / 2) << text;
            // The label has at least the height its text needs at this width, so no line is cut
            // off.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << text;
        }
        // These two buttons stand side by side, so neither is centred alone; the rectangle around
        // both is measured instead.
        const QRect buttons = view->findChild<QPushButton*>("openHelp")
                                  ->geometry()
                                  .united(view->findChild<QPushButton*>("revealLibraryFolder")->geometry());
        EXPECT_NEAR(buttons.center().x(), centre, 6);
        EXPECT_NEAR(view->childrenRect().center().y(), view->height() / 2, 2);
    }
}

TEST_F(AboutSettingsViewTest, HelpAndLicencesOpenThroughTheirActions) {
    const auto view = makeView();
    click(*view, "openHelp");
    // Both counters are read after either click, so a button wired to the wrong action, or to
    // both, would show.
    EXPECT_EQ(helpOpened, 1);
    EXPECT_EQ(licensesOpened, 0);
    click(*view, "openLicenses");
    EXPECT_EQ(helpOpened, 1);
    EXPECT_EQ(licensesOpened, 1);
}

TEST_F(AboutSettingsViewTest, TheFolderButtonShowsTheOpenLibrarysFolderOnly) {
    struct Case {
        const char* name;
        std::optional<QString> open;
        QStringList revealed;
    };
    // Without an open library the click must reveal nothing; with one it hands over exactly that
    // folder, once.
    const QList<Case> cases = {
        {"no library open", std::nullopt, {}},
        {"a library open", "/home/anna/tessora", {"/home/anna/tessora"}},
    };
    for (const Case& c : cases) {
        openFolder = c.open;
        // The fixture is shared by the cases of this loop, so the record of the previous one has
        // to go.
        revealed.clear();
        const auto view = makeView();
        click(*view, "revealLibraryFolder");
        EXPECT_EQ(revealed, c.revealed) << c.name;
        EXPECT_EQ(view->libraryFolder(), c.open) << c.name;
    }
}

TEST_F(AboutSettingsViewTest, ButtonsWithoutActionsDoNothing) {
    openFolder = "/home/anna/tessora";
    // Only the folder is there to be asked for; no action is.
    int asked = 0;
    // Counting starts before the view is built, so the final zero also covers construction and
    // showing, not just the clicks.
    AboutSettingsView view(
        [&] {
            ++asked;
            return openFolder;
        },
        {});
    view.show();
    QApplication::processEvents();
    // Taken after the view is shown, so the view itself belongs to the expected windows.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const char* name : {"openHelp", "revealLibraryFolder", "openLicenses"}) click(view, name);
    QApplication::processEvents();
    // No window opened, and the folder button did not even look for a folder to hand over.
    EXPECT_EQ(QApplication::topLevelWidgets(), windows);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(asked, 0);
}
