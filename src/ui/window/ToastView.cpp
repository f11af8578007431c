/*
 * Lays out one toast as a row in an overlay capsule: outcome icon, message, undo link and close
 * button. The constructor builds the row once, and setContent() refills the same widgets for
 * another toast. The message is broken into lines before it reaches its label, which therefore
 * wraps nothing itself. Both buttons act on the application state alone and change no widget here.
 * The icons are pixmaps, some with a palette colour painted in, so they are drawn anew when the
 * outcome or the palette changes.
 */
#include "ui/window/ToastView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

#include "ui/window/Color.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr int maxLines = 2;
constexpr int iconSize = 16;

OverlayCapsule::Frame toastFrame() {
    OverlayCapsule::Frame frame;
    frame.spacing = 12;
    frame.padding = QMargins(14, 9, 14, 9);
    frame.shadowOpacity = 0.15;
    frame.shadowRadius = 10;
    frame.shadowOffset = 3;
    frame.entersFromBelow = true;
    return frame;
}

}  // namespace

ToastView::ToastView(AppState& state, QWidget* parent) : OverlayCapsule(toastFrame(), parent) {
    setObjectName(QStringLiteral("toast"));
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("toastIcon"));
    icon_->setFixedSize(iconSize, iconSize);
    row()->addWidget(icon_);

    message_ = new TextLabel({}, TextStyle::callout(), TextLabel::Tone::primary, this);
    message_->setObjectName(QStringLiteral("toastMessage"));
    row()->addWidget(message_);

    undo_ = new LinkButton(QStringLiteral("Rückgängig"), this);
    undo_->setFont(TextStyle::callout());
    row()->addWidget(undo_);
    // With the state as context object, the connection ends when the state is destroyed, so the
    // captured reference is not used after that.
    connect(undo_, &QPushButton::clicked, &state, [&state] { state.undoLast(); });

    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("toastClose"));
    close_->setAutoRaise(true);
    close_->setToolTip(QStringLiteral("Schließen"));
    close_->setAccessibleName(QStringLiteral("Schließen"));
    close_->setCursor(Qt::PointingHandCursor);
    row()->addWidget(close_);
    // The close button only takes the toast away; its timer then finds no toast of its own and leaves
    // the next one alone.
    connect(close_, &QToolButton::clicked, &state, [&state] { state.setToast(std::nullopt); });
    // Has to come after icon_ and close_ are made, as it writes to both.
    applySymbols();
}

// QTextLayout finds the breaks, one line per pass. A `maxLines` below 1 never matches the count in
// the loop and so sets no limit.
QStringList ToastView::lines(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList result;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The result holds the finished lines: with a limit of 2 and one line stored, 1 + 1 == 2
        // makes this the last. It takes all the text from here on, not just its own part, so that
        // "…" appears exactly when the rest is wider than a line.
        if (result.size() + 1 == maxLines) {
            const QString rest = text.mid(line.textStart());
            const QString shown = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            result << shown.trimmed();
            break;
        }
        // A line's range includes the space it was broken at, which would shift the text if it
        // were kept.
        result << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return result;
}

void ToastView::setContent(const Toast& toast) {
    // Measured in the label's own font, so the breaks fit what is drawn.
    message_->setText(lines(toast.message, message_->font(), messageWidth, maxLines).join(QLatin1Char('\n')));
    undo_->setVisible(toast.canUndo);
    // The constructor has already drawn the icon for the initial outcome, so only a change needs
    // new pixmaps.
    if (toast.outcome != outcome_) {
        outcome_ = toast.outcome;
        applySymbols();
    }
}

void ToastView::changeEvent(QEvent* event) {
    OverlayCapsule::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applySymbols();
}

void ToastView::applySymbols() {
    // The check mark keeps the theme's own green drawing; failures wear the warning sign in orange.
    if (outcome_ == Toast::Outcome::failures) {
        icon_->setPixmap(Symbols::tinted(QStringLiteral("exclamationmark.triangle.fill"), iconSize,
                                         Color::brakkaOrange(palette()), devicePixelRatioF()));
    } else {
        const QIcon check = Symbols::icon(QStringLiteral("checkmark.circle.fill"));
        icon_->setPixmap(check.pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    }
    // The cross is as high as a caption line, in whole pixels: a height of 14.6 gives 15.
    const qreal side = std::round(QFontMetricsF(TextStyle::caption2()).height());
    close_->setIcon(QIcon(
        Symbols::tinted(QStringLiteral("xmark"), side, Color::secondary(palette()), devicePixelRatioF())));
    close_->setIconSize(QSize(int(side), int(side)));
}

}  // namespace tessora
