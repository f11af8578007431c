// Rows are drawn, never built from widgets: a list of a thousand documents costs one delegate. The
// layout is computed in one place (geometry) for drawing, for the height and for the tooltips, so the
// three always agree.
#include "ui/window/DocumentRowDelegate.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/window/BusyIndicator.h"
#include "ui/window/Color.h"
#include "ui/window/DocumentIcon.h"
#include "ui/window/DocumentListModel.h"
#include "ui/window/RowHighlight.h"
#include "ui/window/SuggestionChip.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr qreal iconWidth = 30;
constexpr qreal rowPadding = 3;      // above and below
constexpr qreal itemSpacing = 10;    // between badge, text column, marker and chip
constexpr qreal lineSpacing = 2;     // between the lines of the text column
constexpr qreal partSpacing = 5;     // between the parts of a line
constexpr qreal minimumSpacer = 6;   // between the text column and what follows it
constexpr qreal highlightInset = 6;  // the selection's distance from the view's edges
constexpr qreal contentInset = 14;   // the row's content from the view's edges
constexpr int snippetLines = 2;
constexpr qreal chipShare = 0.45;  // the chip takes at most this part of the row's width
constexpr qreal locationShare = 0.4;  // the location keeps at least this part of a narrow details line

const QString ellipsis = QStringLiteral("…");
const QString separator = QStringLiteral("·");

qreal markerSize(const QFont& caption) { return std::round(QFontMetricsF(caption).height()); }

// The snippet laid out in lines of the width, at most two, the last one shortened with "…" when the
// text goes on.
struct SnippetLines {
    QString text;
    QList<QTextLayout::FormatRange> matches;
    int lineCount = 0;
};

QList<QTextLayout::FormatRange> matchFormats(const std::vector<SnippetPart>& parts, QString& text,
                                             const QColor& emphasis) {
    QList<QTextLayout::FormatRange> formats;
    for (const SnippetPart& part : parts) {
        if (part.match) {
            QTextLayout::FormatRange range;
            range.start = int(text.size());
            range.length = int(part.text.size());
            range.format.setFontWeight(QFont::DemiBold);
            range.format.setForeground(emphasis);
            formats.append(range);
        }
        text += part.text;
    }
    return formats;
}

// Lays the snippet out into `layout` (lines at y = 0, 1 × height, …), broken at word boundaries or
// inside a word longer than the line; the number of lines and whether the text was cut.
std::pair<int, bool> layoutSnippet(QTextLayout& layout, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal ellipsisWidth = QFontMetricsF(layout.font()).horizontalAdvance(ellipsis);
    const auto run = [&](qreal lastWidth) {
        layout.beginLayout();
        qreal y = 0;
        int lines = 0;
        bool cut = false;
        for (; lines < snippetLines; ++lines) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(lines + 1 == snippetLines ? lastWidth : width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            if (lines + 1 == snippetLines) cut = line.textStart() + line.textLength() < layout.text().size();
        }
        layout.endLayout();
        return std::pair{lines, cut};
    };
    const auto [lines, cut] = run(width);
    if (!cut) return {lines, false};
    return {run(std::max(0.0, width - ellipsisWidth)).first, true};
}

