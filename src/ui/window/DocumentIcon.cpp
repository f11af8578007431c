/*
 * Draws a file-type badge whose colour and label come from the extension and whose measures scale
 * with one size, apart from the border width. The widget keeps extension and size and passes them
 * to the static paint(), so a delegate that calls paint() gets the same picture.
 */
#include "ui/window/DocumentIcon.h"

#include <cmath>

#include "ui/window/Color.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr qreal borderWidth = 0.5;

}  // namespace

DocumentIcon::DocumentIcon(const QString& ext, qreal size, QWidget* parent)
    : QWidget(parent), ext_(ext), size_(size) {
    setFixedSize(sizeHint());
}

// The size does not depend on the extension, so a repaint is enough and no new layout is needed.
void DocumentIcon::setExt(const QString& ext) {
    if (ext == ext_) return;
    ext_ = ext;
    update();
}

// Rounded up so that no fraction is cut off: size 20 gives a badge of 20 × 23.6 and a widget of 20
// × 24.
QSize DocumentIcon::sizeHint() const {
    const QSizeF badge = badgeSize(size_);
    return {int(std::ceil(badge.width())), int(std::ceil(badge.height()))};
}

// The table holds functions, not colours, so each lookup asks Color afresh. The match is on the
// whole lower-cased extension without a dot: "PDF" is red, ".pdf" gray.
QColor DocumentIcon::color(const QString& ext) {
    struct Family {
        QStringList extensions;
        const QColor& (*color)();
    };
    static const Family families[] = {
        {{"pdf"}, &Color::brakkaRed},
        {{"png", "jpg", "jpeg", "tif", "tiff", "heic", "gif"}, &Color::purple},
        {{"txt", "md", "markdown", "csv", "rtf"}, &Color::blue},
        {{"doc", "docx", "odt", "pages"}, &Color::indigo},
        {{"html", "htm", "webarchive"}, &Color::brakkaOrange},
    };
    const QString lower = ext.toLower();
    for (const Family& family : families)
        if (family.extensions.contains(lower)) return family.color();
    return Color::gray();
}

QString DocumentIcon::label(const QString& ext) {
    const QString upper = ext.toUpper();
    return upper.isEmpty() ? QStringLiteral("DOC") : upper.left(4);
}

void DocumentIcon::paint(QPainter& painter, const QRectF& frame, const QString& ext, qreal size,
                         const QPalette& palette) {
    const QColor tint = Color::readable(color(ext), palette);
    const QSizeF badge = badgeSize(size);
    const QRectF shape(frame.center() - QPointF(badge.width() / 2, badge.height() / 2), badge);
    const qreal radius = cornerRadius(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::withOpacity(tint, 0.14));
    painter.drawRoundedRect(shape, radius, radius);
    // The border lies inside the edge: its stroke is centred half a width in.
    const qreal inset = borderWidth / 2;
    painter.setPen(QPen(Color::withOpacity(tint, 0.25), borderWidth));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the inset of 0.25 as well, so the border's corners stay parallel to
    // those of the fill.
    painter.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.setFont(TextStyle::system(labelSize(size), QFont::Bold));
    painter.setPen(tint);
    painter.drawText(shape, Qt::AlignCenter, label(ext));
    painter.restore();
}

void DocumentIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), ext_, size_, palette());
}

}  // namespace tessora
