#pragma once

#include <QApplication>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QDialog;
class QLabel;
class QListView;

namespace tessora {

class DocumentDetailView;
class ScriptedScenario;

// What the scripted scenarios use to find widgets and to click and type into them as a user would.
// GUI thread only.
namespace ScenarioWidgets {

// The first shown widget of the type (with the object name, when one is given) within `root`; null
// when there is none or no root.
template <typename Widget = QWidget>
Widget* shown(const QWidget* root, const QString& name = {}) {
    if (!root) return nullptr;
    for (Widget* widget : root->findChildren<Widget*>(name))
        if (widget->isVisible()) return widget;
    return nullptr;
}

// The shown button with that text within `parent`; null when there is none.
QAbstractButton* buttonTitled(const QWidget* parent, const QString& title);

// The sheet (a window-modal dialog) on show with the title, anywhere; null while none is.
QDialog* sheet(const QString& title);

// Whether the window is the active one; false for none.
bool active(const QWidget* window);

// Whether keys typed now reach the window: it is the active one and the keyboard focus lies within it
// (a window shown may get the focus from the window manager only a while later).
bool takesKeys(const QWidget* window);

// The text with its line breaks as blanks, as one line of a report.
QString oneLine(QString text);

// The label's whole text: for a text label that shortens its text to its width, the text it was given,
// not the part it shows while a layout has yet to give it room.
QString wholeText(const QLabel& label);

// A left click at `at`, or in the widget's middle.
void click(QWidget* widget, QPoint at = {});

// Types the text into the widget key by key; letters beyond ASCII (umlauts, dashes) come as the key of
// a German keyboard or, without one, as their text alone, as an input method sends them.
void type(QWidget* widget, const QString& text);

// The message of the toast the library window shows, as one line; empty while it shows none.
QString shownToast(const ScriptedScenario& s);

// The document pane of the detail column while it is on show; null otherwise.
DocumentDetailView* shownPane(const ScriptedScenario& s);

// Runs `act` from the event loop, after the step that asked for it.
void later(ScriptedScenario& s, std::function<void()> act);

// The modal dialog in front, when it has that title.
template <typename Dialog>
Dialog* dialogTitled(const QString& title) {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() && dialog->windowTitle() == title ? dialog : nullptr;
}

// The steps that answer the folder panel of that title: they type the path of `folder` into its field
// and press the button titled `confirm`.
void chooseFolder(ScriptedScenario& s, const QString& title, std::function<QString()> folder,
                  const QString& confirm);

// The library window's list of documents, its row of the document of that name (invalid while it shows
// none), and a click on that row, scrolled into view.
QListView* list(const ScriptedScenario& s);
QModelIndex listedRow(const ScriptedScenario& s, const QString& name);
void clickRow(const ScriptedScenario& s, const QString& name);

}  // namespace ScenarioWidgets
}  // namespace tessora