// The parts of the snippet as shown in `width`: a snippet whose first match would lie beyond its lines
// starts three words before that match, after "…", so that the row always shows what was found.
std::vector<SnippetPart> shownParts(const QString& snippet, const QFont& font, qreal width) {
    std::vector<SnippetPart> parts = snippetParts(snippet);
    const auto first = std::find_if(parts.begin(), parts.end(), [](const SnippetPart& p) { return p.match; });
    if (first == parts.begin() || first == parts.end()) return parts;
    QString text;
    matchFormats(parts, text, QColor());
    QTextLayout layout(text, font);
    const auto [lines, cut] = layoutSnippet(layout, width);
    if (!cut || lines == 0) return parts;
    QString before;
    for (auto part = parts.begin(); part != first; ++part) before += part->text;
    const QTextLine last = layout.lineAt(lines - 1);
    if (before.size() + first->text.size() <= last.textStart() + last.textLength()) return parts;
    qsizetype from = before.size() - 1;
    while (from >= 0 && before[from].isSpace()) --from;
    qsizetype start = -1;
    for (int words = 0; words < 3 && from > 0; ++words) {
        from = before.lastIndexOf(QLatin1Char(' '), from);
        if (from < 0) break;
        start = from + 1;
        while (from > 0 && before[from].isSpace()) --from;
    }
    if (from < 0 || start <= 0) return parts;  // the match lies near the start already
    std::vector<SnippetPart> shown{{ellipsis + before.mid(start), false}};
    shown.insert(shown.end(), first, parts.end());
    return shown;
}

int snippetLineCount(const QString& snippet, const QFont& font, qreal width) {
    QString text;
    matchFormats(shownParts(snippet, font, width), text, QColor());
    QTextLayout layout(text, font);
    return layoutSnippet(layout, width).first;
}

void drawSnippet(QPainter& painter, const QRectF& frame, const QString& snippet, const QFont& font,
                 const QColor& color, const QColor& emphasis) {
    QString text;
    const QList<QTextLayout::FormatRange> formats =
        matchFormats(shownParts(snippet, font, frame.width()), text, emphasis);
    QTextLayout layout(text, font);
    layout.setFormats(formats);
    const auto [lines, cut] = layoutSnippet(layout, frame.width());
    painter.setPen(color);
    layout.draw(&painter, frame.topLeft());
    if (cut && lines > 0) {
        const QTextLine last = layout.lineAt(lines - 1);
        painter.setFont(font);
        painter.drawText(
            QPointF(frame.left() + last.naturalTextWidth(), frame.top() + last.y() + last.ascent()),
            ellipsis);
    }
}

// The chip at most `maxWidth` wide: a long group name is shortened at its end.
Capsule fittedChip(FilingSuggestion suggestion, double threshold, const QPalette& palette, qreal maxWidth) {
    Capsule chip = SuggestionChip::capsuleOf(suggestion, threshold, palette);
    const qreal excess = chip.size().width() - maxWidth;
    if (excess <= 0 || chip.items.size() < 2) return chip;
    Capsule::Item& name = chip.items[1];
    const qreal nameWidth = QFontMetricsF(name.font).horizontalAdvance(name.text);
    name.text =
        QFontMetricsF(name.font).elidedText(name.text, Qt::ElideRight, std::max(0.0, nameWidth - excess));
    return chip;
}

QRectF centredSquare(qreal left, qreal centreY, qreal side) { return {left, centreY - side / 2, side, side}; }

}  // namespace

// The details line as drawn at `width`: the location and, after a part spacing, the tail (separator,
// date, separator, pages). Where both do not fit, the location keeps at least a share of the line and
// both are shortened with "…".
DocumentRowDelegate::DetailsLine DocumentRowDelegate::detailsLine(const DocumentRow& row,
                                                                  const QFontMetricsF& metrics, qreal width) {
    QStringList parts{separator, row.added};
    if (!row.pages.isEmpty()) parts << separator << row.pages;
    const QString tail = parts.join(QChar(' '));
    const qreal tailWidth = metrics.horizontalAdvance(tail);
    const qreal locationWidth = metrics.horizontalAdvance(row.location);
    qreal locationRoom = std::max(0.0, width - partSpacing - tailWidth);
    if (locationRoom < locationWidth) locationRoom = std::max(locationRoom, std::min(locationWidth, width * locationShare));
    DetailsLine line;
    line.location = metrics.elidedText(row.location, Qt::ElideRight, locationRoom);
    const qreal tailRoom = std::max(0.0, width - metrics.horizontalAdvance(line.location) - partSpacing);
    line.tail = metrics.elidedText(tail, Qt::ElideRight, tailRoom);
    return line;
}

