#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPainter>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <vector>

namespace tessora {

// A row of texts and symbols, vertically centred, on a capsule: what the chips and badges are made of.
// A plain value; measuring and drawing need the GUI thread (fonts).
struct Capsule {
    struct Item {
        QString text;    // drawn when symbol is empty
        QString symbol;  // a symbol name (Symbols.h), drawn tinted in color as a square of symbolSize
        QFont font;
        QColor color;
        qreal symbolSize = 0;
    };

    std::vector<Item> items;
    qreal spacing = 0;  // between items
    QMarginsF padding;  // around the row
    QColor fill;

    // Width and height of the capsule.
    QSizeF size() const;
    // The size rounded up to whole pixels, for a widget's size hint.
    QSize widgetSize() const;
    // Draws the capsule with its top left corner at origin.
    void paint(QPainter& painter, QPointF origin) const;
    // Draws it centred in the frame.
    void paintCentred(QPainter& painter, const QRectF& frame) const;
};

// A widget that shows one capsule at its natural size, centred; subclasses say which.
class CapsuleView : public QWidget {
    Q_OBJECT

public:
    explicit CapsuleView(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    // The capsule for the current inputs and palette.
    virtual Capsule capsule() const = 0;
    // To call after the inputs changed.
    void inputsChanged();
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessora
