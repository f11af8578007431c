// The list shows the model's list and nothing of its own. Two guards keep the selection from echoing:
// a selection the model announces is shown without being written back, and one the user makes is
// written without being shown again. While the rows change, the list's own selection updates are not
// written either; the model's selection is shown again once the rows are in place.
#include "ui/window/DocumentListView.h"

#include <QDrag>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/window/BusyIndicator.h"
#include "ui/window/Color.h"
#include "ui/window/DocumentContextMenu.h"
#include "ui/window/DocumentListEmptyState.h"
#include "ui/window/DocumentListFooter.h"
#include "ui/window/DocumentListHeader.h"
#include "ui/window/DocumentListModel.h"
#include "ui/window/DocumentRowDelegate.h"

namespace tessora {

namespace {

// The minimum and maximum bind the widget; the ideal is only the preferred width that sizeHint()
// reports.
constexpr int columnMinimum = 300;
constexpr int columnIdeal = 430;
constexpr int columnMaximum = 640;

// The list itself: a row is dragged alone, as its document, even inside a selection of several; and
// rows of different heights are laid out again when a suggestion changes a row's width budget.
class RowsView : public QListView {
public:
    using QListView::QListView;

protected:
    // Takes the current index instead of the selected ones, which is what limits the drag to one
    // row. No drag starts without a current row or when the model returns no data.
    void startDrag(Qt::DropActions) override {
        const QModelIndex index = currentIndex();
        if (!index.isValid()) return;
        QMimeData* data = model()->mimeData({index});
        if (!data) return;
        // The drag takes ownership of the data, and Qt deletes the QDrag itself once the drag is
        // over, so neither is freed here.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(rowImage(index));
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }

    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override {
        QListView::dataChanged(topLeft, bottomRight, roles);
        // An empty role list means that everything may have changed. With uniform sizes a row's
        // content cannot alter the layout, so the work is skipped; otherwise the delayed layout
        // merges several changes into one pass.
        if (!uniformItemSizes() && (roles.isEmpty() || roles.contains(DocumentListModel::SuggestionRole)))
            scheduleDelayedItemsLayout();
    }

private:
    // Paints the row through the delegate into a pixmap of physical pixels: a 400 x 50 row at
    // ratio 2 becomes 800 x 100, while the painter still works in 400 x 50 because the ratio is
    // set on the image first.
    QPixmap rowImage(const QModelIndex& index) const {
        const QRect rect = visualRect(index);
        const qreal ratio = devicePixelRatioF();
        QPixmap image(rect.size() * ratio);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // visualRect() is in viewport coordinates; the row has to be moved to the origin or it
        // would be painted outside the image.
        option.rect = QRect(QPoint(0, 0), rect.size());
        option.state |= QStyle::State_Selected;
        QPainter painter(&image);
        itemDelegate()->paint(&painter, option, index);
        return image;
    }
};

// The hairline under the header, in the text colour at low opacity so it suits light and dark palettes.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The palette is read at paint time, so no stored colour has to follow a palette change.
        QPainter(this).fillRect(rect(), Color::withOpacity(palette().color(QPalette::WindowText), 0.15));
    }
};

}  // namespace

DocumentListView::DocumentListView(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setMinimumWidth(columnMinimum);
    setMaximumWidth(columnMaximum);

    header_ = new DocumentListHeader(state_, this);
    auto* divider = new Divider(this);

    model_ = new DocumentListModel(state_, this);
    delegate_ = new DocumentRowDelegate(state_, this);
    list_ = new RowsView(this);
    list_->setObjectName(QStringLiteral("documentList"));
    // Setting the model also gives the list a new selection model, so the connection to
    // selectionChanged further down has to come after this line.
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    list_->setDefaultDropAction(Qt::CopyAction);
    list_->setAcceptDrops(false);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setResizeMode(QListView::Adjust);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->viewport()->setAttribute(Qt::WA_Hover);

    // The empty states take the list's place on the list's background.
    empty_ = new DocumentListEmptyState(state_, this);
    empty_->setAutoFillBackground(true);
    empty_->setBackgroundRole(QPalette::Base);
    body_ = new QStackedWidget(this);
    body_->addWidget(list_);
    body_->addWidget(empty_);
    footer_ = new DocumentListFooter(state_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(divider);
    layout->addWidget(body_, 1);
    layout->addWidget(footer_);

    ocrAnimation_.setInterval(BusyIndicator::frameInterval);
    connect(&ocrAnimation_, &QTimer::timeout, this, &DocumentListView::animateRunningOCR);

    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DocumentListView::writeSelection);
    connect(list_, &QWidget::customContextMenuRequested, this, &DocumentListView::showContextMenu);

    // The rows come first: refresh() chooses between the list and the empty state by the row count
    // that reloadRows() has just brought up to date.
    const auto rowsAndChrome = [this] {
        reloadRows();
        refresh();
    };
    connect(&state_, &AppState::documentsChanged, this, rowsAndChrome);
    connect(&state_, &AppState::searchHitsChanged, this, rowsAndChrome);
    connect(&state_, &AppState::searchTextChanged, this, rowsAndChrome);
    connect(&state_, &AppState::selectedDocumentIDsChanged, this, [this] { applySelection(true); });
    // These signals update only the header, the footer and the choice of page; the rows are not
    // read again for them.
    for (auto signal :
         {&AppState::sidebarSelectionChanged, &AppState::countsChanged, &AppState::missingFileCountChanged,
          &AppState::ocrCandidateCountChanged, &AppState::isBuildingModelChanged, &AppState::sortChanged,
          &AppState::searchFilterChanged, &AppState::flatFoldersChanged, &AppState::folderPathsChanged,
          &AppState::documentTotalChanged, &AppState::searchHitsCutChanged})
        connect(&state_, signal, this, &DocumentListView::refresh);
    if (AppSettings* settings = state_.settings().get())
        connect(settings, &AppSettings::libraryRootPathChanged, this, &DocumentListView::refresh);

    reloadRows();
    refresh();
}