std::vector<SnippetPart> DocumentRowDelegate::shownSnippetParts(const QString& snippet, const QFont& font,
                                                                qreal width) {
    return shownParts(snippet, font, width);
}

DocumentRowDelegate::DocumentRowDelegate(const AppState& state, QObject* parent)
    : QStyledItemDelegate(parent), state_(state) {}

DocumentRowDelegate::Geometry DocumentRowDelegate::geometry(const DocumentRow& row, const QRect& rect,
                                                            const QPalette& palette) const {
    const QFont body = TextStyle::body();
    const QFont caption = TextStyle::caption();
    const QFontMetricsF bodyMetrics(body);
    const QFontMetricsF captionMetrics(caption);

    Geometry g;
    const QRectF outer(rect);
    g.highlight = outer.adjusted(highlightInset, 1, -highlightInset, -1);
    const QRectF content = outer.adjusted(contentInset, rowPadding, -contentInset, -rowPadding);
    const qreal centre = content.center().y();

    const QSizeF badge = DocumentIcon::badgeSize(iconWidth);
    g.icon = QRectF(content.left(), centre - badge.height() / 2, badge.width(), badge.height());

    // From the right: the chip, then the marker.
    qreal right = content.right();
    if (row.suggestion) {
        g.chipCapsule = fittedChip(*row.suggestion, state_.settings()->autoFileThreshold(), palette,
                                   content.width() * chipShare);
        const QSizeF size = g.chipCapsule.size();
        g.chip = QRectF(right - size.width(), centre - size.height() / 2, size.width(), size.height());
        right = g.chip.left() - itemSpacing;
    }
    if (row.marker != DocumentRow::Marker::none) {
        const qreal side = markerSize(caption);
        g.marker = centredSquare(right - side, centre, side);
        right = g.marker.left() - itemSpacing;
    }
    const qreal textLeft = g.icon.right() + itemSpacing;
    // The spacer between the column and what follows keeps the spacing on both of its sides.
    const qreal textWidth = std::max(0.0, right - minimumSpacer - itemSpacing - textLeft);

    const qreal nameHeight = bodyMetrics.height();
    const qreal detailsHeight = captionMetrics.height();
    const int lines = row.snippet.isEmpty() ? 0 : snippetLineCount(row.snippet, caption, textWidth);
    const qreal snippetHeight = lines * captionMetrics.lineSpacing();
    const qreal columnHeight =
        nameHeight + lineSpacing + detailsHeight + (lines > 0 ? lineSpacing + snippetHeight : 0);
    qreal y = centre - columnHeight / 2;

    qreal nameLeft = textLeft;
    if (row.flagged) {
        const qreal side = std::round(captionMetrics.height());
        g.flag = centredSquare(textLeft, y + nameHeight / 2, side);
        nameLeft = g.flag.right() + partSpacing;
    }
    g.name = QRectF(nameLeft, y, std::max(0.0, textLeft + textWidth - nameLeft), nameHeight);
    y += nameHeight + lineSpacing;
    g.details = QRectF(textLeft, y, textWidth, detailsHeight);
    y += detailsHeight + lineSpacing;
    if (lines > 0) g.snippet = QRectF(textLeft, y, textWidth, snippetHeight);
    return g;
}

int DocumentRowDelegate::rowHeight(const DocumentRow& row, int width, const QPalette& palette) const {
    const Geometry g = geometry(row, QRect(0, 0, width, 0), palette);
    const qreal badge = DocumentIcon::badgeSize(iconWidth).height();
    const QFontMetricsF body(TextStyle::body());
    const QFontMetricsF caption(TextStyle::caption());
    const qreal column = body.height() + lineSpacing + caption.height() +
                         (g.snippet.isEmpty() ? 0 : lineSpacing + g.snippet.height());
    const qreal chip = g.chip.height();
    return int(std::ceil(std::max({badge, column, chip}) + 2 * rowPadding));
}

