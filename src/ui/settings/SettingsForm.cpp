#include "ui/settings/SettingsForm.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/settings/RoundedPanel.h"
#include "ui/window/Color.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr int pageMargin = 20;
constexpr int sectionSpacing = 18;
constexpr int headerSpacing = 6;
constexpr qreal boxRadius = 8;
constexpr int boxPadding = 12;

}  // namespace

SettingsSection::SettingsSection(const QString& header, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(headerSpacing);
    header_ = new TextLabel(header, TextStyle::headline(), TextLabel::Tone::primary, this);
    column->addWidget(header_);
    // The box is a shade off the window's background, so that the controls' own base colour stands
    // out on it in light and dark themes alike.
    box_ = new RoundedPanel(
        [](const QPalette& palette) { return Color::withOpacity(palette.color(QPalette::WindowText), 0.04); },
        boxRadius, this);
    form_ = new QFormLayout(box_);
    form_->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form_->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form_->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(box_);
}

TextLabel* SettingsSection::addNote(const QString& text) {
    auto* note = new TextLabel(text, TextStyle::caption(), TextLabel::Tone::secondary, box_);
    note->setWordWrap(true);
    form_->addRow(note);
    return note;
}

TextLabel* SettingsSection::addFigure(const QString& title, const char* name) {
    auto* value = new TextLabel({}, TextStyle::body(), TextLabel::Tone::primary, box_);
    value->setObjectName(QString::fromLatin1(name));
    // A grouped form sets the value apart from its label, at the trailing edge.
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form_->addRow(new TextLabel(title, TextStyle::body(), TextLabel::Tone::primary, box_), value);
    return value;
}

SettingsForm::SettingsForm(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget;
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    layout->setSpacing(sectionSpacing);
    layout->addStretch(1);
    setWidget(column_);
    // The page shows the window's background, not the base colour of a scrolled view.
    viewport()->setAutoFillBackground(false);
    column_->setAutoFillBackground(false);
}

SettingsSection* SettingsForm::addSection(const QString& header) {
    auto* section = new SettingsSection(header);
    addSection(section);
    return section;
}

void SettingsForm::addSection(SettingsSection* section) {
    auto* layout = static_cast<QVBoxLayout*>(column_->layout());
    // Before the closing stretch, which keeps the sections at the top.
    layout->insertWidget(layout->count() - 1, section);
    sections_.append(section);
}

QPushButton* settingsButton(const QString& title, const char* name, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QCheckBox* settingsToggle(const QString& title, const char* name, QWidget* parent) {
    auto* toggle = new QCheckBox(title, parent);
    toggle->setObjectName(QString::fromLatin1(name));
    return toggle;
}

void showChecked(QCheckBox& toggle, bool on) {
    const QSignalBlocker quiet(&toggle);
    toggle.setChecked(on);
}

}  // namespace tessora
