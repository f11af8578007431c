/*
 * Draws a push button on a flat accent fill and keeps its palette in step with that fill. The
 * constructor and each palette change run applyAccent(), which stores the fill and title colours
 * in the button's own palette. Painting derives the same fill afresh, shades it for the button's
 * state and leaves only the label to the style. A disabled button goes to QPushButton's painting
 * unchanged.
 */
#include "ui/window/ProminentButton.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "ui/window/Color.h"

namespace tessora {

namespace {

constexpr qreal titleContrast = 4.5;
constexpr qreal cornerRadius = 4;
constexpr int pressedDarker = 115;
constexpr int hoveredLighter = 105;

QColor titleColour(const QPalette& palette) { return palette.color(QPalette::HighlightedText); }

}  // namespace

ProminentButton::ProminentButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    applyAccent();
}

QColor ProminentButton::fillColour(const QPalette& palette) {
    return Color::apartFrom(Color::accent(palette), titleColour(palette), titleContrast);
}

void ProminentButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyAccent();
}

void ProminentButton::paintEvent(QPaintEvent* event) {
    if (!isEnabled()) return QPushButton::paintEvent(event);
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QColor fill = fillColour(palette());
    // Pressed or checked wins over hovering. The factors are percentages: 115 divides the
    // brightness by 1.15, 105 multiplies it by 1.05.
    if (isDown() || isChecked())
        fill = fill.darker(pressedDarker);
    else if (underMouse())
        fill = fill.lighter(hoveredLighter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (hasFocus()) {
        // A ring in the title's colour inside the edge: the accent itself would not show on the fill.
        painter.setPen(QPen(Color::withOpacity(titleColour(palette()), 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        // The ring lies two pixels further in than the fill, so its radius is two smaller to keep
        // the corners concentric.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), cornerRadius - 2,
                                cornerRadius - 2);
    }
    // The focus is already shown by the ring, so the style draws the label as if there were none.
    option.state &= ~QStyle::State_HasFocus;
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

void ProminentButton::applyAccent() {
    const QColor fill = fillColour(palette());
    const QColor text = titleColour(palette());
    // Only the enabled groups: a disabled button keeps the palette's disabled colours. Writing the
    // palette again signals a palette change, so the loop ends where nothing differs.
    QPalette adjusted = palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto& [role, colour] :
             {std::pair{QPalette::Button, fill}, std::pair{QPalette::ButtonText, text}}) {
            if (adjusted.color(group, role) == colour) continue;
            adjusted.setColor(group, role, colour);
            changed = true;
        }
    }
    if (changed) setPalette(adjusted);
}

}  // namespace tessora
