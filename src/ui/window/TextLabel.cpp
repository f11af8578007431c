#include "ui/window/TextLabel.h"

#include <QEvent>
#include <QTextLayout>
#include <algorithm>

#include "ui/window/Color.h"
#include "ui/window/PaletteColour.h"
#include "ui/window/TextStyle.h"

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

void TextLabel::setText(const QString& text) {
    if (fit_ != Fit::elided && fit_ != Fit::clamped) {
        fullText_ = text;
        return QLabel::setText(text);
    }
    if (text == fullText_ && !text.isEmpty()) return;
    fullText_ = text;
    showFitting();
    updateGeometry();
}

void TextLabel::wrap(Qt::Alignment alignment, int maxWidth) {
    fit_ = Fit::wrapped;
    setWordWrap(true);
    setAlignment(alignment | Qt::AlignTop);
    setMaximumWidth(maxWidth);
    QLabel::setText(fullText_);
}

void TextLabel::elide(Qt::TextElideMode mode, bool keepEllipsis) {
    fit_ = Fit::elided;
    elideMode_ = mode;
    keepEllipsis_ = keepEllipsis;
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    showFitting();
    updateGeometry();
}

void TextLabel::keepEnd(int characters) {
    keptEnd_ = std::max(0, characters);
    showFitting();
}

void TextLabel::clamp(int maxLines, Qt::Alignment alignment) {
    fit_ = Fit::clamped;
    maxLines_ = std::max(1, maxLines);
    setWordWrap(false);
    setAlignment(alignment | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    showFitting();
    updateGeometry();
}

QString TextLabel::clamped(int width) const {
    width = std::min(width, maximumWidth());
    if (fullText_.isEmpty() || width <= 0) return fullText_;
    // The layout breaks lines only at the Unicode line separator.
    QString text = fullText_;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    bool more = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines_) {
            more = true;
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (more) {
        // The last line holds what is left, cut to the width with an ellipsis.
        QString rest = text.mid(layout.lineAt(maxLines_ - 1).textStart());
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines.last() = fontMetrics().elidedText(rest.simplified(), Qt::ElideRight, width);
    }
    for (QString& line : lines) {
        while (line.endsWith(QChar::LineSeparator) || line.endsWith(QLatin1Char(' '))) line.chop(1);
    }
    return lines.join(QLatin1Char('\n'));
}

int TextLabel::horizontalFrame() const {
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin();
}

QSize TextLabel::sizeHint() const {
    switch (fit_) {
        case Fit::whole:
            return QLabel::sizeHint();
        case Fit::elided: {
            // As wide as the whole text on one line, as high as the line shown.
            return {TextStyle::lineWidth(font(), fullText_) + horizontalFrame(), QLabel::sizeHint().height()};
        }
        case Fit::clamped: {
            // Rounded up, so that the text laid out at this width fits on one line.
            const int natural = TextStyle::lineWidth(font(), QString(fullText_).replace(u'\n', u' ')) + 1;
            const int width = std::min(natural + horizontalFrame(), maximumWidth());
            return {width, heightForWidth(width)};
        }
        case Fit::wrapped:
            break;
    }
    if (maximumWidth() >= QWIDGETSIZE_MAX) return QLabel::sizeHint();
    const int frame = horizontalFrame();
    const int lines = balancedWidth(maximumWidth() - frame);
    const int width = std::min(maximumWidth(), lines + frame);
    return {width, heightForWidth(width)};
}

// The width the wrapped lines take within `room`; for centred lines the least width at which they are
// no more lines than within `room`, so that they come out even.
int TextLabel::balancedWidth(int room) const {
    const auto wrapped = [&](int width) {
        return fontMetrics().boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX),
                                          Qt::TextWordWrap | int(alignment()), fullText_);
    };
    const QRect whole = wrapped(room);
    if (!(alignment() & Qt::AlignHCenter) || whole.height() <= fontMetrics().lineSpacing() + 1)
        return whole.width();
    if (fullText_ != measuredText_ || font() != measuredFont_) {
        measuredText_ = fullText_;
        measuredFont_ = font();
        heights_.clear();
        balanced_ = {-1, -1};
    }
    if (balanced_.first == room) return balanced_.second;
    int narrow = 1, wide = whole.width();  // the lines grow more at `narrow`, not at `wide`
    if (wrapped(narrow).height() <= whole.height()) wide = narrow;
    while (wide - narrow > 1) {
        const int middle = (narrow + wide) / 2;
        (wrapped(middle).height() > whole.height() ? narrow : wide) = middle;
    }
    // The width tried, not the tighter one of the lines: at it the lines break as measured.
    balanced_ = {room, wide};
    return wide;
}

