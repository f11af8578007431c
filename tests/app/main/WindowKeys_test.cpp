// The keys of the whole program, window by window: the editing keys in every widget that takes text, and
// the keys that close the secondary windows.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "app/main/WindowWalk.h"
#include "support/Printers.h"
#include "ui/help/HelpView.h"
#include "ui/settings/LicensesView.h"
#include "ui/settings/SettingsView.h"
#include "ui/window/ContentView.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/LibraryWindow.h"

namespace tessora::test {
namespace {

// Whether the widget shows a text cursor or takes typed text: Qt's text widgets (read-only ones too), an
// editable combo box, a label whose text the keyboard selects, and any widget that takes text from an
// input method.
bool takesText(const QWidget& widget) {
    if (widget.testAttribute(Qt::WA_InputMethodEnabled)) return true;
    if (qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QTextEdit*>(&widget) ||
        qobject_cast<const QPlainTextEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget))
        return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) return combo->isEditable();
    const auto* label = qobject_cast<const QLabel*>(&widget);
    return label && label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard);
}

// The widgets of the window that take text and that the keyboard can reach now. A widget that hands its
// focus to another (the line edit inside a spin box or a combo box) is reached through that one.
QList<QPointer<QWidget>> textWidgets(QWidget& window) {
    QList<QPointer<QWidget>> found;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->window() == &window && widget->isVisible() && widget->isEnabled() &&
            widget->focusPolicy() != Qt::NoFocus && !widget->focusProxy() && takesText(*widget))
            found << widget;
    return found;
}

// The keys with which a text field edits, among them every editing key that a menu item has too.
constexpr QKeyCombination editingKeys[] = {
    Qt::CTRL | Qt::Key_Backspace,
    Qt::CTRL | Qt::Key_Delete,
    QKeyCombination(Qt::Key_Backspace),
    QKeyCombination(Qt::Key_Delete),
    Qt::CTRL | Qt::Key_A,
    Qt::CTRL | Qt::Key_C,
    Qt::CTRL | Qt::Key_X,
    Qt::CTRL | Qt::Key_V,
    Qt::CTRL | Qt::Key_Z,
    Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
    QKeyCombination(Qt::Key_Home),
    QKeyCombination(Qt::Key_End),
};

struct WindowKeysTest : WindowWalk {
    // What a menu command on documents would change: where each document lies, its rating and flag, and
    // the groups. (The inspector saves typed tags and comments by itself; that is editing, no command.)
    QString commandState() {
        QStringList rows;
        for (const qint64 id : {letter, filed}) {
            const LibraryDocument document = *library->document(id);
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(id)
                        .arg(documentState::text(document.state))
                        .arg(document.folderID.value_or(-1))
                        .arg(document.rating)
                        .arg(document.flagged);
        }
        rows << QString::number(library->folderTree().size());
        return rows.join(" | ");
    }

    // Gives each text widget of the window the keyboard in turn, as a click does, and presses every
    // editing key in it; `prepare` sets the scene up again before each widget. Returns the widgets walked.
    QStringList pressEditingKeysEverywhere(QWidget& shown, const std::function<void()>& prepare = {}) {
        const QString before = commandState();
        QStringList walked;
        for (const QPointer<QWidget>& widget : textWidgets(shown)) {
            if (prepare) prepare();
            if (!widget || !widget->isVisible()) continue;
            const QString name = described(*widget);
            SCOPED_TRACE(name.toStdString());
            for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(widget);
            EXPECT_TRUE(becomesActive(shown));
            widget->setFocus(Qt::MouseFocusReason);
            EXPECT_EQ(QApplication::focusWidget(), widget.data());
            for (const QKeyCombination key : editingKeys) {
                if (!widget) break;
                QTest::keyClick(widget, key.key(), key.keyboardModifiers());
                EXPECT_EQ(commandState(), before) << QKeySequence(key).toString().toStdString();
            }
            EXPECT_TRUE(shown.isVisible());
            walked << name;
        }
        return walked;
    }
};

