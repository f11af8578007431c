/*
 * Lays out spinner, two stacked lines, counter and cancel link once in the constructor; after that
 * setContent() only rewrites the texts and hides the detail line or counter when it has nothing to
 * show, while the link calls the model directly.
 */
#include "ui/window/ImportProgressBar.h"

#include <QVBoxLayout>

#include "ui/window/BusyIndicator.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr qreal spinnerSize = 16;

}  // namespace

ImportProgressBar::ImportProgressBar(AppState& state, QWidget* parent) : OverlayCapsule(Frame{}, parent) {
    setObjectName(QStringLiteral("importProgress"));
    row()->addWidget(new BusyIndicator(spinnerSize, this));

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    title_ = new TextLabel({}, TextStyle::callout(), TextLabel::Tone::primary, this);
    title_->setObjectName(QStringLiteral("importTitle"));
    title_->elide(Qt::ElideRight);
    detail_ = new TextLabel({}, TextStyle::caption2(), TextLabel::Tone::secondary, this);
    detail_->setObjectName(QStringLiteral("importDetail"));
    detail_->elide(Qt::ElideMiddle);
    column->addWidget(title_);
    column->addWidget(detail_);
    // The stretch gives spare width to the two lines, so counter and link keep to the right end of
    // the row.
    row()->addLayout(column, 1);

    counter_ = new TextLabel({}, TextStyle::caption(), TextLabel::Tone::secondary, this);
    counter_->setObjectName(QStringLiteral("importCounter"));
    row()->addWidget(counter_);

    cancel_ = new LinkButton(QStringLiteral("Abbrechen"), this);
    cancel_->setFont(TextStyle::caption());
    row()->addWidget(cancel_);
    // With the model as context object the connection ends when the model is destroyed, so the
    // captured reference is not used after that.
    connect(cancel_, &QPushButton::clicked, &state, [&state] { state.cancelImport(); });
}

QString ImportProgressBar::counterText(const ImportState& progress) {
    if (progress.total < 1) return {};
    return QString::number(progress.completed) + QLatin1Char('/') + QString::number(progress.total);
}

void ImportProgressBar::setContent(const ImportState& progress) {
    title_->setText(progress.title);
    detail_->setText(progress.detail);
    detail_->setVisible(!progress.detail.isEmpty());
    counter_->setText(counterText(progress));
    // The limit must stay the one in counterText(), or an empty label would keep its place in the
    // row.
    counter_->setVisible(progress.total >= 1);
}

}  // namespace tessora
