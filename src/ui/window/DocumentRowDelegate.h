#pragma once

#include <QFontMetricsF>
#include <QStyledItemDelegate>

#include "model/AppState.h"
#include "ui/window/Capsule.h"
#include "ui/window/DocumentRow.h"

namespace tessora {

class DocumentListModel;

// Draws the rows of a DocumentListModel as one line each: the type badge; a column with the flag and
// the name, the place, date and page count, and the search snippet (at most two lines, its matches in
// semi-bold text colour); the OCR marker; and the suggestion chip of an inbox document. The marker and
// the chip carry tooltips. Rows without a snippet are all equally high. GUI thread only.
class DocumentRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The state gives the threshold of the suggestion chip's colour.
    explicit DocumentRowDelegate(const AppState& state, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The width is that of the view's viewport, which the snippet wraps in.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where the parts of a row go in a row rectangle. Empty rectangles for parts the row does not show.
    struct Geometry {
        QRectF highlight;  // the selection's rounded rectangle
        QRectF icon;
        QRectF flag;
        QRectF name;
        QRectF details;  // the line with place, date and pages
        QRectF snippet;
        QRectF marker;
        QRectF chip;
        Capsule chipCapsule;
    };
    Geometry geometry(const DocumentRow& row, const QRect& rect, const QPalette& palette) const;
    // The details line as drawn in a width: the location, then (after a part spacing) the separator, the
    // date, and the separator and pages where the row has them. Where the line is too narrow, the
    // location keeps at least 40 % of it and both parts end in "…"; neither is ever cut.
    struct DetailsLine {
        QString location;
        QString tail;
    };
    static DetailsLine detailsLine(const DocumentRow& row, const QFontMetricsF& metrics, qreal width);
    // The parts of a snippet as its at most two lines of `width` show them: a snippet whose first match
    // would lie beyond those lines starts three words before that match, after "…".
    static std::vector<SnippetPart> shownSnippetParts(const QString& snippet, const QFont& font, qreal width);
    // The height of a row of the given width.
    int rowHeight(const DocumentRow& row, int width, const QPalette& palette) const;
    // The tooltip at a point of a row: the marker's or the chip's, else empty.
    QString toolTipAt(const DocumentRow& row, const QRect& rect, const QPalette& palette,
                      QPointF point) const;

private:
    const AppState& state_;
};

}  // namespace tessora