TEST_F(WindowKeysTest, NoEditingKeyInAnyWidgetThatTakesTextOfAnyWindowActsOnTheDocuments) {
    openLibraryWindow();
    QGuiApplication::clipboard()->setText("Amt");
    QAction* trash = item("Dokument", "In den Papierkorb");
    QStringList walked;
    visitEveryWindow([&](QWidget& shown, const std::string& where) {
        SCOPED_TRACE(where);
        if (&shown != window.get()) {
            walked << pressEditingKeysEverywhere(shown);
            return;
        }
        // The library window, the letter selected before each widget, so that the key of "In den
        // Papierkorb" would trash it.
        walked << pressEditingKeysEverywhere(shown, [&] {
            model->setSearchText("");
            model->setSelectedDocumentIDs({letter});
            EXPECT_TRUE(trash->isEnabled());
        });
    });
    for (const char* reached :
         {"QLineEdit searchField", "QLineEdit name", "QLineEdit tags", "QPlainTextEdit comment",
          "QLineEdit correspondent", "QLineEdit documentType", "QDateEdit docDate", "QLineEdit helpSearch"})
        EXPECT_TRUE(walked.contains(reached)) << reached << "\n" << walked.join('\n').toStdString();

    EXPECT_EQ(library->document(letter)->state, DocumentState::inbox);
}

// Strg+Z undoes the last filing or trashing wherever the keyboard is on something without an undo of its
// own, and the menu item says which; in a text field it stays the field's undo. Strg+Rücktaste trashes
// from the list and from a combo box that takes no text, and says so.
TEST_F(WindowKeysTest, StrgZUndoesTheLastDocumentCommandOutsideTheTextFields) {
    openLibraryWindow();
    LibraryWindow* libraryWindow = window->content()->libraryWindow();
    QWidget* list = libraryWindow->documentList()->listView();
    auto* inspector = libraryWindow->detailColumn()->findChild<QScrollArea*>("inspectorView");
    ASSERT_TRUE(inspector);
    auto* name = inspector->widget()->findChild<QLineEdit*>("name");
    auto* sort = libraryWindow->findChild<QComboBox*>("sortMenu");
    ASSERT_TRUE(name && sort);
    const auto placeOf = [&] {
        const LibraryDocument document = *library->document(letter);
        return documentState::text(document.state) + " " + QString::number(document.folderID.value_or(-1));
    };
    // The first item of "Bearbeiten", whatever its title says now.
    const auto undoItem = [&]() -> QAction* {
        for (QAction* menu : window->menuBar()->actions())
            if (menu->menu() && menu->menu()->title().remove('&') == "Bearbeiten")
                return menu->menu()->actions().front();
        return nullptr;
    };
    const QString inbox = placeOf();
    // All documents, where the letter stays listed and selected once it is filed.
    model->selectSidebar(SidebarItem::all());
    settleBackgroundWork();
    model->setSelectedDocumentIDs({letter});
    ASSERT_TRUE(becomesActive(*window));

    // Filed through the picker from the keyboard: Strg+Umschalt+D, the group's first letters, Return.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    ASSERT_TRUE(becomesActive(*QApplication::activeModalWidget()));
    QTest::keyClicks(QApplication::focusWidget(), "Bel");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    const QString filedPlace = placeOf();
    EXPECT_NE(filedPlace, inbox);
    ASSERT_TRUE(becomesActive(*window));
    ASSERT_TRUE(undoItem());

    // In a text field, Strg+Z is the field's own.
    name->setFocus();
    QTest::keyClicks(name, "X");
    EXPECT_EQ(undoItem()->text(), "Rückgängig");
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), "Brief");
    EXPECT_EQ(placeOf(), filedPlace);

    // On the list it undoes the filing.
    list->setFocus();
    EXPECT_EQ(undoItem()->text(), "Rückgängig: Ablegen");
    EXPECT_TRUE(undoItem()->isEnabled());
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(placeOf(), inbox);
    EXPECT_EQ(undoItem()->text(), "Rückgängig");
    EXPECT_FALSE(undoItem()->isEnabled());
    settleBackgroundWork();

    // Trashed from the sort box, which takes no text; its toast names the document, and Strg+Z there
    // brings it back.
    model->setSelectedDocumentIDs({letter});
    sort->setFocus();
    QTest::keyClick(sort, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(library->document(letter)->state, DocumentState::trash);
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "„Brief“ in den Papierkorb gelegt");
    EXPECT_TRUE(model->toast()->canUndo);
    EXPECT_EQ(undoItem()->text(), "Rückgängig: In den Papierkorb legen");
    QTest::keyClick(sort, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(placeOf(), inbox);
    EXPECT_EQ(model->toast()->message, "„Brief“ wiederhergestellt.");
}

