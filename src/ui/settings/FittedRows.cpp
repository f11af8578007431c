/*
 * Turns the position of a view's bottom row into a fixed widget height. Model signals, a tree's
 * expanding and collapsing, and width changes of the viewport lead to schedule(), which folds a
 * burst of them into one zero-delay timer. When that fires, fit() measures the rows and sets the
 * height.
 */
#include "ui/settings/FittedRows.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace tessora {

// The view is the parent, so this object dies with it. The view needs its model before this runs:
// the signals are taken from that one model, and a model set later would not be followed.
FittedRows::FittedRows(QAbstractItemView& view, int maximumHeight, std::function<QModelIndex()> lastRow)
    : QObject(&view), view_(view), maximumHeight_(maximumHeight), lastRow_(std::move(lastRow)) {
    view_.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_.viewport()->installEventFilter(this);
    QAbstractItemModel* model = view_.model();
    Q_ASSERT(model);
    connect(model, &QAbstractItemModel::modelReset, this, &FittedRows::schedule);
    connect(model, &QAbstractItemModel::layoutChanged, this, &FittedRows::schedule);
    connect(model, &QAbstractItemModel::rowsInserted, this, &FittedRows::schedule);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FittedRows::schedule);
    connect(model, &QAbstractItemModel::dataChanged, this, &FittedRows::schedule);
    if (auto* tree = qobject_cast<QTreeView*>(&view_)) {
        connect(tree, &QTreeView::expanded, this, &FittedRows::schedule);
        connect(tree, &QTreeView::collapsed, this, &FittedRows::schedule);
    }
    schedule();
}

int FittedRows::fittedHeight() const {
    const int frame = 2 * view_.frameWidth();
    const QModelIndex last = lastRow_();
    // With a frame width of 1, a last row whose bottom is at 159 and 40 pixels scrolled away, the
    // rows need 159 + 1 + 40 = 200 and the result is 202, or 150 if that is the maximum.
    if (!last.isValid()) return 0;
    // The rectangles are the viewport's, moved by what is scrolled away.
    const int rows = view_.visualRect(last).bottom() + 1 + view_.verticalScrollBar()->value();
    return std::min(rows + frame, maximumHeight_);
}

void FittedRows::fit() {
    scheduled_ = false;
    const int height = fittedHeight();
    // The minimum is compared too: a layout may have given the view this very height without it
    // being fixed.
    if (view_.height() != height || view_.minimumHeight() != height) view_.setFixedHeight(height);
}

bool FittedRows::eventFilter(QObject* watched, QEvent* event) {
    // Only a new width counts. fit() itself changes the viewport's height, and reacting to that
    // would lay the rows out again for nothing.
    if (watched == view_.viewport() && event->type() == QEvent::Resize &&
        view_.viewport()->width() != width_) {
        width_ = view_.viewport()->width();
        // Rows measure their wrapped text at the view's width: they are laid out again for a new one.
        view_.doItemsLayout();
        schedule();
    }
    return QObject::eventFilter(watched, event);
}

void FittedRows::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, &FittedRows::fit);
}

}  // namespace tessora