DocumentListView::~DocumentListView() = default;

QWidget* DocumentListView::footer() const { return footer_; }

QSize DocumentListView::sizeHint() const { return {columnIdeal, QWidget::sizeHint().height()}; }

void DocumentListView::reloadRows() {
    {
        // Removing rows makes the selection model drop them and report a change. Without the
        // guard, writeSelection() would store that reduced selection in the state, and
        // applySelection() below would have nothing left to restore.
        const QScopedValueRollback guard(applyingSelection_, true);
        // Rows with a snippet differ in height; all others are equally high, which keeps a long list fast.
        list_->setUniformItemSizes(!state_.isSearchActive());
        model_->sync();
    }
    // Shows the stored selection on the new rows without scrolling, so a reload does not move the
    // list away from where the user is reading.
    applySelection(false);
    // The timer runs only while a listed document is pending, so an idle list causes no periodic
    // repaints.
    if (model_->hasRunningOCR())
        ocrAnimation_.start();
    else
        ocrAnimation_.stop();
}

void DocumentListView::refresh() {
    header_->refresh();
    footer_->refresh();
    if (model_->rowCount() > 0) {
        body_->setCurrentWidget(list_);
    } else {
        // The empty state is refreshed only when it is about to be shown; while there are rows its
        // contents may be out of date.
        empty_->refresh();
        body_->setCurrentWidget(empty_);
    }
}

// Maps the state's selected IDs to rows and selects them. IDs that are not listed are skipped but
// stay in the state, since nothing is written back here; they show as selected again if a later
// reload lists them. With `reveal` the topmost selected row is scrolled into view.
void DocumentListView::applySelection(bool reveal) {
    // The change comes from the user's own selection, which the list already shows; applying it
    // again could disturb a selection still being made.
    if (writingSelection_) return;
    const QScopedValueRollback guard(applyingSelection_, true);
    std::vector<int> rows;
    for (const qint64 id : state_.selectedDocumentIDs())
        if (const int row = model_->rowOf(id); row >= 0) rows.push_back(row);
    // The runs below are found by comparing neighbours, which needs ascending rows.
    std::sort(rows.begin(), rows.end());

    QItemSelection selection;
    // Joins adjacent rows into one range: rows 2, 3, 4, 7 give the ranges 2 to 4 and 7 to 7. A
    // large connected selection thus stays a single range.
    for (size_t i = 0; i < rows.size();) {
        size_t last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
        selection.select(model_->index(rows[i]), model_->index(rows[last]));
        i = last + 1;
    }
    QItemSelectionModel* selectionModel = list_->selectionModel();
    // The comparison is by ranges, so the same rows split differently count as unequal; selecting
    // them again is then harmless.
    if (selectionModel->selection() != selection)
        selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    if (rows.empty()) return;
    const QModelIndex first = model_->index(rows.front());
    // Keyboard movement and startDrag() begin at the current index, so it is moved into the
    // selection if it lies outside. NoUpdate keeps that move from altering the selection just set.
    if (!selectionModel->isSelected(selectionModel->currentIndex()))
        selectionModel->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    if (reveal) list_->scrollTo(first);
}

// Collects the whole selection rather than the reported difference, so the state receives a
// complete set. The guard stays on during the setter, so an announcement made inside it ends at
// the first line of applySelection().
void DocumentListView::writeSelection() {
    if (applyingSelection_) return;
    const QScopedValueRollback guard(writingSelection_, true);
    AppState::DocumentIDs ids;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes())
        ids.insert(model_->idAt(index.row()));
    state_.setSelectedDocumentIDs(std::move(ids));
}

// The position is in viewport coordinates, as indexAt() expects, and is mapped from the viewport
// for the same reason. The menu is built for the row under the pointer; a click below the last row
// opens none.
void DocumentListView::showContextMenu(const QPoint& position) {
    const QModelIndex index = list_->indexAt(position);
    if (!index.isValid()) return;
    QMenu menu(this);
    DocumentContextMenu::add(menu, state_, model_->document(index.row()));
    menu.exec(list_->viewport()->mapToGlobal(position));
}

// Repaints just the visible pending rows. The walk starts at the row in the top left corner and
// ends at the first one beginning below the viewport: at a height of 600 the bottom is 599, so a
// row whose top is 600 stops it. The cost thus depends on the rows in view, not on the list's
// length.
void DocumentListView::animateRunningOCR() {
    const QRect visible = list_->viewport()->rect();
    const QModelIndex top = list_->indexAt(visible.topLeft());
    if (!top.isValid()) return;
    for (int row = top.row(); row < model_->rowCount(); ++row) {
        const QRect rect = list_->visualRect(model_->index(row));
        if (rect.top() > visible.bottom()) break;
        if (model_->document(row).ocrStatus == QLatin1String("pending")) list_->viewport()->update(rect);
    }
}

}  // namespace tessora
