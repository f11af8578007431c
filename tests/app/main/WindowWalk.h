#pragma once

// What the tests that go through every window of the program share: a small library in the library
// window, and the walk through the windows one by one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QTabWidget>
#include <functional>
#include <optional>

#include "app/main/MainWindowFixture.h"
#include "ui/help/HelpView.h"
#include "ui/settings/LicensesView.h"
#include "ui/settings/SettingsView.h"
#include "ui/window/ContentView.h"
#include "ui/window/LibraryWindow.h"

namespace tessora::test {

struct WindowWalk : MainWindowFixture {
    qint64 letter = 0;
    qint64 filed = 0;

    // A library of a letter in the inbox, with the document date given (in seconds since 1970), and a
    // document filed in a group, the letter selected.
    void openLibraryWindow(std::optional<double> letterDate = std::nullopt) {
        openLibrary();
        const qint64 group = addGroup("Belege");
        letter = addDocument({.name = "Brief", .tags = {"Amt"}, .text = "Amt Stadt Mahnung", .pageCount = 1});
        filed = addDocument({.name = "Quittung", .folder = group, .addedAt = 2000});
        if (letterDate)
            library->db().run("UPDATE documents SET doc_date = ? WHERE id = ?",
                              {SQLValue(*letterDate), letter});
        model->reloadAll();
        model->setSelectedDocumentIDs({letter});
        show();
        ASSERT_TRUE(window->content()->libraryWindow());
    }

    // Activates the window and waits until the application takes it for the active one, which is when keys
    // go to its focus widget.
    static bool becomesActive(QWidget& shown) {
        shown.activateWindow();
        return waitUntil([&] { return QApplication::activeWindow() == &shown; });
    }

    QAction* item(const char* menu, const char* title) { return window->commands()->action(menu, title); }

    // The inspector of the library window, scrolled.
    QScrollArea* inspectorView() {
        LibraryWindow* libraryWindow = window->content()->libraryWindow();
        return libraryWindow ? libraryWindow->detailColumn()->findChild<QScrollArea*>("inspectorView")
                             : nullptr;
    }

    // Shows each window of the program in turn and hands it to `visit` with a name for it: the library
    // window (after openLibraryWindow()) with the inspector's date field shown, its three sheets, every tab
    // of the settings window and the duplicate sheet over it, the help and the licences.
    void visitEveryWindow(const std::function<void(QWidget& shown, const std::string& where)>& visit) {
        ASSERT_TRUE(inspectorView());
        auto* hasDate = inspectorView()->widget()->findChild<QCheckBox*>("hasDocDate");
        ASSERT_TRUE(hasDate);
        hasDate->setChecked(true);
        visit(*window, "library window");

        for (void (AppState::*present)(bool) :
             {&AppState::setShowNewFolderSheet, &AppState::setShowFolderPicker,
              &AppState::setShowMigrationSheet}) {
            (model.get()->*present)(true);
            ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
            QWidget* sheet = QApplication::activeModalWidget();
            visit(*sheet, sheet->metaObject()->className());
            (model.get()->*present)(false);
            ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        }

        item("Bearbeiten", "Einstellungen …")->trigger();
        SettingsView* settings = shownWindow<SettingsView>();
        ASSERT_TRUE(settings);
        for (int tab = 0; tab < settings->tabs()->count(); ++tab) {
            settings->tabs()->setCurrentIndex(tab);
            visit(*settings, "settings " + settings->tabs()->tabText(tab).toStdString());
        }
        model->setShowDuplicates(true);
        ASSERT_TRUE(
            waitUntil([&] { return settings->duplicateSheet() && settings->duplicateSheet()->isVisible(); }));
        visit(*settings->duplicateSheet(), "duplicate sheet");
        model->setShowDuplicates(false);
        settings->close();

        item("Hilfe", "tessora Hilfe")->trigger();
        ASSERT_TRUE(shownWindow<HelpView>());
        visit(*shownWindow<HelpView>(), "help");
        item("Hilfe", "Lizenzen")->trigger();
        ASSERT_TRUE(shownWindow<LicensesView>());
        visit(*shownWindow<LicensesView>(), "licences");
    }
};

// The widget's class and its name: its object name, else its spoken name, placeholder or text.
inline QString described(const QWidget& widget) {
    QString name = widget.objectName();
    if (name.isEmpty()) name = widget.accessibleName();
    if (name.isEmpty())
        if (const auto* line = qobject_cast<const QLineEdit*>(&widget)) name = line->placeholderText();
    if (name.isEmpty())
        if (const auto* label = qobject_cast<const QLabel*>(&widget)) name = label->text().left(30);
    return QString::fromLatin1(widget.metaObject()->className()) + " " + name;
}

}  // namespace tessora::test
