/*
 * Paints a row from the outside in: the style's panel first, then the symbol at the left and the
 * count at the right, each taking its share off the remaining rectangle, and last the path in what
 * is left. The model supplies path and count through its roles, and sizeHint() uses the same font
 * measure and padding as paint().
 */
#include "ui/settings/FolderPickerDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "ui/settings/FolderPickerModel.h"
#include "ui/window/Color.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr int spacing = 7;
constexpr int verticalPadding = 2;
constexpr int horizontalPadding = 6;

qreal symbolSize(const QFont& font) { return QFontMetrics(font).height(); }

}  // namespace

void FolderPickerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    panel.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On a selected row the secondary colour gives way to the highlight's text colour, so that
    // symbol and count stay readable on the highlight.
    const QColor secondary = selected ? text : Color::secondary(palette);
    QRect room =
        option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);

    painter->save();
    const qreal side = symbolSize(option.font);
    const QPixmap folder =
        Symbols::tinted(QStringLiteral("folder"), side, secondary, painter->device()->devicePixelRatioF());
    const QSizeF drawn = folder.deviceIndependentSize();
    // QRect::center() rounds down: for a top of 0 and a height of 20 it gives 9, and the added 1
    // makes it the true middle, 10.
    painter->drawPixmap(QPointF(room.left(), room.center().y() + 1 - drawn.height() / 2), folder);
    room.setLeft(room.left() + qCeil(side) + spacing);

    const qint64 count = index.data(FolderPickerModel::countRole).toLongLong();
    if (count > 0) {
        const QFont font = TextStyle::monospaced(TextStyle::caption());
        const QString number = QString::number(count);
        const int width = QFontMetrics(font).horizontalAdvance(number);
        painter->setFont(font);
        painter->setPen(secondary);
        // QRect::right() is the last pixel inside. With right at 99 and a number 20 wide, the text
        // covers 80 to 99; the path's room then ends at 72, which leaves the 7 pixels of spacing.
        painter->drawText(QRect(room.right() - width + 1, room.top(), width, room.height()),
                          Qt::AlignRight | Qt::AlignVCenter, number);
        room.setRight(room.right() - width - spacing);
    }

    painter->setFont(option.font);
    painter->setPen(text);
    // Shortened only now, since the width left for the path depends on whether a count was drawn.
    const QString path =
        QFontMetrics(option.font)
            .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, room.width());
    painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter, path);
    painter->restore();
}

QSize FolderPickerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // A font 17 pixels high gives 17 + 4 + 8 = 29.
    const int line = qMax(QFontMetrics(option.font).height(), qCeil(symbolSize(option.font)));
    // A little more than the bare line: the rows are click targets. No width of their own: a list
    // stretches its rows to its width, and long paths are shortened instead of scrolled.
    return {0, line + 2 * verticalPadding + 8};
}

}  // namespace tessora
