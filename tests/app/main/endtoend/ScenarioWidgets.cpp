/*
 * Looks up shown widgets and sends them mouse and key events through QTest, so that a step of a
 * scripted run can wait for a widget and then act on it. Nothing is kept between calls: an act
 * repeats the search its ready function made instead of holding a pointer. Lookups such as
 * shownPane answer null while their target is not on show, whereas list, listedRow and clickRow go
 * straight through libraryWindow() and need it shown.
 */
#include "app/main/endtoend/ScenarioWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include "app/main/endtoend/ScriptedScenario.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/window/DocumentListView.h"
#include "ui/window/LibraryWindow.h"
#include "ui/window/StatusOverlay.h"
#include "ui/window/TextLabel.h"
#include "ui/window/ToastView.h"

namespace tessora::ScenarioWidgets {

QAbstractButton* buttonTitled(const QWidget* parent, const QString& title) {
    for (QAbstractButton* button : parent->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text() == title) return button;
    return nullptr;
}

QDialog* sheet(const QString& title) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == title) return dialog;
        for (QDialog* child : top->findChildren<QDialog*>())
            if (child->isVisible() && child->windowTitle() == title) return child;
    }
    return nullptr;
}

// The timer fires once control is back in the event loop. A click that opens a modal dialog goes
// through here, since made directly it could keep poll() from returning while the dialog is open.
// With `s` as context, the act is dropped if the run is destroyed first.
void later(ScriptedScenario& s, std::function<void()> act) { QTimer::singleShot(0, &s, std::move(act)); }

// The path comes from a function because it may be unknown when the steps are added: the second
// day's restore builds it from a backup name that an earlier toast delivers.
void chooseFolder(ScriptedScenario& s, const QString& title, std::function<QString()> folder,
                  const QString& confirm) {
    s.addStep(
        "the folder panel " + title + " with the keyboard in its field",
        [title] {
            const auto* panel = dialogTitled<QFileDialog>(title);
            return panel && QApplication::focusWidget() == panel->findChild<QLineEdit*>("fileNameEdit");
        },
        [folder = std::move(folder)] {
            // The whole path typed over whatever the field holds.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            type(QApplication::focusWidget(), folder());
        });
    s.addStep(
        "the button " + confirm + " ready",
        [title, confirm] {
            const auto* panel = dialogTitled<QFileDialog>(title);
            const QAbstractButton* button = panel ? buttonTitled(panel, confirm) : nullptr;
            return button && button->isEnabled();
        },
        [title, confirm] { click(buttonTitled(dialogTitled<QFileDialog>(title), confirm)); });
}

bool active(const QWidget* window) { return window && QApplication::activeWindow() == window; }

bool takesKeys(const QWidget* window) {
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf is false for the window itself, hence the comparison, and for widgets of
    // another window, so focus in a dialog it owns does not count.
    return active(window) && focus && (focus == window || window->isAncestorOf(focus));
}

QString oneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); }

QString wholeText(const QLabel& label) {
    const auto* text = qobject_cast<const TextLabel*>(&label);
    return text ? text->fullText() : label.text();
}

void click(QWidget* widget, QPoint at) {
    // A null point, (0, 0), means the middle: a widget of 100 by 40 is then clicked at (49, 19).
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

void type(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(character));
            continue;
        }
        const QChar upper = character.toUpper();
        // Qt's key codes for Latin-1 letters are those of the capitals: ä (0xE4) becomes Ä (0xC4),
        // which is Key_Adiaeresis. An en dash (0x2013) lies beyond 0xFF and goes out as
        // Key_unknown with its text.
        const auto key = upper.unicode() < 0x100 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(character), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(character), Qt::NoModifier);
    }
}

QString shownToast(const ScriptedScenario& s) {
    LibraryWindow* library = s.libraryWindow();
    ToastView* toast = library ? library->overlay()->toastView() : nullptr;
    const auto* message = toast && toast->isVisible() ? shown<QLabel>(toast, "toastMessage") : nullptr;
    return message ? oneLine(message->text()) : QString();
}

DocumentDetailView* shownPane(const ScriptedScenario& s) {
    LibraryWindow* library = s.libraryWindow();
    auto* detail = library ? qobject_cast<DetailView*>(library->detailColumn()) : nullptr;
    DocumentDetailView* pane = detail ? detail->documentPane() : nullptr;
    return pane && pane->isVisible() ? pane : nullptr;
}

QListView* list(const ScriptedScenario& s) { return s.libraryWindow()->documentList()->listView(); }

// Compares the first column's display text exactly; of several rows with the same name the topmost
// is taken.
QModelIndex listedRow(const ScriptedScenario& s, const QString& name) {
    const QAbstractItemModel* rows = list(s)->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->index(row, 0).data().toString() == name) return rows->index(row, 0);
    return {};
}

void clickRow(const ScriptedScenario& s, const QString& name) {
    QListView* view = list(s);
    const QModelIndex row = listedRow(s, name);
    // Scrolled first, because visualRect gives viewport coordinates for the current scroll
    // position.
    view->scrollTo(row);
    click(view->viewport(), view->visualRect(row).center());
}

}  // namespace tessora::ScenarioWidgets
