// The sidebar shows the model's lists and nothing of its own. Its selection is kept from echoing the way
// the document list's is: a scope the model announces is shown without being written back, one the user
// chooses is written without being shown again, and while the rows are rebuilt nothing is written.
// Which groups are unfolded is the one thing the view remembers, by group id, so that a rebuilt tree
// opens as it was.
#include "ui/window/SidebarView.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "ui/window/DocumentDrag.h"
#include "ui/window/SidebarMenus.h"
#include "ui/window/SidebarModel.h"
#include "ui/window/SidebarRowDelegate.h"

namespace tessora {

namespace {

constexpr int columnMinimum = 200;
constexpr int columnIdeal = 238;
constexpr int columnMaximum = 320;

using Kind = SidebarModel::Kind;

}  // namespace

// The tree itself: only rows with a scope are ever selected, the import folder's row opens its menu,
// the "+" of the groups' title makes a group, a group's triangle unfolds it, and drops go to the group
// rows alone.
class SidebarView::Tree : public QTreeView {
public:
    // The handlers read the sidebar's model, so SidebarView has to create the model before this
    // tree.
    Tree(SidebarView& sidebar) : QTreeView(&sidebar), sidebar_(sidebar) {}

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        // NoUpdate keeps the present selection when the click lands on empty space or on a row
        // that cannot be selected. Otherwise such a click could clear the selection, which
        // writeSelection() would pass on as no scope.
        if (!index.isValid() || !(index.flags() & Qt::ItemIsSelectable)) return QItemSelectionModel::NoUpdate;
        return QTreeView::selectionCommand(index, event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // A group's context menu acts on that group without choosing it as the scope.
        if (event->button() == Qt::RightButton) {
            // The press never reaches QTreeView, which would select the row. The menu itself comes
            // through customContextMenuRequested.
            event->accept();
            return;
        }
        const QModelIndex index = indexAt(event->position().toPoint());
        // Over empty space row() still answers, with a section row, so reading it before the
        // validity check is fine.
        const SidebarModel::Row& row = sidebar_.model_->row(index);
        if (event->button() == Qt::LeftButton && index.isValid()) {
            const QRect rect = visualRect(index);
            if (row.kind == Kind::importFolder) {
                event->accept();
                // Blocks until the menu has closed. The rows can be rebuilt meanwhile, so neither
                // the index nor the row may be used afterwards.
                sidebar_.openImportFolderMenu();
                return;
            }
            if (isAddButton(index, event->position())) {
                // The press is only noted; the group is made on release, so moving off the button
                // before letting go cancels it.
                pressedAdd_ = true;
                event->accept();
                return;
            }
            // Uses the same condition as the delegate, so only a drawn triangle reacts. The area
            // is 3 pixels larger on each side, 18 by 18 in all. The press ends here, so folding a
            // group does not select it.
            if (row.kind == Kind::folder && model()->hasChildren(index) &&
                SidebarRowDelegate::disclosureRect(rect, row.depth)
                    .adjusted(-3, -3, 3, 3)
                    .contains(event->position())) {
                // This emits expanded or collapsed, whose handlers in SidebarView update the
                // remembered group ids.
                setExpanded(index, !isExpanded(index));
                event->accept();
                return;
            }
        }
        QTreeView::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // The flag is cleared first, wherever the release happens. QTreeView did not see the
        // press, so it is not given this release either.
        if (pressedAdd_) {
            pressedAdd_ = false;
            event->accept();
            if (isAddButton(indexAt(event->position().toPoint()), event->position()))
                sidebar_.state_.beginNewFolder(std::nullopt);
            return;
        }
        QTreeView::mouseReleaseEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        const Kind kind = sidebar_.model_->row(index).kind;
        // Qt sends the second press of a quick pair as a double click. Passing it on for a section
        // would let the tree fold it. Group rows do go on to QTreeView, which toggles them.
        if (kind == Kind::importFolder || kind == Kind::section) {
            event->accept();  // the first click did what these rows do
            return;
        }
        QTreeView::mouseDoubleClickEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        // The test uses the current row and not the selected one, since a row that cannot be
        // selected may still be current. Without a current row, row() gives a section row and the
        // key goes on to QTreeView.
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            sidebar_.model_->row(currentIndex()).kind == Kind::importFolder) {
            event->accept();
            sidebar_.openImportFolderMenu();
            return;
        }
        QTreeView::keyPressEvent(event);
    }

    void dragEnterEvent(QDragEnterEvent* event) override {
        // Taken for now so that the moves follow; each move says whether its row takes it.
        if (event->mimeData()->hasText() || event->mimeData()->hasUrls())
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        // Qt may skip further move events while the pointer stays in the rectangle handed over, so
        // the answer has to hold for the whole row. It does, because acceptsDrop() looks only at
        // the row and the data.
        if (sidebar_.acceptsDrop(index, event->mimeData(), event->source())) {
            // Always a copy, so that the source of the drag is not told that its files were moved
            // away.
            event->setDropAction(Qt::CopyAction);
            event->accept(visualRect(index));
        } else {
            event->ignore(visualRect(index));
        }
    }

