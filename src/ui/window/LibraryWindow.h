#pragma once

#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include "model/AppState.h"
#include "ui/window/WindowParts.h"

namespace tessora {

class DocumentListView;
class SidebarView;
class StatusOverlay;

// The library window: a toolbar (the import menu, "Neue Gruppe", "Informationen", "Hilfe" and the
// full-text search field) above three columns side by side, the sidebar, the document list and the
// detail column, each at its own minimum, ideal and maximum width; the status overlay over their bottom
// edge, the model's error alerts and the sheets the model asks for.
//
// It keeps no state of its own but the search field's focus and the search task: the field shows and
// writes the model's searchText, and every change of searchText (also one the model makes) restarts
// the task, which searches once the text has rested for the search debounce, or, for a text of white
// space only, empties the hits and reloads the list at once; the first showing of the window runs the
// task once too, on the next turn of the event loop. Each change of searchFocusRequest (not its value
// when the window is made) moves the keyboard focus into the field. Esc in the field empties it (the list
// of the scope returns at once), and in the empty field gives the keyboard to the document list.
//
// Files and folders dropped anywhere on the window that no more specific target takes (a group row of
// the sidebar is one) are imported into the inbox, all of one drop together in their order; a dragged
// document is refused everywhere but on a group row, and so are drops that offer no local file. No
// toolbar item is ever disabled and none has a keyboard shortcut: the menu bar has them. GUI thread
// only; the model must outlive the window.
class LibraryWindow : public QWidget {
    Q_OBJECT

public:
    LibraryWindow(AppState& state, const WindowParts& parts, QWidget* parent = nullptr);
    ~LibraryWindow() override;

    QToolBar* toolBar() const { return toolBar_; }
    QLineEdit* searchField() const { return search_; }
    QMenu* importMenu() const { return importMenu_; }
    QSplitter* columns() const { return columns_; }
    SidebarView* sidebar() const { return sidebar_; }
    DocumentListView* documentList() const { return documentList_; }
    QWidget* detailColumn() const { return detail_; }
    StatusOverlay* overlay() const { return overlay_; }

    static inline const QString searchPrompt = QStringLiteral("Volltext durchsuchen");

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar(const WindowParts& parts);
    // Starts the search task afresh for the model's search text.
    void restartSearch();
    // Takes a drop for the window: whether it offered files, which then go to the inbox.
    bool takeDrop(QDropEvent& event, bool drop);

    AppState& state_;
    QToolBar* toolBar_ = nullptr;
    QMenu* importMenu_ = nullptr;
    QAction* inspector_ = nullptr;
    QLineEdit* search_ = nullptr;
    QSplitter* columns_ = nullptr;
    SidebarView* sidebar_ = nullptr;
    DocumentListView* documentList_ = nullptr;
    QWidget* detail_ = nullptr;
    StatusOverlay* overlay_ = nullptr;
    QTimer searchWait_;
    bool shownOnce_ = false;
};

}  // namespace tessora
