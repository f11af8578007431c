// The menu items ask the focused widget what it can do through the widget's own interface where Qt has
// one (line and text edits, item views) and otherwise through the widget's answer to its standard key,
// the same answer that decides whether a key reaches the widget or a menu.
#include "app/TextEditing.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <optional>

#include "ui/window/Commands.h"

namespace tessora {

namespace {

bool clipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Whether the widget accepts the key as its own (the override that keeps it from the shortcuts).
bool claims(QWidget* widget, const QKeySequence& key) {
    const QKeyCombination pressed = key[0];
    QKeyEvent probe(QEvent::ShortcutOverride, pressed.key(), pressed.keyboardModifiers());
    probe.ignore();
    QCoreApplication::sendEvent(widget, &probe);
    return probe.isAccepted();
}

void press(QWidget* widget, const QKeySequence& key) {
    const QKeyCombination pressed = key[0];
    QKeyEvent down(QEvent::KeyPress, pressed.key(), pressed.keyboardModifiers());
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, pressed.key(), pressed.keyboardModifiers());
    QCoreApplication::sendEvent(widget, &up);
}

// What a text field offers, whichever kind it is.
struct TextField {
    bool writable = false;
    bool undo = false, redo = false, selection = false, paste = false, content = false;
};

template <typename Edit>
TextField documentField(const Edit& edit) {
    TextField field;
    field.writable = !edit.isReadOnly();
    field.undo = edit.document()->isUndoAvailable();
    field.redo = edit.document()->isRedoAvailable();
    field.selection = edit.textCursor().hasSelection();
    field.paste = edit.canPaste();
    field.content = !edit.document()->isEmpty();
    return field;
}

// The line edit that takes the widget's typed text: the widget itself, or the editor inside a spin box, a
// date or time edit or an editable combo box, which keep the keyboard focus for it; null for any other
// widget.
QLineEdit* lineEditOf(const QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(const_cast<QWidget*>(widget))) return line;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->lineEdit();
    if (qobject_cast<const QAbstractSpinBox*>(widget))
        return widget->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

std::optional<TextField> textField(const QWidget* widget) {
    if (const QLineEdit* line = lineEditOf(widget)) {
        const auto* spinBox = qobject_cast<const QAbstractSpinBox*>(widget);
        TextField field;
        field.writable = !line->isReadOnly() && !(spinBox && spinBox->isReadOnly());
        field.undo = line->isUndoAvailable();
        field.redo = line->isRedoAvailable();
        // A password's text is never copied out.
        field.selection = line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        field.paste = clipboardHasText();
        field.content = !line->text().isEmpty();
        return field;
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return documentField(*text);
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return documentField(*plain);
    return std::nullopt;
}

// Whether the widget shows a text cursor: a text field, editable or read-only, or a label whose text the
// keyboard selects.
bool showsTextCursor(const QWidget* widget) {
    if (textField(widget)) return true;
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label && label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard);
}

bool isMultiLine(const QWidget* widget) {
    return qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// Each edit's menu item with its key, and the slot by which a text field carries it out, in the order of
// the edits.
struct EditItem {
    const Command& command;
    const char* slot;
};
const EditItem editItems[] = {
    {commands::undo, "undo"}, {commands::redo, "redo"},   {commands::cut, "cut"},
    {commands::copy, "copy"}, {commands::paste, "paste"}, {commands::selectAll, "selectAll"},
};
static_assert(std::size(editItems) == TextEditing::edits.size());

const EditItem& itemOf(TextEditing::Edit edit) { return editItems[static_cast<size_t>(edit)]; }

}  // namespace

TextEditing::TextEditing(QMenu& menu) : QObject(&menu) {
    for (const Edit edit : edits) {
        QAction* item = menu.addAction(title(edit));
        item->setShortcut(shortcut(edit));
        item->setShortcutContext(Qt::WindowShortcut);
        connect(item, &QAction::triggered, this, [this, edit] {
            if (edit == Edit::undo) return undo();
            TextEditing::edit(focus_, edit);
        });
        actions_[static_cast<size_t>(edit)] = item;
    }
    connect(&menu, &QMenu::aboutToShow, this, &TextEditing::refreshEnabled);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TextEditing::refreshEnabled);
    qApp->installEventFilter(this);
    follow(QApplication::focusWidget());
}

TextEditing::~TextEditing() { qApp->removeEventFilter(this); }

QString TextEditing::title(Edit edit) { return itemOf(edit).command.item; }

QKeySequence TextEditing::shortcut(Edit edit) { return itemOf(edit).command.shortcut(); }