QSize TextLabel::minimumSizeHint() const {
    switch (fit_) {
        case Fit::elided:
            return {keepEllipsis_ ? fontMetrics().horizontalAdvance(QStringLiteral("W…W")) : 0,
                    sizeHint().height()};
        case Fit::clamped:
            return {0, heightForWidth(width())};
        case Fit::whole:
        case Fit::wrapped:
            break;
    }
    return QLabel::minimumSizeHint();
}

bool TextLabel::hasHeightForWidth() const { return fit_ == Fit::clamped || QLabel::hasHeightForWidth(); }

int TextLabel::heightForWidth(int width) const {
    // A layout may ask for a width beyond the label's maximum, which it never gets.
    width = std::min(width, maximumWidth());
    if (fit_ == Fit::clamped) {
        // Measured as the label draws the lines: their height, not the font's line spacing, counts.
        const QMargins margins = contentsMargins();
        const QString shown = clamped(width - horizontalFrame());
        const int lines = fontMetrics().size(0, shown.isEmpty() ? QStringLiteral(" ") : shown).height();
        return lines + margins.top() + margins.bottom() + 2 * margin();
    }
    if (fullText_ != measuredText_ || font() != measuredFont_) {
        measuredText_ = fullText_;
        measuredFont_ = font();
        heights_.clear();
        balanced_ = {-1, -1};
    }
    const auto found = heights_.constFind(width);
    if (found != heights_.constEnd()) return *found;
    // A window dragged wider and narrower asks for many widths; only the recent ones are worth keeping.
    if (heights_.size() >= 64) heights_.clear();
    const int height = QLabel::heightForWidth(width);
    heights_.insert(width, height);
    return height;
}

void TextLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showFitting();
}

void TextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTone();
    if (event->type() == QEvent::FontChange) {
        keepRoomForMarks(*this);
        showFitting();
        updateGeometry();
    }
}

void TextLabel::showFitting() {
    if (fit_ != Fit::elided && fit_ != Fit::clamped) return;
    const int room = std::max(0, contentsRect().width() - 2 * margin());
    const QString shown = fit_ == Fit::clamped ? clamped(room) : elided(room);
    if (shown != QLabel::text()) QLabel::setText(shown);
    showWholeAsToolTip(shown != fullText_);
}

QString TextLabel::elided(int room) const {
    const QFontMetrics metrics = fontMetrics();
    if (keptEnd_ == 0 || elideMode_ != Qt::ElideRight || fullText_.size() <= keptEnd_ ||
        metrics.horizontalAdvance(fullText_) <= room)
        return metrics.elidedText(fullText_, elideMode_, room);
    const QString end = fullText_.right(keptEnd_);
    const QString start = metrics.elidedText(fullText_.chopped(keptEnd_), Qt::ElideRight,
                                             room - metrics.horizontalAdvance(end));
    return start.isEmpty() ? metrics.elidedText(fullText_, elideMode_, room) : start + end;
}

void TextLabel::showWholeAsToolTip(bool shortened) {
    // A tooltip the caller set stays.
    if (toolTip() != wholeTextToolTip_) return;
    wholeTextToolTip_ = shortened ? fullText_ : QString();
    setToolTip(wholeTextToolTip_);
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
