/*
 * Tags are turned into a single row of capsules, measured and painted by static functions that the
 * widget shares with other callers. chips() is the common source for rowSize() and paint(), so
 * both work on the same capsules, and both must use the same spacing for the row to fit its
 * measured size. setTags() also governs whether the widget is hidden.
 */
#include "ui/window/TagChips.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/window/Color.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr qreal chipSpacing = 4;

}  // namespace

TagChips::TagChips(const QStringList& tags, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTags(tags);
}

void TagChips::setTags(const QStringList& tags) {
    tags_ = tags;
    setAccessibleName(tags.isEmpty() ? QString() : '#' + tags.join(QStringLiteral(", #")));
    // Hidden only by this widget itself, so an empty row never forces a shown state on its owner.
    if (tags.isEmpty()) {
        hiddenForNoTags_ = true;
        hide();
    } else if (hiddenForNoTags_) {
        // The flag limits show() to undoing the hide above: a widget hidden by its owner while it
        // had tags stays hidden when other tags arrive.
        hiddenForNoTags_ = false;
        show();
    }
    updateGeometry();
    update();
}

QSize TagChips::sizeHint() const {
    const QSizeF row = rowSize(tags_, palette());
    // Rounded up, because a fractional width cut down would clip the last chip.
    return {int(std::ceil(row.width())), int(std::ceil(row.height()))};
}

std::vector<Capsule> TagChips::chips(const QStringList& tags, const QPalette& palette) {
    const QFont font = TextStyle::caption2();
    const QColor text = Color::secondary(palette);
    const QColor fill = Color::withOpacity(Color::accent(palette), 0.1);
    std::vector<Capsule> result;
    for (const QString& tag : tags) {
        Capsule chip;
        chip.items = {{'#' + tag, {}, font, text}};
        chip.padding = QMarginsF(6, 2, 6, 2);
        chip.fill = fill;
        result.push_back(std::move(chip));
    }
    return result;
}

QSizeF TagChips::rowSize(const QStringList& tags, const QPalette& palette) {
    qreal width = 0;
    qreal height = 0;
    for (const Capsule& chip : chips(tags, palette)) {
        const QSizeF size = chip.size();
        // The gap is added only before a chip that follows another: widths of 30 and 40 give 74.
        width += (width > 0 ? chipSpacing : 0) + size.width();
        height = std::max(height, size.height());
    }
    return {width, height};
}

void TagChips::paint(QPainter& painter, const QRectF& frame, const QStringList& tags,
                     const QPalette& palette) {
    qreal x = frame.left();
    for (const Capsule& chip : chips(tags, palette)) {
        const QSizeF size = chip.size();
        // Each chip is centred by its own height. Nothing stops at the frame's right edge, so a
        // row wider than the frame runs past it.
        chip.paint(painter, QPointF(x, frame.center().y() - size.height() / 2));
        x += size.width() + chipSpacing;
    }
}

void TagChips::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), tags_, palette());
}

}  // namespace tessora
