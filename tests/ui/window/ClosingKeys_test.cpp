/*
 * Sends simulated keys to widgets of a real, active window and checks which of them close it.
 * Tests build a Window, give a widget the focus, send the key to it and ask closed(), which
 * carries out pending deletions before it looks. Since the window deletes itself on closing, a
 * null pointer is the sign that it closed, and from then on none of its widgets may be touched.
 */
#include "ui/window/ClosingKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include "model/support/Waiting.h"
#include "support/Printers.h"

namespace tessora::test {
namespace {

// A secondary window of the kinds of widgets the settings hold, closing with the keys, deleted when it
// closes.
struct Window {
    // Turns null by itself when the window is destroyed. The child pointers below are plain ones
    // and dangle from that moment.
    QPointer<QWidget> window = new QWidget;
    QLineEdit* field = new QLineEdit(QStringLiteral("Rechnung"), window);
    QComboBox* choice = new QComboBox(window);
    QCheckBox* toggle = new QCheckBox(QStringLiteral("Beim Start"), window);
    // Not a child of the window: the destructor's body deletes the window first, so the list view
    // is gone before its model.
    QStringListModel rows{{QStringLiteral("A"), QStringLiteral("B")}};
    QListView* list = new QListView(window);

    Window() {
        auto* layout = new QVBoxLayout(window);
        for (QWidget* widget : std::initializer_list<QWidget*>{field, choice, toggle, list})
            layout->addWidget(widget);
        choice->addItems({QStringLiteral("Deutsch"), QStringLiteral("Englisch")});
        list->setModel(&rows);
        window->setAttribute(Qt::WA_DeleteOnClose);
        closeWithKeys(*window);
        window->show();
        window->activateWindow();
        // Without an active window focusWidget() stays null, and the focus checks in the tests
        // would fail.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    ~Window() { delete window; }

    bool closed() {
        // Qt::WA_DeleteOnClose deletes through deleteLater(), which waits for an event loop; the
        // tests run none here, so the deletion is forced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !window;
    }
};

TEST(ClosingKeysTest, EscClosesTheWindowFromEveryWidgetThatDoesNotUseItAndStrgWFromAnyWidget) {
    struct Case {
        const char* name;
        // A function instead of a pointer, because a new Window is built for each case.
        QWidget* (*widget)(Window&);
        QKeyCombination key;
    };
    const Case cases[] = {
        {"Esc in a text field", [](Window& w) -> QWidget* { return w.field; },
         QKeyCombination(Qt::Key_Escape)},
        {"Esc on a closed combo box", [](Window& w) -> QWidget* { return w.choice; },
         QKeyCombination(Qt::Key_Escape)},
        {"Esc on a check box", [](Window& w) -> QWidget* { return w.toggle; },
         QKeyCombination(Qt::Key_Escape)},
        {"Esc in a list", [](Window& w) -> QWidget* { return w.list; }, QKeyCombination(Qt::Key_Escape)},
        {"Strg+W in a text field", [](Window& w) -> QWidget* { return w.field; }, Qt::CTRL | Qt::Key_W},
        {"Strg+W in a list", [](Window& w) -> QWidget* { return w.list; }, Qt::CTRL | Qt::Key_W},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        QWidget* widget = c.widget(w);
        widget->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), widget);
        QTest::keyClick(widget, c.key.key(), c.key.keyboardModifiers());
        EXPECT_TRUE(w.closed());
    }
}

TEST(ClosingKeysTest, EscInAnOpenComboBoxListClosesOnlyTheList) {
    Window w;
    w.choice->setFocus();
    w.choice->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    // keyClick() delivers to the widget it is given, so the key has to go to the popup, not to the
    // combo box.
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(w.choice->currentText(), "Deutsch");
    QTest::keyClick(w.choice, Qt::Key_Escape);
    EXPECT_TRUE(w.closed());
}

TEST(ClosingKeysTest, EscEmptiesASearchFieldAsItsClearButtonDoesBeforeAnythingElse) {
    Window w;
    int emptyRuns = 0;
    auto* withAction = new QLineEdit(QStringLiteral("Rente"), w.window);
    // A child added after its window was shown stays hidden, and a hidden widget cannot take the
    // focus.
    withAction->show();
    clearWithEscape(*w.field);
    clearWithEscape(*withAction, [&] { ++emptyRuns; });
    // textEdited is sent for edits by the user but not for setText(), so it shows that Esc counts
    // as typing.
    QSignalSpy edited(w.field, &QLineEdit::textEdited);
    w.field->setFocus();

    QTest::keyClick(w.field, Qt::Key_Escape);
    EXPECT_EQ(w.field->text(), "");
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.value(0).value(0).toString(), "");
    EXPECT_FALSE(w.closed()) << "the first Esc only empties the field";
    // Undo brings the text back, so emptying must keep the field's undo history.
    QTest::keyClick(w.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.field->text(), "Rechnung");

    // The empty field runs its own action, or without one leaves the key to the window.
    withAction->setFocus();
    QTest::keyClick(withAction, Qt::Key_Escape);
    // The first Esc removes "Rente", the second finds the field empty and runs the action, hence
    // one run.
    QTest::keyClick(withAction, Qt::Key_Escape);
    EXPECT_EQ(withAction->text(), "");
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(emptyRuns, 1);
    w.field->clear();
    w.field->setFocus();
    QTest::keyClick(w.field, Qt::Key_Escape);
    EXPECT_TRUE(w.closed());
}

}  // namespace
}  // namespace tessora::test