    void dragLeaveEvent(QDragLeaveEvent* event) override { event->accept(); }

    void dropEvent(QDropEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        // The row is looked up and checked again here, independently of the last move event.
        if (sidebar_.drop(index, event->mimeData(), event->source())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

private:
    bool isAddButton(const QModelIndex& index, QPointF position) const {
        // The validity check matters: when the section is not shown, sectionIndex() is invalid
        // too, and two invalid indexes compare equal. visualRect() and the mouse position are both
        // in viewport coordinates.
        return index.isValid() && index == sidebar_.model_->sectionIndex(QStringLiteral("Gruppen")) &&
               SidebarRowDelegate::addButtonRect(visualRect(index)).contains(position);
    }

    SidebarView& sidebar_;
    // True from a press on the "+" until the next release.
    bool pressedAdd_ = false;
};

SidebarView::SidebarView(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setMinimumWidth(columnMinimum);
    setMaximumWidth(columnMaximum);

    // The order counts: the tree's handlers use model_, and setModel() creates the selection model
    // that is connected below.
    model_ = new SidebarModel(state_, this);
    tree_ = new Tree(*this);
    tree_->setObjectName(QStringLiteral("sidebar"));
    tree_->setModel(model_);
    tree_->setItemDelegate(new SidebarRowDelegate(tree_));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setIndentation(0);
    tree_->setItemsExpandable(true);
    tree_->setExpandsOnDoubleClick(true);
    // Row heights differ by kind, from a gap of 6 to a full row, so the tree must ask the delegate
    // for each.
    tree_->setUniformRowHeights(false);
    tree_->setAnimated(false);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Needed for the delegate's hover tint, as the pointer usually moves here with no button
    // pressed.
    tree_->setMouseTracking(true);
    tree_->viewport()->setAttribute(Qt::WA_Hover);
    tree_->setDragEnabled(false);
    tree_->setAcceptDrops(true);
    tree_->viewport()->setAcceptDrops(true);
    tree_->setDropIndicatorShown(false);
    tree_->setDragDropMode(QAbstractItemView::DropOnly);
    // The sidebar lies on the window's colour, the list beside it on the view colour.
    tree_->viewport()->setBackgroundRole(QPalette::Window);
    tree_->setBackgroundRole(QPalette::Window);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);

    // Bound to the selection model of this setModel() call; setting a model again would replace it
    // and leave this connection behind.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SidebarView::writeSelection);
    connect(tree_, &QWidget::customContextMenuRequested, this, &SidebarView::showContextMenu);
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        const SidebarModel::Row& row = model_->row(index);
        // Only unfolding outside restoreExpansion() is remembered. A folder row must carry its
        // folder here, as it is read without a check.
        if (!restoring_ && row.kind == Kind::folder) expandedFolders_.insert(row.folder->id);
    });
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        const SidebarModel::Row& row = model_->row(index);
        if (row.kind == Kind::section)
            tree_->expand(index);  // sections stay open
        else if (!restoring_ && row.kind == Kind::folder)
            expandedFolders_.remove(row.folder->id);
    });
    // A reset folds the tree and drops its selection. The tree's own handler was connected
    // earlier, in setModel(), and so runs first. Groups are unfolded before the selection is
    // applied, so that scrolling works on the final layout.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        restoreExpansion();
        applySelection();
    });

    // Any of these changes reads all the rows again; sync() itself decides between updating rows
    // and a reset.
    for (auto signal : {&AppState::countsChanged, &AppState::folderNodesChanged, &AppState::tagListChanged})
        connect(&state_, signal, this, &SidebarView::syncRows);
    if (AppSettings* settings = state_.settings().get())
        connect(settings, &AppSettings::libraryRootPathChanged, this, &SidebarView::syncRows);
    connect(&state_, &AppState::sidebarSelectionChanged, this, &SidebarView::applySelection);

    // No reset is announced for the rows the model already has, so the first state is applied by
    // hand.
    restoreExpansion();
    applySelection();
}

SidebarView::~SidebarView() = default;

QSize SidebarView::sizeHint() const { return {columnIdeal, QWidget::sizeHint().height()}; }

void SidebarView::syncRows() {
    {
        // Selection changes caused by the rebuild must not reach writeSelection(), or a reload
        // could erase the chosen scope. The guard restores the earlier value and not simply false,
        // so when a reset calls applySelection() inside sync(), the end of its inner guard leaves
        // the flag set.
        const QScopedValueRollback guard(applyingSelection_, true);
        model_->sync();
    }
    // Also needed when no reset took place. After a reset it runs a second time, finds the row
    // selected and only scrolls.
    applySelection();
}

