#include "ui/detail/ClampedLabel.h"

#include <QEvent>
#include <QTextLayout>

#include "ui/window/TextStyle.h"

namespace tessora {

ClampedLabel::ClampedLabel(int maxLines, QWidget* parent) : QLabel(parent), maxLines_(qMax(1, maxLines)) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setFullText(const QString& text) {
    if (text == fullText_) return;
    fullText_ = text;
    showClamped();
    updateGeometry();
}

QString ClampedLabel::clamped(int width) const {
    width = qMin(width, maximumWidth());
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

int ClampedLabel::heightForWidth(int width) const {
    // A layout may ask for a width beyond the label's maximum, which it never gets.
    width = qMin(width, maximumWidth());
    const QMargins margins = contentsMargins();
    const int lines =
        fullText_.isEmpty() ? 1 : int(clamped(width - margins.left() - margins.right()).count(u'\n')) + 1;
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ClampedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // Rounded up, so that the text laid out at this width fits on one line.
    const int natural = TextStyle::lineWidth(font(), QString(fullText_).replace(u'\n', u' ')) + 1;
    const int width = qMin(natural + margins.left() + margins.right(), maximumWidth());
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const { return {0, heightForWidth(width())}; }

void ClampedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showClamped();
}

void ClampedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        showClamped();
        updateGeometry();
    }
}

void ClampedLabel::showClamped() {
    const QMargins margins = contentsMargins();
    const QString shown = clamped(width() - margins.left() - margins.right());
    if (shown != text()) setText(shown);
}

}  // namespace tessora
