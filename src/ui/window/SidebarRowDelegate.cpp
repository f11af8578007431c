// One delegate draws every row of the sidebar; the tree view itself indents nothing, so the tint of a
// selected group reaches across its disclosure triangle as it does for every other row.
#include "ui/window/SidebarRowDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>
#include <cmath>

#include "ui/window/Color.h"
#include "ui/window/RowHighlight.h"
#include "ui/window/SidebarModel.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

using Kind = SidebarModel::Kind;

constexpr qreal highlightInset = 6;  // the tint's distance from the view's edges
constexpr qreal sectionLeft = 12;    // where a section's title begins
constexpr qreal rowLeft = 24;        // where a row's symbol begins
constexpr qreal rightInset = 14;     // where counts end
constexpr qreal levelIndent = 16;    // per level of the group tree
constexpr qreal symbolFrame = 16;
constexpr qreal disclosureSize = 12;
constexpr qreal addButtonSize = 18;
constexpr int rowPadding = 4;  // above and below a row's content
constexpr int sectionTopSpace = 8;
constexpr int untitledSectionHeight = 6;

const QString addButtonToolTip = QStringLiteral("Neue Gruppe");

// Spacing between a row's symbol and its title: 7 in the scope and import folder rows, 6 in the others.
qreal symbolSpacing(Kind kind) { return kind == Kind::scope || kind == Kind::importFolder ? 7 : 6; }

// The tree view has an indentation of 0, so a group's level has to be added here: in a rectangle
// starting at 0, a group at depth 2 has its symbol at 24 + 2 * 16 = 56. Other kinds ignore their
// depth and stay at 24.
qreal symbolLeft(const SidebarModel::Row& row, const QRect& rect) {
    return rect.left() + rowLeft + (row.kind == Kind::folder ? row.depth * levelIndent : 0);
}

// The symbol's drawn size: the tags' "number" in the small font, the others at body size.
qreal symbolSize(const SidebarModel::Row& row) {
    // Rounded to a whole size, so a font height of 13 gives 11.7 and then 12.
    if (row.kind == Kind::tag) return std::round(QFontMetricsF(TextStyle::caption2()).height() * 0.9);
    return symbolFrame;
}

// Centres the symbol in the frame at its own size. The frame only fixes the middle and does not
// scale or clip the symbol.
void drawSymbol(QPainter& painter, const QString& symbol, const QRectF& frame, qreal size,
                const QColor& colour) {
    // The pixmap is requested for the device's pixel density, so that it stays sharp on a scaled
    // display; a painter without a device counts as unscaled.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = Symbols::tinted(symbol, size, colour, ratio);
    // Without a pixmap nothing is drawn. The title does not shift, because paint() places it from
    // the frame and not from what was drawn here.
    if (pixmap.isNull()) return;
    // Centring needs logical pixels: a pixmap 32 pixels wide at ratio 2 covers only 16 of the
    // frame's units.
    const QSizeF drawn = pixmap.deviceIndependentSize();
    painter.drawPixmap(
        QPointF(frame.center().x() - drawn.width() / 2, frame.center().y() - drawn.height() / 2), pixmap);
}

// Draws one line, centred vertically and shortened with an ellipsis at the right when it is too
// long. The width is held at zero or above for the shortening, since a very narrow row can make a
// frame negative.
void drawText(QPainter& painter, const QRectF& frame, const QString& text, const QFont& font,
              const QColor& colour, Qt::Alignment alignment = Qt::AlignLeft) {
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(frame, int(alignment | Qt::AlignVCenter),
                     metrics.elidedText(text, Qt::ElideRight, std::max(0.0, frame.width())));
}

}  // namespace

QString SidebarRowDelegate::countText(const SidebarModel::Row& row) {
    // A count of 0 gives "0" for a tag but nothing for a scope or group. A row without a count
    // gives nothing, whatever its kind.
    if (!row.count || (*row.count <= 0 && row.kind != Kind::tag)) return {};
    return QString::number(*row.count);
}

