#include "ui/settings/SymbolLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <algorithm>

#include "ui/window/Color.h"
#include "ui/window/PaletteColour.h"
#include "ui/window/SymbolView.h"

namespace tessora {

namespace {

// Icon themes draw their smallest symbols for 16 pixels; smaller ones blur.
constexpr int leastSymbolSize = 16;

}  // namespace

SymbolLabel::SymbolLabel(const QString& symbol, const QString& text, const QFont& font, Tone tone,
                         QWidget* parent)
    : QWidget(parent), tone_(tone) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(QFontMetrics(font).height() / 3);
    const int side = std::max(leastSymbolSize, QFontMetrics(font).height());
    icon_ = new SymbolView(
        symbol, side, [tone](const QPalette& palette) { return colour(tone, palette); }, this);
    row->addWidget(icon_);
    text_ = new TextLabel(
        text, font, tone == Tone::secondary ? TextLabel::Tone::secondary : TextLabel::Tone::primary, this);
    text_->setWordWrap(true);
    // One line is centred on the symbol; wrapped lines start beside its top.
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text_->setMinimumHeight(side);
    row->addWidget(text_, 1);
    applyTone();
    setText(text);
}

void SymbolLabel::setText(const QString& text) {
    text_->setText(text);
    text_->setVisible(!text.isEmpty());
    // Alone, the symbol sits in the middle of the row it is in.
    layout()->setAlignment(icon_, text.isEmpty() ? Qt::AlignVCenter : Qt::AlignTop);
}

QString SymbolLabel::symbol() const { return icon_->symbol(); }

void SymbolLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTone();
}

QColor SymbolLabel::colour(Tone tone, const QPalette& palette) {
    switch (tone) {
        case Tone::primary:
            return palette.color(QPalette::WindowText);
        case Tone::secondary:
            return Color::secondary(palette);
        case Tone::accent:
            return Color::accent(palette);
        case Tone::warning:
            return Color::brakkaOrange(palette);
        case Tone::success:
            return Color::readable(Color::green(), palette);
    }
    return palette.color(QPalette::WindowText);
}

void SymbolLabel::applyTone() {
    // The text takes the tone's own colour; the secondary one its label keeps itself, and the symbol
    // takes its colour from the palette whenever it is drawn.
    if (tone_ != Tone::primary && tone_ != Tone::secondary)
        setPaletteColour(*text_, QPalette::WindowText, colour(tone_, palette()));
}

}  // namespace tessora
