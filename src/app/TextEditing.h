#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>

class QKeyEvent;

namespace tessora {

// The "Bearbeiten" menu's text-editing group, "Rückgängig" to "Alles auswählen", and the keys that text
// fields keep for themselves.
//
// Each item acts on the widget that has the keyboard focus and is enabled only while that widget can do
// it: a text field for all six, that is a line edit or a text edit (plain or rich), or the line edit
// inside a spin box, a date or time edit or an editable combo box; an item view that selects several rows
// for "Alles auswählen"; any other widget for an edit whose standard key it claims (a ShortcutOverride it
// accepts), which then gets that key, as the PDF viewer copies its text selection.
//
// While a text field has the keyboard, the keys it uses for editing reach the field and never a menu
// item that has the same key elsewhere: Strg+Rücktaste and Strg+Entf delete a word, and in a multi-line
// field Return and Umschalt+Return break the line. A read-only field and a label whose text the keyboard
// selects keep the same keys: there they select and copy or do nothing. Strg+Return edits in no text field
// (Qt's text edits ignore it), so it stays the menus' key everywhere.
//
// Where the focused widget keeps no undo of its own (it shows no text cursor and claims no Strg+Z: a
// list, a button, a combo box that takes no text, nothing), "Rückgängig" undoes the last document command
// that can be undone instead, if there is one, and says which ("Rückgängig: Ablegen"). GUI thread only.
class TextEditing : public QObject {
    Q_OBJECT

public:
    enum class Edit { undo, redo, cut, copy, paste, selectAll };
    static constexpr std::array edits{Edit::undo, Edit::redo,  Edit::cut,
                                      Edit::copy, Edit::paste, Edit::selectAll};

    // Adds the group's items to the menu, in the order of `edits`, and watches the application's keys
    // and focus from now on. Becomes the menu's child.
    explicit TextEditing(QMenu& menu);
    ~TextEditing() override;

    static QString title(Edit edit);
    static QKeySequence shortcut(Edit edit);

    // Whether the widget (possibly null) can carry the edit out now, and carrying it out (nothing when it
    // cannot).
    static bool canEdit(QWidget* widget, Edit edit);
    static void edit(QWidget* widget, Edit edit);

    // Whether the key belongs to the widget (the focus widget, which for a spin box or a combo box is the
    // box itself) as a text field's editing key that a menu must not take.
    static bool keepsKey(const QWidget* widget, const QKeyEvent& key);

    QAction* action(Edit edit) const { return actions_[static_cast<size_t>(edit)]; }

    // The undo of document commands: the title of the command it would undo now (empty when none), and
    // that undo. Set once by whoever builds the menus; call refreshEnabled() when the title may change.
    struct DocumentUndo {
        std::function<QString()> title;
        std::function<void()> undo;
    };
    void setDocumentUndo(DocumentUndo undo);
    // Whether the widget (possibly null) keeps Strg+Z for an undo of its own, so that "Rückgängig" is
    // its undo and never the documents'.
    static bool keepsUndo(QWidget* widget);
    // Brings the items' enabled states and the undo's title up to date.
    void refreshEnabled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focus);
    void undo();

    std::array<QAction*, edits.size()> actions_{};
    QPointer<QWidget> focus_;
    QList<QMetaObject::Connection> focusSignals_;
    DocumentUndo documentUndo_;
};

}  // namespace tessora
