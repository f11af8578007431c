#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <optional>
#include <vector>

#include "model/AppState.h"

namespace tessora {

// The rows of the sidebar, built from the model's counts, group tree and tags, as a tree of sections:
// "Bibliothek" with the four scopes, "Gruppen" with the group tree (or the line "Noch keine Gruppen"),
// a section without a title holding the import folder's row, and "Stichwörter" with the tags while there
// are any. The section rows are the top level; every other row lies inside its section, the groups
// nested as in the tree.
//
// sync() reads the model again. When the rows stay the same (the same scopes, groups by id in the same
// places, tags by name) only the changed rows announce new data, so a reload keeps the view's
// selection, expansion and scroll position; any other change resets the rows. GUI thread only.
class SidebarModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum class Kind { section, scope, folder, noFolders, importFolder, tag };

    struct Row {
        Kind kind = Kind::section;
        QString title;
        QString symbol;                   // the symbol name drawn before the title; empty for none
        std::optional<qint64> count;      // drawn when present and, except for tags, above zero
        std::optional<SidebarItem> item;  // the selection value; absent: the row cannot be selected
        std::optional<LibraryFolder> folder;
        std::optional<QColor> colour;  // the group's own colour; absent: the accent colour
        int depth = 0;                 // a group's level in the tree, 0 at the top
        QString toolTip;

        bool operator==(const Row&) const = default;
    };

    explicit SidebarModel(AppState& state, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    // The title as display text and the tooltip; row() gives the rest.
    QVariant data(const QModelIndex& index, int role) const override;
    // Rows with a selection value can be selected; all rows are enabled.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Reads the counts, the group tree, the tags and the import folder's path again.
    void sync();

    // The row at an index; a section row for an invalid index.
    const Row& row(const QModelIndex& index) const;
    // The row of a selection value; invalid when the sidebar shows none for it.
    QModelIndex indexOf(const SidebarItem& item) const;
    // The first row of the kind; invalid when there is none.
    QModelIndex firstOf(Kind kind) const;
    // The index of a section by its title ("Gruppen", …); invalid when it is not shown.
    QModelIndex sectionIndex(const QString& title) const;

private:
    struct Node {
        Row row;
        int parent = -1;   // -1 at the top level
        int position = 0;  // among its siblings
        std::vector<int> children;
    };

    std::vector<Node> build() const;
    // Whether `next` has the rows of the current nodes, each in the same place.
    bool sameShape(const std::vector<Node>& next) const;
    QModelIndex indexOfNode(int node) const;

    AppState& state_;
    std::vector<Node> nodes_;
    std::vector<int> top_;  // the section nodes in order
};

}  // namespace tessora