void SidebarView::restoreExpansion() {
    // Keeps the expanded handler from changing expandedFolders_ while it is being read below.
    const QScopedValueRollback guard(restoring_, true);
    QSet<qint64> present;
    // A std::function, because the lambda calls itself for the rows inside each row.
    const std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
        for (int row = 0; row < model_->rowCount(parent); ++row) {
            const QModelIndex index = model_->index(row, 0, parent);
            const SidebarModel::Row& shown = model_->row(index);
            if (shown.kind == Kind::section) {
                tree_->expand(index);
            } else if (shown.kind == Kind::folder) {
                present.insert(shown.folder->id);
                if (expandedFolders_.contains(shown.folder->id)) tree_->expand(index);
            }
            // Goes into folded groups as well, so an unfolded subgroup keeps its state under a
            // folded parent and its id counts as present. With 3 and 7 remembered and only 3 and 4
            // in the tree, 3 remains.
            visit(index);
        }
    };
    visit({});
    // A group that is gone is forgotten, so that a new group with its id starts folded.
    expandedFolders_.intersect(present);
}

void SidebarView::applySelection() {
    // Called back while writeSelection() is storing the user's choice: the tree already shows it.
    if (writingSelection_) return;
    const QScopedValueRollback guard(applyingSelection_, true);
    QItemSelectionModel* selection = tree_->selectionModel();
    const AppState::OptionalSidebarItem& item = state_.sidebarSelection();
    const QModelIndex index = item ? model_->indexOf(*item) : QModelIndex();
    // No scope, or one without a row. The tree shows nothing selected, but the guard stops this
    // from being written, so the model keeps its scope.
    if (!index.isValid()) {
        selection->clearSelection();
        return;
    }
    // Left alone when this row is already the only one selected.
    if (selection->selectedIndexes() != QModelIndexList{index})
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // Also unfolds the groups around the row. That happens outside restoreExpansion(), so these
    // groups are remembered as unfolded.
    tree_->scrollTo(index);
}

void SidebarView::writeSelection() {
    // The change came from the model or from a rebuild, not from the user.
    if (applyingSelection_) return;
    const QScopedValueRollback guard(writingSelection_, true);
    // Single selection, so the first index is the only one. An empty list leaves the item unset,
    // which tells the model that no scope is chosen.
    const QModelIndexList selected = tree_->selectionModel()->selectedIndexes();
    AppState::OptionalSidebarItem item;
    if (!selected.isEmpty()) item = model_->row(selected.front()).item;
    state_.selectSidebar(item);
}

void SidebarView::showContextMenu(const QPoint& position) {
    const QModelIndex index = tree_->indexAt(position);
    const SidebarModel::Row& row = model_->row(index);
    // Empty space gives a section row, so it ends here as well.
    if (row.kind != Kind::folder) return;
    QMenu menu(this);
    SidebarMenus::addFolderEntries(menu, state_, *row.folder);
    menu.exec(tree_->viewport()->mapToGlobal(position));
}

void SidebarView::openImportFolderMenu() {
    const QModelIndex footer = model_->firstOf(Kind::importFolder);
    if (!footer.isValid()) return;
    QMenu menu(this);
    SidebarMenus::addImportFolderEntries(menu, state_);
    // Viewport coordinates, hence the mapping through the viewport and not through the tree.
    const QRect rect = tree_->visualRect(footer);
    menu.exec(tree_->viewport()->mapToGlobal(rect.bottomLeft() + QPoint(6, 0)));
}

bool SidebarView::acceptsDrop(const QModelIndex& index, const QMimeData* data, const QObject* source) const {
    // An invalid index counts as a section row and is refused with the others.
    if (!data || model_->row(index).kind != Kind::folder) return false;
    return DocumentDrag::documentID(data, source).has_value() ||
           !DocumentDrag::droppedFiles(data, source).isEmpty();
}

bool SidebarView::drop(const QModelIndex& index, const QMimeData* data, const QObject* source) {
    // Checked again because drop() is public and can be called without a preceding drag move.
    if (!acceptsDrop(index, data, source)) return false;
    // Copied out now, since the rows may be rebuilt before the queued call runs.
    const qint64 folderID = model_->row(index).folder->id;
    // The model's work runs once the drop has been answered, outside the platform's drag handling.
    if (const std::optional<qint64> documentID = DocumentDrag::documentID(data, source)) {
        // With state_ as the context object, Qt discards the queued call if the state is destroyed
        // first.
        QMetaObject::invokeMethod(
            &state_, [state = &state_, id = *documentID, folderID] { state->file(id, folderID); },
            Qt::QueuedConnection);
    } else {
        // The paths are read while the call is being queued, not when it runs: the drag's data
        // need not outlive the drop.
        QMetaObject::invokeMethod(
            &state_,
            [state = &state_, paths = DocumentDrag::droppedFiles(data, source), folderID] {
                state->importFiles(paths, folderID, DocumentState::filed);
            },
            Qt::QueuedConnection);
    }
    return true;
}

}  // namespace tessora