// Strg+Rücktaste trashes the selected document with a toast that names it and offers "Rückgängig"
// wherever the keyboard is on something that takes no text: the list, the sort box, the inspector's
// "Ablage" and its stars; Strg+Z there puts the document back.
TEST_F(WindowKeysTest, StrgRuecktasteTrashesWithAToastFromEveryPlaceWithoutText) {
    openLibraryWindow();
    LibraryWindow* libraryWindow = window->content()->libraryWindow();
    // Found anew each time: the pane and its inspector are made again for the document shown.
    const auto inInspector = [&](const char* name) {
        return [this, name] { return inspectorView()->widget()->findChild<QWidget*>(name); };
    };
    const std::pair<const char*, std::function<QWidget*()>> places[] = {
        {"list", [&]() -> QWidget* { return libraryWindow->documentList()->listView(); }},
        {"sort box", [&]() -> QWidget* { return libraryWindow->findChild<QComboBox*>("sortMenu"); }},
        {"Ablage", inInspector("placement")},
        {"stars", inInspector("rating")},
    };
    ASSERT_TRUE(becomesActive(*window));
    for (const auto& [where, find] : places) {
        SCOPED_TRACE(where);
        model->setSelectedDocumentIDs({letter});
        settleBackgroundWork();
        QWidget* place = find();
        ASSERT_TRUE(place);
        place->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), place);
        QTest::keyClick(place, Qt::Key_Backspace, Qt::ControlModifier);
        EXPECT_EQ(library->document(letter)->state, DocumentState::trash);
        ASSERT_TRUE(model->toast());
        EXPECT_EQ(model->toast()->message, "„Brief“ in den Papierkorb gelegt");
        EXPECT_TRUE(model->toast()->canUndo);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(library->document(letter)->state, DocumentState::inbox);
        settleBackgroundWork();
    }
}

// Esc and Strg+W close the settings, the help and the licences as they close a dialog; the library window
// stays whichever key it gets.
TEST_F(WindowKeysTest, EscAndStrgWCloseEverySecondaryWindowAndNeverTheLibraryWindow) {
    openLibraryWindow();
    struct Opened {
        const char* name;
        const char* menu;
        const char* item;
        QWidget* (*shown)();
    };
    const Opened windows[] = {
        {"settings", "Bearbeiten", "Einstellungen …",
         []() -> QWidget* { return shownWindow<SettingsView>(); }},
        {"help", "Hilfe", "tessora Hilfe", []() -> QWidget* { return shownWindow<HelpView>(); }},
        {"licences", "Hilfe", "Lizenzen", []() -> QWidget* { return shownWindow<LicensesView>(); }},
    };
    for (const Opened& opened : windows)
        for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
            SCOPED_TRACE(std::string(opened.name) + " " + QKeySequence(key).toString().toStdString());
            item(opened.menu, opened.item)->trigger();
            QPointer<QWidget> shown = opened.shown();
            ASSERT_TRUE(shown);
            ASSERT_TRUE(becomesActive(*shown));
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : shown.data(), key.key(), key.keyboardModifiers());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(shown);
        }

    ASSERT_TRUE(becomesActive(*window));
    QWidget* list = window->content()->libraryWindow()->documentList()->listView();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Escape);
    QTest::keyClick(list, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible());
}

// In the settings, Esc in an open list of a combo box closes only the list; Esc in a text field closes the
// window, as in a dialog of the desktop.
TEST_F(WindowKeysTest, InTheSettingsAnOpenListTakesEscAndATextFieldLeavesItToTheWindow) {
    openLibraryWindow();
    item("Bearbeiten", "Einstellungen …")->trigger();
    QPointer<SettingsView> settings = shownWindow<SettingsView>();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(becomesActive(*settings));
    settings->tabs()->setCurrentWidget(settings->page(SettingsTab::ocr));
    auto* language = settings->page(SettingsTab::ocr)->findChild<QComboBox*>("ocrLanguages");
    ASSERT_TRUE(language);
    const QString chosen = language->currentText();
    language->setFocus();
    language->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(language->currentText(), chosen);

    settings->tabs()->setCurrentWidget(settings->page(SettingsTab::classification));
    auto* keywords = settings->page(SettingsTab::classification)->findChild<QLineEdit*>("ruleKeywords");
    ASSERT_TRUE(keywords);
    keywords->setFocus();
    QTest::keyClicks(keywords, "Amt");
    QTest::keyClick(keywords, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(settings);
}

}  // namespace
}  // namespace tessora::test
