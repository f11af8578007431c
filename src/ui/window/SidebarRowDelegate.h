#pragma once

#include <QStyledItemDelegate>

#include "ui/window/SidebarModel.h"

namespace tessora {

// Draws the rows of a SidebarModel in a QTreeView without indentation of its own: section titles in
// small semi-bold secondary text (the groups' title with its "+" button), scope, group and tag rows
// with their symbol, title and count, the groups indented by level with the disclosure triangle of the
// groups that have subgroups, and the import folder's menu row. The selected row and the row under the
// pointer are tinted across the whole width. GUI thread only.
class SidebarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The tooltip of the "+" button over it, else the row's own.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The number a row shows: a scope's or a group's count above zero, a tag's count always; empty
    // for none.
    static QString countText(const SidebarModel::Row& row);
    // The colour of a row's symbol: a group's own colour, else the accent colour; secondary for the
    // other rows.
    static QColor symbolColour(const SidebarModel::Row& row, const QPalette& palette);

    // Where the "+" button of the groups' title sits in that row's rectangle.
    static QRectF addButtonRect(const QRect& rowRect);
    // Where the disclosure triangle of a group row sits in its row's rectangle, for the group's level.
    static QRectF disclosureRect(const QRect& rowRect, int depth);
};

}  // namespace tessora
