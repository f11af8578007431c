#pragma once

#include <QMimeData>
#include <QSet>
#include <QTreeView>
#include <QWidget>

#include "model/AppState.h"

namespace tessora {

class SidebarModel;

// The first column of the library window: the library's scopes with their counts, the group tree with
// each group's colour and count, the import folder's menu and the tags with their counts, one tree of
// rows (SidebarModel). It keeps no state of its own beyond which groups are unfolded: choosing a row
// calls selectSidebar() with its scope (none when the selection is cleared), and a scope the model
// chooses is shown selected, its groups unfolded as far as needed; nothing is written back.
//
// Groups: the "+" in the groups' title makes a top-level group, a group's context menu a subgroup, a new
// name or its deletion (SidebarMenus). A group row takes two kinds of drops: a document dragged from
// this application (DocumentDrag), which is filed into the group, and files or folders, which are
// imported as filed documents of the group. A drag of a document also carries its stored file, so a
// drop is a document drop whenever it carries a document and a file drop only otherwise. Other drops,
// and drops anywhere but on a group row, are refused; nothing is highlighted while something is
// dragged over the sidebar.
//
// The column is at least 200, ideally 238 and at most 320 pixels wide. GUI thread only.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    explicit SidebarView(AppState& state, QWidget* parent = nullptr);
    ~SidebarView() override;

    QSize sizeHint() const override;
    // The tree of rows, for the window's keyboard focus and for tests.
    QTreeView* treeView() const { return tree_; }
    SidebarModel* rows() const { return model_; }

    // Whether the drag, from `source`, would be taken by the row at `index`: a group row and a drag of a
    // document of this application, or of at least one local file or folder.
    bool acceptsDrop(const QModelIndex& index, const QMimeData* data, const QObject* source) const;
    // Takes the drop on the row at `index`: files the dragged document into the group, or imports the
    // dragged files and folders into it, in the order given. Whether the drop was taken.
    bool drop(const QModelIndex& index, const QMimeData* data, const QObject* source);

    // Opens the import folder's menu below its row; returns when the menu has closed.
    void openImportFolderMenu();

private:
    class Tree;
    friend class Tree;

    void syncRows();
    void restoreExpansion();
    // Shows the model's scope selected in the tree.
    void applySelection();
    // Writes the tree's selection into the model.
    void writeSelection();
    void showContextMenu(const QPoint& position);
    // A click or key press on a row that does something other than select it.
    void activate(const QModelIndex& index, const QPoint& position, bool byPointer);

    AppState& state_;
    QTreeView* tree_;
    SidebarModel* model_;
    QSet<qint64> expandedFolders_;
    bool applyingSelection_ = false;
    bool writingSelection_ = false;
    bool restoring_ = false;
};

}  // namespace tessora
