/*
 * Asks which editing commands a widget can take right now and which key presses it keeps from the
 * menus. Both tests build real Qt widgets, list them in a table with the expected answer and run
 * the table through the static functions of TextEditing. In the first test the widgets share the
 * application's clipboard, so the order of its steps matters: what one command puts there is read
 * by a later check. A small widget class adds a case that is no Qt text field and counts the
 * copies it carries out.
 */
#include "app/TextEditing.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringListModel>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include "support/Printers.h"

namespace tessora::test {
namespace {

using Edit = TextEditing::Edit;

// A widget of its own kind that copies a selection with the standard key, claiming the key only while it
// has something to copy, as the PDF viewer does.
class Copier : public QWidget {
public:
    // Governs both handlers: while it is false the copy key is neither claimed nor counted.
    bool selection = true;
    int copies = 0;

protected:
    bool event(QEvent* event) override {
        // Qt sends ShortcutOverride before it looks for a matching shortcut, and accepting it
        // turns the press into an ordinary key event for this widget. This claim is how the class
        // shows that it can copy, so with `selection` off the table expects no command at all.
        if (event->type() == QEvent::ShortcutOverride && selection &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Counts only with a selection, so a copy wrongly sent to the widget without one would
        // still leave 0; that case is therefore covered by the table as well.
        if (event->matches(QKeySequence::Copy) && selection) ++copies;
    }
};

// The edits the widget can do now, in menu order.
QString possible(QWidget* widget) {
    // A widget that can do nothing gives an empty list, which joins to the empty text of the
    // table. A null widget goes to canEdit like any other and has to answer false for each edit.
    QStringList names;
    for (const Edit edit : TextEditing::edits)
        if (TextEditing::canEdit(widget, edit)) names << TextEditing::title(edit);
    return names.join(", ");
}

TEST(TextEditingTest, EachKindOfWidgetOffersWhatItCanDoNow) {
    // The clipboard needs text before the table runs: the writable fields offer "Einfügen" only
    // while there is something to paste, as the check after the clearing shows.
    QGuiApplication::clipboard()->setText("Ablage");
    QLineEdit line("Brief");
    QLineEdit readOnly("Brief");
    readOnly.setReadOnly(true);
    readOnly.selectAll();
    QLineEdit password("geheim");
    password.setEchoMode(QLineEdit::Password);
    // The selection makes this case count: a normal field would now offer cut and copy, but the
    // hidden text of a password may not reach the clipboard.
    password.selectAll();
    QPlainTextEdit plain;
    // Typed rather than set, because typing leaves an undo step, whereas setPlainText() would
    // reset the undo history and "Rückgängig" would not be offered.
    QTest::keyClicks(&plain, "ab");
    QTextEdit rich;
    rich.setReadOnly(true);
    rich.setPlainText("Text");
    rich.selectAll();
    QStringListModel rows({"A", "B"});
    QListView several, one;
    // Both views use the same two rows, so the selection mode alone decides that one offers "Alles
    // auswählen" and the other nothing.
    several.setModel(&rows);
    several.setSelectionMode(QAbstractItemView::ExtendedSelection);
    one.setModel(&rows);
    one.setSelectionMode(QAbstractItemView::SingleSelection);
    Copier copier, empty;
    empty.selection = false;
    QDateEdit date(QDate(2026, 12, 16));
    QSpinBox readOnlySpin;
    readOnlySpin.setValue(7);
    readOnlySpin.setReadOnly(true);
    // With the selection made, a read-only box has something to copy, while cutting and pasting
    // stay out because they would change the value.
    readOnlySpin.selectAll();
    QComboBox editableCombo;
    editableCombo.setEditable(true);
    // The first item added to an empty combo box becomes the current one, so the inner line edit
    // now holds "Amt", the text copied at the end of this test.
    editableCombo.addItem("Amt");

    struct Case {
        const char* name;
        QWidget* widget;
        const char* possible;
    };
    const Case cases[] = {
        {"nothing focused", nullptr, ""},
        {"line edit, no selection", &line, "Einfügen, Alles auswählen"},
        {"read-only line edit with a selection", &readOnly, "Kopieren, Alles auswählen"},
        {"password with a selection", &password, "Einfügen, Alles auswählen"},
        {"plain text edit after typing", &plain, "Rückgängig, Einfügen, Alles auswählen"},
        {"read-only text edit with a selection", &rich, "Kopieren, Alles auswählen"},
        {"list of several", &several, "Alles auswählen"},
        {"list of one", &one, ""},
        {"a widget that claims the copy key", &copier, "Kopieren"},
        {"the same without a selection", &empty, ""},
        {"date edit", &date, "Einfügen, Alles auswählen"},
        {"read-only spin box with a selection", &readOnlySpin, "Kopieren, Alles auswählen"},
        {"editable combo box", &editableCombo, "Einfügen, Alles auswählen"},
    };
    for (const Case& c : cases) EXPECT_EQ(possible(c.widget), c.possible) << c.name;

    line.selectAll();
    EXPECT_EQ(possible(&line), "Ausschneiden, Kopieren, Einfügen, Alles auswählen");
    // Only "Einfügen" may drop out here: the selection is still in place, so cut and copy remain
    // possible.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(possible(&line), "Ausschneiden, Kopieren, Alles auswählen");

    // Carried out on the widget itself; nothing where it cannot be done.
    TextEditing::edit(&line, Edit::cut);
    EXPECT_EQ(line.text(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Brief");
    // Letters typed in a row merge into one undo step, so a single undo has to take back "ab"
    // whole.
    TextEditing::edit(&plain, Edit::undo);
    EXPECT_EQ(plain.toPlainText(), "");
    TextEditing::edit(&several, Edit::selectAll);
    EXPECT_EQ(several.selectionModel()->selectedRows().size(), 2);
    // Of these three calls only the first may count: the second widget has no selection, and the
    // first one does not offer pasting. That leaves 1 and 0 copies.
    TextEditing::edit(&copier, Edit::copy);
    TextEditing::edit(&empty, Edit::copy);
    TextEditing::edit(&copier, Edit::paste);
    EXPECT_EQ(copier.copies, 1);
    EXPECT_EQ(empty.copies, 0);
    // In a box, on the line edit inside it.
    TextEditing::edit(&editableCombo, Edit::selectAll);
    // Copying needs the selection made just before. The clipboard held "Brief" from the cut, so
    // "Amt" shows that the copy really came from the line edit in the box.
    TextEditing::edit(&editableCombo, Edit::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Amt");
}

TEST(TextEditingTest, EveryTextFieldKeepsItsEditingKeys) {
    QLineEdit line;
    QLineEdit readOnly;
    readOnly.setReadOnly(true);
    QPlainTextEdit plain;
    QWidget other;
    QDateEdit date(QDate(2026, 12, 16));
    QSpinBox readOnlySpin;
    readOnlySpin.setReadOnly(true);
    QComboBox editableCombo;
    editableCombo.setEditable(true);
    // Without setEditable() the box has no line edit inside, so there is no text whose keys it
    // could keep.
    QComboBox choice;
    QLabel selectable("16.12.2026");
    // The keyboard flag is what separates this label from the next one, which also lets text be
    // selected but only with the mouse and so keeps no key.
    selectable.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QLabel mouseOnly("16.12.2026");
    mouseOnly.setTextInteractionFlags(Qt::TextSelectableByMouse);
    struct Case {
        const char* name;
        QWidget* widget;
        QKeyCombination key;
        // True when the key has to stay with the widget, false when a menu's shortcut may have it.
        bool kept;
    };
    const Case cases[] = {
        {"word before the cursor", &line, Qt::CTRL | Qt::Key_Backspace, true},
        {"word after the cursor", &plain, Qt::CTRL | Qt::Key_Delete, true},
        {"paste", &plain, Qt::CTRL | Qt::Key_V, true},
        {"line break", &plain, QKeyCombination(Qt::Key_Return), true},
        {"a menu's own key", &line, Qt::CTRL | Qt::SHIFT | Qt::Key_D, false},
        // A read-only field deletes nothing with the key, and hands it to no menu either.
        {"read-only field", &readOnly, Qt::CTRL | Qt::Key_Backspace, true},
        {"no text field", &other, Qt::CTRL | Qt::Key_Backspace, false},
        {"date edit, word before the cursor", &date, Qt::CTRL | Qt::Key_Backspace, true},
        {"date edit, select all", &date, Qt::CTRL | Qt::Key_A, true},
        {"date edit, a menu's own key", &date, Qt::CTRL | Qt::SHIFT | Qt::Key_D, false},
        {"read-only spin box", &readOnlySpin, Qt::CTRL | Qt::Key_Backspace, true},
        {"editable combo box, undo", &editableCombo, Qt::CTRL | Qt::Key_Z, true},
        {"combo box to choose from", &choice, Qt::CTRL | Qt::Key_Backspace, false},
        {"label the keyboard selects, copy", &selectable, Qt::CTRL | Qt::Key_C, true},
        {"label the keyboard selects, word before the cursor", &selectable, Qt::CTRL | Qt::Key_Backspace,
         true},
        {"label for the mouse only", &mouseOnly, Qt::CTRL | Qt::Key_Backspace, false},
    };
    for (const Case& c : cases) {
        // The event carries no text, so the answer rests on the key and its modifiers:
        // Ctrl+Backspace arrives as Key_Backspace with the control modifier. No widget is shown or
        // focused for this.
        const QKeyEvent key(QEvent::ShortcutOverride, c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(TextEditing::keepsKey(c.widget, key), c.kept) << c.name;
    }
}

}  // namespace
}  // namespace tessora::test