bool TextEditing::canEdit(QWidget* widget, Edit edit) {
    if (!widget) return false;
    if (const std::optional<TextField> field = textField(widget)) {
        switch (edit) {
            case Edit::undo:
                return field->writable && field->undo;
            case Edit::redo:
                return field->writable && field->redo;
            case Edit::cut:
                return field->writable && field->selection;
            case Edit::copy:
                return field->selection;
            case Edit::paste:
                return field->writable && field->paste;
            case Edit::selectAll:
                return field->content;
        }
        return false;
    }
    if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
        const QAbstractItemView::SelectionMode mode = view->selectionMode();
        return edit == Edit::selectAll && view->model() &&
               (mode == QAbstractItemView::ExtendedSelection || mode == QAbstractItemView::MultiSelection) &&
               view->model()->rowCount(view->rootIndex()) > 0;
    }
    return claims(widget, shortcut(edit));
}

void TextEditing::edit(QWidget* widget, Edit edit) {
    if (!canEdit(widget, edit)) return;
    if (textField(widget)) {
        QWidget* field = lineEditOf(widget);
        QMetaObject::invokeMethod(field ? field : widget, itemOf(edit).slot);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        view->selectAll();
    } else {
        press(widget, shortcut(edit));
    }
}

bool TextEditing::keepsKey(const QWidget* widget, const QKeyEvent& key) {
    // A read-only field keeps the keys as well: they select and copy there or do nothing, and a key meant
    // for the field never reaches a command on the document.
    if (!showsTextCursor(widget)) return false;
    // The keys with which the text controls of Qt edit, as the desktop binds them.
    static constexpr QKeySequence::StandardKey editing[] = {
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Cut,
        QKeySequence::Copy,
        QKeySequence::Paste,
        QKeySequence::SelectAll,
        QKeySequence::Backspace,
        QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
    };
    for (const QKeySequence::StandardKey standard : editing)
        if (key.matches(standard)) return true;
    // Strg+Rücktaste and Strg+Entf delete a word in every text field of the desktop, whatever binding
    // the platform theme reports.
    const QKeyCombination pressed = key.keyCombination();
    if (pressed == (Qt::CTRL | Qt::Key_Backspace) || pressed == (Qt::CTRL | Qt::Key_Delete)) return true;
    return isMultiLine(widget) && (key.matches(QKeySequence::InsertParagraphSeparator) ||
                                   key.matches(QKeySequence::InsertLineSeparator));
}

bool TextEditing::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        keepsKey(static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event)))
        event->accept();
    return QObject::eventFilter(watched, event);
}

void TextEditing::follow(QWidget* focus) {
    for (const QMetaObject::Connection& connection : focusSignals_) disconnect(connection);
    focusSignals_.clear();
    focus_ = focus;
    const auto refresh = [this] { refreshEnabled(); };
    if (QLineEdit* line = lineEditOf(focus)) {
        focusSignals_ << connect(line, &QLineEdit::textChanged, this, refresh)
                      << connect(line, &QLineEdit::selectionChanged, this, refresh);
    } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        focusSignals_ << connect(text, &QTextEdit::textChanged, this, refresh)
                      << connect(text, &QTextEdit::copyAvailable, this, refresh)
                      << connect(text, &QTextEdit::undoAvailable, this, refresh)
                      << connect(text, &QTextEdit::redoAvailable, this, refresh);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        focusSignals_ << connect(plain, &QPlainTextEdit::textChanged, this, refresh)
                      << connect(plain, &QPlainTextEdit::copyAvailable, this, refresh)
                      << connect(plain, &QPlainTextEdit::undoAvailable, this, refresh)
                      << connect(plain, &QPlainTextEdit::redoAvailable, this, refresh);
    }
    refreshEnabled();
}

void TextEditing::setDocumentUndo(DocumentUndo undo) {
    documentUndo_ = std::move(undo);
    refreshEnabled();
}

bool TextEditing::keepsUndo(QWidget* widget) {
    return widget && (showsTextCursor(widget) || claims(widget, shortcut(Edit::undo)));
}

void TextEditing::undo() {
    if (keepsUndo(focus_) || !documentUndo_.undo) return edit(focus_, Edit::undo);
    documentUndo_.undo();
}

void TextEditing::refreshEnabled() {
    for (const Edit edit : edits) action(edit)->setEnabled(canEdit(focus_, edit));
    const QString command = !keepsUndo(focus_) && documentUndo_.title ? documentUndo_.title() : QString();
    QAction* undoItem = action(Edit::undo);
    undoItem->setText(command.isEmpty() ? title(Edit::undo)
                                        : title(Edit::undo) + QStringLiteral(": ") + command);
    if (!command.isEmpty()) undoItem->setEnabled(true);
}

}  // namespace tessora
