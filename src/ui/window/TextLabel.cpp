#include "ui/window/TextLabel.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

#include "ui/window/Color.h"
#include "ui/window/PaletteColour.h"

namespace tessora {

namespace {

// At small sizes some fonts (DejaVu Sans) draw the marks of capital letters, the dots of "Ö", above their
// ascent: a label of the font's height would clip them ("STICHWORTER"). The label's top margin keeps room
// for them; its other margins stay as they are.
void keepRoomForMarks(QLabel& label) {
    const QFontMetrics metrics(label.font());
    const int above = std::max(0, -metrics.boundingRect(QStringLiteral("ÄÖÜÂÉ")).top() - metrics.ascent());
    const QMargins margins = label.contentsMargins();
    if (margins.top() != above) label.setContentsMargins(margins.left(), above, margins.right(), margins.bottom());
}

}  // namespace

TextLabel::TextLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent)
    : QLabel(parent), tone_(tone) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyTone();
    keepRoomForMarks(*this);
}

void TextLabel::wrap(Qt::Alignment alignment, int maxWidth) {
    setWordWrap(true);
    setAlignment(alignment | Qt::AlignTop);
    setMaximumWidth(maxWidth);
}

void TextLabel::elide(Qt::TextElideMode mode) {
    elide_ = mode;
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    updateGeometry();
    update();
}

QSize TextLabel::minimumSizeHint() const {
    if (elide_) return {0, QLabel::sizeHint().height()};
    return QLabel::minimumSizeHint();
}

void TextLabel::paintEvent(QPaintEvent* event) {
    if (!elide_) return QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()) | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), *elide_, area.width()));
}

QSize TextLabel::sizeHint() const {
    if (!wordWrap() || maximumWidth() >= QWIDGETSIZE_MAX) return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    const int frame = margins.left() + margins.right() + 2 * margin();
    const int lines = fontMetrics()
                          .boundingRect(QRect(0, 0, maximumWidth() - frame, QWIDGETSIZE_MAX),
                                        Qt::TextWordWrap | int(alignment()), text())
                          .width();
    const int width = qMin(maximumWidth(), lines + frame);
    return {width, heightForWidth(width)};
}

int TextLabel::heightForWidth(int width) const {
    width = qMin(width, maximumWidth());
    if (text() != measuredText_ || font() != measuredFont_) {
        measuredText_ = text();
        measuredFont_ = font();
        heights_.clear();
    }
    const auto found = heights_.constFind(width);
    if (found != heights_.constEnd()) return *found;
    // A window dragged wider and narrower asks for many widths; only the recent ones are worth keeping.
    if (heights_.size() >= 64) heights_.clear();
    const int height = QLabel::heightForWidth(width);
    heights_.insert(width, height);
    return height;
}

void TextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTone();
    if (event->type() == QEvent::FontChange) keepRoomForMarks(*this);
}

void TextLabel::applyTone() {
    if (tone_ != Tone::secondary) return;
    // On a view's background (a list's empty state) a label draws in the text role, elsewhere in the
    // window text role: both take the secondary colour.
    const QColor secondary = Color::secondary(palette());
    setPaletteColour(*this, QPalette::WindowText, secondary);
    setPaletteColour(*this, QPalette::Text, secondary);
}

}  // namespace tessora