QColor SidebarRowDelegate::symbolColour(const SidebarModel::Row& row, const QPalette& palette) {
    if (row.kind == Kind::folder) return row.colour.value_or(Color::accent(palette));
    return Color::secondary(palette);
}

QRectF SidebarRowDelegate::addButtonRect(const QRect& rowRect) {
    // The button is centred in the part below the section's top space, level with the title. In a
    // row at 0, 0 that is 238 wide and 26 high, the centre is 8 + 18 / 2 = 17 and the button
    // covers 209 to 227 across and 8 to 26 down. QRect::right() is one less than the true edge,
    // hence the + 1. Painting, the tooltip and the click test all use this rectangle, so they move
    // together.
    const qreal bottomPart = rowRect.height() - sectionTopSpace;
    const qreal centre = rowRect.top() + sectionTopSpace + bottomPart / 2;
    return {rowRect.right() + 1 - rightInset - addButtonSize + 3, centre - addButtonSize / 2, addButtonSize,
            addButtonSize};
}

QRectF SidebarRowDelegate::disclosureRect(const QRect& rowRect, int depth) {
    // The triangle ends 2 pixels before the group's symbol: at depth 1 in a row starting at 0 it
    // covers 26 to 38 and the symbol begins at 40. The view tests clicks against this same
    // rectangle, so the offset must stay in step with symbolLeft().
    const qreal right = rowRect.left() + rowLeft + depth * levelIndent - 2;
    const qreal centre = rowRect.top() + rowRect.height() / 2.0;
    return {right - disclosureSize, centre - disclosureSize / 2, disclosureSize, disclosureSize};
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The index must come straight from a SidebarModel. With another model, such as a proxy in
    // between, the cast fails and the standard delegate takes over.
    const auto* model = qobject_cast<const SidebarModel*>(index.model());
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    const SidebarModel::Row& row = model->row(index);
    const qreal body = QFontMetricsF(TextStyle::body()).height();
    const qreal caption = QFontMetricsF(TextStyle::caption()).height();
    int height = 0;
    switch (row.kind) {
        // A titled section is high enough for the "+" button even where none is drawn: a caption
        // height of 14 gives 18 + 8 = 26. The section without a title is only a gap of 6.
        case Kind::section:
            height = row.title.isEmpty() ? untitledSectionHeight
                                         : int(std::ceil(std::max(caption, addButtonSize))) + sectionTopSpace;
            break;
        case Kind::noFolders:
            height = int(std::ceil(caption)) + 2 * 2 + 2 * 2;
            break;
        default:
            // The symbol's frame sets the least height: a body font 15 high still gives 16 + 8 =
            // 24, one 17 high gives 25.
            height = int(std::ceil(std::max(body, symbolFrame))) + 2 * rowPadding;
    }
    return {option.rect.width(), height};
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const auto* model = qobject_cast<const SidebarModel*>(index.model());
    if (!model) return QStyledItemDelegate::paint(painter, option, index);
    const SidebarModel::Row& row = model->row(index);
    const QPalette& palette = option.palette;
    const QRect& rect = option.rect;
    const QColor secondary = Color::secondary(palette);
    const QColor text = palette.color(QPalette::WindowText);

    // Each of the three ways out below must restore the painter, as the view goes on to draw other
    // rows with it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (row.kind == Kind::section) {
        if (!row.title.isEmpty()) {
            const QRectF titleFrame(rect.left() + sectionLeft, rect.top() + sectionTopSpace,
                                    rect.width() - sectionLeft - rightInset, rect.height() - sectionTopSpace);
            drawText(*painter, titleFrame, row.title, TextStyle::caption(QFont::DemiBold), secondary);
            // The section is recognised by its title, so this text must match the one the model
            // builds. The same text is used in helpEvent() and in the tree's click test.
            if (index == model->sectionIndex(QStringLiteral("Gruppen"))) {
                const QRectF button = addButtonRect(rect);
                // The sign is drawn smaller than its clickable square of 18: a caption height of
                // 14 gives 13.
                const qreal side = std::round(QFontMetricsF(TextStyle::caption()).height() * 0.95);
                drawSymbol(*painter, QStringLiteral("plus"), button, side, secondary);
            }
        }
        painter->restore();
        return;
    }

    if (row.kind == Kind::noFolders) {
        const QRectF frame(rect.left() + rowLeft, rect.top(), rect.width() - rowLeft - rightInset,
                           rect.height());
        drawText(*painter, frame, row.title, TextStyle::caption(), secondary);
        painter->restore();
        return;
    }

    QStyle::State state = option.state;
    // A row that can neither be selected nor open a menu must not react to the pointer, so the
    // hover state is dropped from a copy of the state before the tint is painted.
    if (!row.item && row.kind != Kind::importFolder) state &= ~QStyle::State_MouseOver;
    RowHighlight::paint(*painter, QRectF(rect).adjusted(highlightInset, 1, -highlightInset, -1), state,
                        palette);

    const auto* tree = qobject_cast<const QTreeView*>(option.widget);
    // The style draws the triangle, so it looks native. State_Children asks for the indicator and
    // State_Open for its unfolded form.
    if (row.kind == Kind::folder && model->hasChildren(index)) {
        QStyleOption branch;
        branch.initFrom(option.widget ? option.widget : nullptr);
        branch.rect = disclosureRect(rect, row.depth).toAlignedRect();
        branch.palette = palette;
        // Assigned rather than added, so that the widget's own focus or hover state taken over by
        // initFrom() does not reach the triangle.
        branch.state = QStyle::State_Children | QStyle::State_Item | QStyle::State_Enabled;
        if (tree && tree->isExpanded(index)) branch.state |= QStyle::State_Open;
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, option.widget);
    }

    const qreal left = symbolLeft(row, rect);
    const QRectF content = QRectF(rect).adjusted(0, rowPadding, 0, -rowPadding);
    // The frame is 16 wide for every symbol, so a tag's smaller symbol is centred in it and titles
    // do not depend on the symbol's size.
    const QRectF symbolRect(left, content.top(), symbolFrame, content.height());
    drawSymbol(*painter, row.symbol, symbolRect, symbolSize(row), symbolColour(row, palette));

    // The right end of the space still free; whatever is drawn at the right moves it left. With a
    // row 238 wide it starts at 224, and a count 12 wide leaves the title everything up to 206.
    qreal right = rect.right() + 1 - rightInset;
    if (row.kind == Kind::importFolder) {
        const QRectF more(right - symbolFrame, content.top(), symbolFrame, content.height());
        drawSymbol(*painter, QStringLiteral("ellipsis.circle"), more,
                   std::round(QFontMetricsF(TextStyle::caption()).height()), secondary);
        right = more.left() - 4;
    } else if (const QString number = countText(row); !number.isEmpty()) {
        const QFont caption = TextStyle::caption();
        const qreal width = QFontMetricsF(caption).horizontalAdvance(number);
        drawText(*painter, QRectF(right - width, content.top(), width, content.height()), number, caption,
                 secondary, Qt::AlignRight);
        right -= width + 6;
    }
    const qreal titleLeft = symbolRect.right() + symbolSpacing(row.kind);
    // A deeply nested group in a narrow column can begin its title beyond the free space; the
    // width is then zero instead of negative.
    drawText(*painter, QRectF(titleLeft, content.top(), std::max(0.0, right - titleLeft), content.height()),
             row.title, TextStyle::body(), text);
    painter->restore();
}

bool SidebarRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* model = qobject_cast<const SidebarModel*>(index.model());
    if (model && event->type() == QEvent::ToolTip &&
        index == model->sectionIndex(QStringLiteral("Gruppen"))) {
        if (addButtonRect(option.rect).contains(event->pos())) {
            // Passing the button's rectangle makes Qt hide the tooltip once the pointer leaves the
            // button, even within the same row.
            QToolTip::showText(event->globalPos(), addButtonToolTip, view,
                               addButtonRect(option.rect).toRect());
            return true;
        }
        // Beside the button this row shows no tooltip, and one still open is closed.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace tessora
