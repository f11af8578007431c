/*
 * Builds a centred column of symbol, title and description between two equal stretches, to which
 * callers can add actions. Each constructor ends up in the one that takes a Look, which makes the
 * widgets and the layout; the one with texts then fills them through setContent(). The action
 * methods depend on that layout: they insert before its closing stretch, so actions appear in the
 * order of the calls.
 */
#include "ui/window/UnavailableView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/window/Color.h"
#include "ui/window/SymbolView.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr int symbolSize = 48;

// Handed to the symbol view by address, so that it gets a way to find the colour in a palette and
// not one fixed colour.
QColor secondary(const QPalette& palette) { return Color::secondary(palette); }

// clamp() takes no width, so there the label's maximum width sets the bound, while wrap() takes it
// directly. The default Look (320, 6) clamps; with 0 lines the texts wrap within 320 pixels at
// full height.
TextLabel* centredText(const QFont& font, TextLabel::Tone tone, const UnavailableView::Look& look,
                       QWidget* parent) {
    auto* label = new TextLabel(QString(), font, tone, parent);
    if (look.maxLines > 0) {
        label->clamp(look.maxLines, Qt::AlignHCenter);
        label->setMaximumWidth(look.textWidth);
    } else {
        label->wrap(Qt::AlignHCenter, look.textWidth);
    }
    return label;
}

}  // namespace

UnavailableView::UnavailableView(QWidget* parent)
    : UnavailableView(Look{TextStyle::title3(QFont::Bold)}, parent) {}

UnavailableView::UnavailableView(const Look& look, QWidget* parent) : QWidget(parent) {
    symbol_ = new SymbolView(QString(), symbolSize, &secondary, this);
    title_ = centredText(look.titleFont, TextLabel::Tone::primary, look, this);
    title_->setObjectName(QStringLiteral("unavailableTitle"));
    description_ = centredText(TextStyle::body(), TextLabel::Tone::secondary, look, this);
    description_->setObjectName(QStringLiteral("unavailableDescription"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);
    // Adds to the layout's spacing: 8 + 4 = 12 pixels between symbol and title.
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

const QString& UnavailableView::symbol() const { return symbol_->symbol(); }

void UnavailableView::setContent(const QString& symbol, const QString& title, const QString& description) {
    title_->setText(title);
    description_->setText(description);
    // Hidden, not just blank, so that the layout drops its spacing too; a later text shows it
    // again.
    description_->setVisible(!description.isEmpty());
    symbol_->setSymbol(symbol);
}

QPushButton* UnavailableView::addActionButton(const QString& title) {
    auto* button = new QPushButton(title, this);
    button->setAutoDefault(false);
    // The cast is unchecked and holds as long as the constructor installs a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Before the closing stretch, so the whole stays centred.
    column->insertSpacing(column->count() - 1, 4);
    // The count is read again because the spacing has moved the stretch: with six items at first,
    // the spacing goes to index 5, the button to 6, and the stretch ends at 7.
    column->insertWidget(column->count() - 1, button, 0, Qt::AlignHCenter);
    return button;
}

// The view becomes the buttons' parent and destroys them with itself. The pointers must not be
// null.
void UnavailableView::addActionRow(const QList<QPushButton*>& buttons) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (QPushButton* button : buttons) {
        button->setParent(this);
        row->addWidget(button);
    }
    row->addStretch(1);
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->insertSpacing(column->count() - 1, 6);
    column->insertLayout(column->count() - 1, row);
}

}  // namespace tessora
