#pragma once

#include <QStyledItemDelegate>

namespace tessora {

// Draws a row of the group picker: the folder symbol in the secondary colour, the group's path on one
// line shortened in the middle, and at the trailing edge the number of filed documents directly in the
// group in the caption font with digits of one width, left out for none. The row's background is the
// style's item panel, so the row under the pointer and the current row show as in any list. GUI thread
// only.
class FolderPickerDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tessora
