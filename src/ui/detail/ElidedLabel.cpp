/*
 * Keeps two texts apart: the stored full text and the shortened one the base label draws. A new
 * text, a resize and a font change each end in elide(), which derives the drawn text afresh from
 * the full one. The width hint is measured from the full text, so shortening never feeds back into
 * the width asked for.
 */
#include "ui/detail/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

#include "ui/window/TextStyle.h"

namespace tessora {

ElidedLabel::ElidedLabel(const QFont& font, Tone tone, Qt::TextElideMode mode, QWidget* parent)
    : TextLabel(QString(), font, tone, parent), mode_(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == fullText_ && !text.isEmpty()) return;
    fullText_ = text;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {TextStyle::lineWidth(font(), fullText_) + margins.left() + margins.right() + 2 * margin(),
            TextLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for "…" and a character on each side of it.
    return {fontMetrics().horizontalAdvance(QStringLiteral("W…W")), TextLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    TextLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    TextLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) elide();
}

void ElidedLabel::elide() {
    const int room = contentsRect().width() - 2 * margin();
    // A label narrower than its margins leaves a negative room, which counts as 0.
    const QString shown = fontMetrics().elidedText(fullText_, mode_, qMax(0, room));
    if (shown != text()) setText(shown);
}

}  // namespace tessora
