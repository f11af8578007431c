#pragma once

#include <QPalette>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "ui/window/Capsule.h"

namespace tessora {

// A document's tags as one row of chips, "#" before each, in the given order, without wrapping. With no
// tags the widget hides itself, so it takes no room in a layout. The static functions serve item
// delegates.
class TagChips : public QWidget {
    Q_OBJECT

public:
    explicit TagChips(const QStringList& tags, QWidget* parent = nullptr);
    void setTags(const QStringList& tags);
    const QStringList& tags() const { return tags_; }
    QSize sizeHint() const override;

    // The chips in order; empty without tags.
    static std::vector<Capsule> chips(const QStringList& tags, const QPalette& palette);
    // Width and height of the row of chips; empty without tags.
    static QSizeF rowSize(const QStringList& tags, const QPalette& palette);
    // Draws the row with its left edge at the frame's, vertically centred in it.
    static void paint(QPainter& painter, const QRectF& frame, const QStringList& tags,
                      const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList tags_;
    bool hiddenForNoTags_ = false;
};

}  // namespace tessora