QSize DocumentRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const DocumentListModel*>(index.model());
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return {width, rowHeight(model->rowAt(index.row()), width, option.palette)};
}

void DocumentRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto* model = qobject_cast<const DocumentListModel*>(index.model());
    if (!model) return QStyledItemDelegate::paint(painter, option, index);
    const DocumentRow row = model->rowAt(index.row());
    const QPalette& palette = option.palette;
    const Geometry g = geometry(row, option.rect, palette);
    const QFont body = TextStyle::body();
    const QFont caption = TextStyle::caption();
    const QColor secondary = Color::secondary(palette);
    const QColor text = palette.color(QPalette::Text);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    RowHighlight::paint(*painter, g.highlight, option.state, palette);

    DocumentIcon::paint(*painter, g.icon, row.ext, iconWidth, palette);

    if (!g.flag.isEmpty())
        painter->drawPixmap(g.flag.topLeft(), Symbols::tinted(QStringLiteral("flag.fill"), g.flag.width(),
                                                              Color::brakkaOrange(palette), ratio));
    const QFontMetricsF bodyMetrics(body);
    painter->setFont(body);
    painter->setPen(text);
    painter->drawText(QPointF(g.name.left(), g.name.top() + bodyMetrics.ascent()),
                      bodyMetrics.elidedText(row.name, Qt::ElideMiddle, g.name.width()));

    // The place, then the date and the pages (detailsLine); each part shortened with "…" where the line
    // is too narrow, never cut.
    const QFontMetricsF captionMetrics(caption);
    const DetailsLine line = detailsLine(row, captionMetrics, g.details.width());
    const qreal baseline = g.details.top() + captionMetrics.ascent();
    painter->setFont(caption);
    painter->setPen(row.inInbox ? Color::brakkaOrange(palette) : secondary);
    painter->drawText(QPointF(g.details.left(), baseline), line.location);
    painter->setPen(secondary);
    painter->drawText(QPointF(g.details.left() + captionMetrics.horizontalAdvance(line.location) + partSpacing,
                              baseline),
                      line.tail);

    if (!g.snippet.isEmpty()) drawSnippet(*painter, g.snippet, row.snippet, caption, secondary, text);

    switch (row.marker) {
        case DocumentRow::Marker::none:
            break;
        case DocumentRow::Marker::ocrRunning:
            BusyIndicator::paint(*painter, g.marker.adjusted(1, 1, -1, -1), secondary);
            break;
        case DocumentRow::Marker::ocrFailed:
        case DocumentRow::Marker::ocrPossible: {
            const QString symbol = row.marker == DocumentRow::Marker::ocrFailed
                                       ? QStringLiteral("exclamationmark.triangle.fill")
                                       : QStringLiteral("text.viewfinder");
            painter->drawPixmap(g.marker.topLeft(), Symbols::tinted(symbol, g.marker.width(),
                                                                    Color::brakkaOrange(palette), ratio));
            break;
        }
    }

    if (!g.chip.isEmpty()) g.chipCapsule.paint(*painter, g.chip.topLeft());
    painter->restore();
}

QString DocumentRowDelegate::toolTipAt(const DocumentRow& row, const QRect& rect, const QPalette& palette,
                                       QPointF point) const {
    const Geometry g = geometry(row, rect, palette);
    if (g.marker.contains(point)) return row.markerToolTip;
    if (row.suggestion && g.chip.contains(point)) return SuggestionChip::toolTipText(*row.suggestion);
    return {};
}

bool DocumentRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* model = qobject_cast<const DocumentListModel*>(index.model());
    if (!model || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTipAt(model->rowAt(index.row()), option.rect, option.palette, event->pos());
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view, option.rect);
    return true;
}

}  // namespace tessora
