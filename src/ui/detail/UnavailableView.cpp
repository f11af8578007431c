/*
 * Lays out a symbol, a title and a description in a centred column and keeps them current. Both
 * constructors run through the first one, which creates the labels and the layout; setContent then
 * fills them, and addActionButton puts a button into that same layout. The symbol is rendered into
 * a pixmap with its colour already in it, so showSymbol runs again for a new symbol and after a
 * palette change.
 */
#include "ui/detail/UnavailableView.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/detail/ClampedLabel.h"
#include "ui/window/Color.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr int symbolSize = 48;
constexpr int textWidth = 320;
// A search text of any length stays readable above the fold.
constexpr int maxLines = 6;

ClampedLabel* centredText(const QFont& font, QPalette::ColorRole role, QWidget* parent) {
    auto* label = new ClampedLabel(maxLines, parent);
    label->setFont(font);
    label->setForegroundRole(role);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setMaximumWidth(textWidth);
    return label;
}

}  // namespace

UnavailableView::UnavailableView(QWidget* parent) : QWidget(parent) {
    symbolLabel_ = new QLabel(this);
    symbolLabel_->setAlignment(Qt::AlignCenter);
    title_ = centredText(TextStyle::title3(QFont::Bold), QPalette::WindowText, this);
    title_->setObjectName(QStringLiteral("unavailableTitle"));
    // Secondary text is the palette's placeholder colour, so it follows a change of the theme.
    description_ = centredText(TextStyle::body(), QPalette::PlaceholderText, this);
    description_->setObjectName(QStringLiteral("unavailableDescription"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(symbolLabel_, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(description_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

UnavailableView::UnavailableView(const QString& symbol, const QString& title, const QString& description,
                                 QWidget* parent)
    : UnavailableView(parent) {
    setContent(symbol, title, description);
}

void UnavailableView::setContent(const QString& symbol, const QString& title, const QString& description) {
    title_->setFullText(title);
    description_->setFullText(description);
    if (symbol != symbol_) {
        symbol_ = symbol;
        showSymbol();
    }
}

QPushButton* UnavailableView::addActionButton(const QString& title) {
    auto* button = new QPushButton(title, this);
    button->setAutoDefault(false);
    // The cast relies on the constructor having installed a QVBoxLayout; another kind of layout
    // there needs a change here too.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Before the closing stretch, so the whole stays centred.
    column->insertSpacing(column->count() - 1, 4);
    // The count is read again because the spacer has just moved the stretch. On a fresh view six
    // items put the spacer at index 5, then seven put the button at 6, and the stretch stays last.
    column->insertWidget(column->count() - 1, button, 0, Qt::AlignHCenter);
    return button;
}

void UnavailableView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The text labels name a palette role and follow the theme themselves; the pixmap does not, so
    // it is rendered again.
    if (event->type() == QEvent::PaletteChange) showSymbol();
}

void UnavailableView::showSymbol() {
    symbolLabel_->setPixmap(
        Symbols::tinted(symbol_, symbolSize, Color::secondary(palette()), devicePixelRatioF()));
}

}  // namespace tessora
