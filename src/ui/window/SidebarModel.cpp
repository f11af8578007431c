/*
 * Presents the sidebar as a tree model built from the state's counts, groups, settings and tags.
 * build() lays the tree out as a flat vector in which a parent comes before its children, and a
 * model index carries the node's place in that vector as its internal id. sync() builds the tree
 * anew and compares it with the current one: the same shape is updated row by row, a different one
 * resets the model. A change in the state therefore shows once sync() has run.
 */
#include "ui/window/SidebarModel.h"

#include "ui/window/Color.h"

namespace tessora {

namespace {

const QString libraryTitle = QStringLiteral("Bibliothek");
const QString foldersTitle = QStringLiteral("Gruppen");
const QString tagsTitle = QStringLiteral("Stichwörter");

SidebarModel::Row scopeRow(const QString& symbol, const QString& title, std::optional<qint64> count,
                           SidebarItem item, const QString& toolTip = {}) {
    SidebarModel::Row row;
    row.kind = SidebarModel::Kind::scope;
    row.symbol = symbol;
    row.title = title;
    row.count = count;
    row.item = std::move(item);
    row.toolTip = toolTip;
    return row;
}

// The depth counts from the groups directly under the section, which have 0, and not from the root
// of the model.
SidebarModel::Row folderRow(const LibraryFolder& folder, int depth) {
    SidebarModel::Row row;
    row.kind = SidebarModel::Kind::folder;
    row.symbol = QStringLiteral("folder");
    row.title = folder.name;
    row.count = folder.totalCount;
    row.item = SidebarItem::folder(folder.id);
    row.folder = folder;
    if (folder.colorHex) row.colour = Color::fromHex(*folder.colorHex);
    row.depth = depth;
    return row;
}

// The identity of a row: what it stands for, apart from what it shows.
bool sameRow(const SidebarModel::Row& a, const SidebarModel::Row& b) {
    // Sections are given no item, so their titles tell them apart. For other rows the title does
    // not count: a renamed group keeps its id and stays the same row, while a renamed tag is a new
    // one.
    return a.kind == b.kind && a.item == b.item &&
           (a.kind != SidebarModel::Kind::section || a.title == b.title);
}

}  // namespace

// With no groups and no tags, the vector holds "Bibliothek" at 0, its four rows at 1 to 4,
// "Gruppen" at 5 with its placeholder at 6, and the footer at 7 with the import folder at 8; top_
// is then 0, 5, 7.
SidebarModel::SidebarModel(AppState& state, QObject* parent) : QAbstractItemModel(parent), state_(state) {
    nodes_ = build();
    for (int i = 0; i < int(nodes_.size()); ++i)
        if (nodes_[size_t(i)].parent < 0) top_.push_back(i);
}

// Nodes refer to each other by place in the vector, not by pointer, because the vector may move
// its elements as it grows.
std::vector<SidebarModel::Node> SidebarModel::build() const {
    std::vector<Node> nodes;
    const auto add = [&nodes](Row row, int parent) {
        const int node = int(nodes.size());
        Node added;
        added.row = std::move(row);
        added.parent = parent;
        if (parent >= 0) {
            // The position is the node's row among its siblings, so it is read before the node
            // joins the list.
            added.position = int(nodes[size_t(parent)].children.size());
            nodes[size_t(parent)].children.push_back(node);
        }
        nodes.push_back(std::move(added));
        return node;
    };
    int sections = 0;
    const auto section = [&](const QString& title) {
        Row row;
        row.title = title;
        const int node = add(std::move(row), -1);
        // Sections have no parent whose children could number them, so a counter does; it has to
        // match their order in top_.
        nodes[size_t(node)].position = sections++;
        return node;
    };

    const LibraryCounts& counts = state_.counts();
    const int library = section(libraryTitle);
    add(scopeRow(QStringLiteral("tray"), QStringLiteral("Posteingang"), counts.inbox, SidebarItem::inbox(),
                 QStringLiteral("Neu importierte Dokumente, die noch einsortiert werden müssen")),
        library);
    add(scopeRow(QStringLiteral("doc.on.doc"), QStringLiteral("Alle Dokumente"), counts.all,
                 SidebarItem::all()),
        library);
    add(scopeRow(QStringLiteral("clock"), QStringLiteral("Zuletzt hinzugefügt"), std::nullopt,
                 SidebarItem::recent()),
        library);
    add(scopeRow(QStringLiteral("trash"), QStringLiteral("Papierkorb"), counts.trash, SidebarItem::trash()),
        library);

    const int folders = section(foldersTitle);
    if (state_.folderNodes().empty()) {
        Row row;
        row.kind = Kind::noFolders;
        row.title = QStringLiteral("Noch keine Gruppen");
        add(std::move(row), folders);
    } else {
        // Depth first: a group is followed by its whole subtree before its next sibling. The
        // std::function lets the lambda call itself.
        const std::function<void(const FolderNode&, int, int)> addTree = [&](const FolderNode& node,
                                                                             int parent, int depth) {
            const int added = add(folderRow(node.folder, depth), parent);
            for (const FolderNode& child : node.children) addTree(child, added, depth + 1);
        };
        for (const FolderNode& node : state_.folderNodes()) addTree(node, folders, 0);
    }

    const int footer = section(QString());
    Row importFolder;
    importFolder.kind = Kind::importFolder;
    importFolder.symbol = QStringLiteral("folder.badge.gearshape");
    importFolder.title = QStringLiteral("Importordner");
    if (const AppSettings* settings = state_.settings().get())
        importFolder.toolTip = settings->importFolderPath();
    add(std::move(importFolder), footer);

    // The section exists only while there are tags, so the first tag added or the last one removed
    // changes the shape.
    if (!state_.tagList().empty()) {
        const int tags = section(tagsTitle);
        for (const TagCount& tag : state_.tagList()) {
            Row row;
            row.kind = Kind::tag;
            row.symbol = QStringLiteral("number");
            row.title = tag.name;
            row.count = tag.count;
            row.item = SidebarItem::tag(tag.name);
            add(std::move(row), tags);
        }
    }
    return nodes;
}

// Compares structure and identity, not content. When it holds, each index given out still stands
// for the same row.
bool SidebarModel::sameShape(const std::vector<Node>& next) const {
    if (next.size() != nodes_.size()) return false;
    for (size_t i = 0; i < next.size(); ++i) {
        const Node& a = nodes_[i];
        const Node& b = next[i];
        if (a.parent != b.parent || a.position != b.position || !sameRow(a.row, b.row)) return false;
    }
    return true;
}

void SidebarModel::sync() {
    std::vector<Node> next = build();
    if (!sameShape(next)) {
        // A reset invalidates all indexes, and views lose their selection and expanded rows with
        // it, so it is kept for changes of shape. The nodes and top_ must both be replaced before
        // endResetModel(), when views read the model again.
        beginResetModel();
        nodes_ = std::move(next);
        top_.clear();
        for (int i = 0; i < int(nodes_.size()); ++i)
            if (nodes_[size_t(i)].parent < 0) top_.push_back(i);
        endResetModel();
        return;
    }
    for (size_t i = 0; i < next.size(); ++i) {
        // A new count or title ends up here: only rows that differ are replaced and announced, and
        // their indexes stay valid.
        if (nodes_[i].row == next[i].row) continue;
        nodes_[i].row = std::move(next[i].row);
        const QModelIndex changed = indexOfNode(int(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

QModelIndex SidebarModel::indexOfNode(int node) const {
    // A section's parent is -1, which gives the invalid index, Qt's sign for the root.
    if (node < 0 || node >= int(nodes_.size())) return {};
    return createIndex(nodes_[size_t(node)].position, 0, quintptr(node));
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    // The internal id leads straight to the parent's node; an invalid parent means the sections.
    const std::vector<int>& siblings = parent.isValid() ? nodes_[size_t(parent.internalId())].children : top_;
    if (row >= int(siblings.size())) return {};
    return indexOfNode(siblings[size_t(row)]);
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return indexOfNode(nodes_[size_t(child.internalId())].parent);
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(top_.size());
    // By Qt's convention only the first column has children.
    if (parent.column() != 0) return 0;
    return int(nodes_[size_t(parent.internalId())].children.size());
}

int SidebarModel::columnCount(const QModelIndex&) const { return 1; }

bool SidebarModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Row& shown = row(index);
    // Only the title and the tooltip are served by role; the symbol, count, colour and depth are
    // read through row().
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return shown.title;
        case Qt::ToolTipRole:
            return shown.toolTip.isEmpty() ? QVariant() : QVariant(shown.toolTip);
        default:
            return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Sections, the placeholder and the import folder have no item, so they are enabled but cannot
    // be selected.
    return row(index).item ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

const SidebarModel::Row& SidebarModel::row(const QModelIndex& index) const {
    // An invalid or foreign index gets this shared empty row, so callers need no null check.
    // Otherwise the reference points into nodes_ and must not be kept across sync(), which may
    // replace the vector.
    static const Row none;
    if (!index.isValid() || index.model() != this) return none;
    return nodes_[size_t(index.internalId())].row;
}

QModelIndex SidebarModel::indexOf(const SidebarItem& item) const {
    // Rows without an item never match, and the first match in build order wins.
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].row.item == item) return indexOfNode(int(i));
    return {};
}

QModelIndex SidebarModel::firstOf(Kind kind) const {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].row.kind == kind) return indexOfNode(int(i));
    return {};
}

QModelIndex SidebarModel::sectionIndex(const QString& title) const {
    // Only top-level nodes are searched, so a group named like a section is not mistaken for it.
    for (const int node : top_)
        if (nodes_[size_t(node)].row.title == title) return indexOfNode(node);
    return {};
}

}  // namespace tessora
