#include "ui/detail/DetailControls.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtMath>

#include "ui/detail/DocumentFacts.h"
#include "ui/window/Color.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr qreal cornerRadius = 6;

// The placement label's padding, gaps and symbol sizes.
constexpr int placementPaddingX = 8;
constexpr int placementPaddingY = 5;
constexpr int placementSpacing = 6;
constexpr int placementMinimumGap = 4;

void fillRounded(QPainter& painter, const QRectF& frame, const QColor& colour) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
}

int symbolSide(const QFont& font) { return QFontMetrics(font).height(); }

}  // namespace

InspectorSection::InspectorSection(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new TextLabel(displayedTitle(title), TextStyle::caption2(QFont::DemiBold),
                                  TextLabel::Tone::secondary, this);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    column->addWidget(heading);
    content_ = new QVBoxLayout;
    content_->setSpacing(6);
    column->addLayout(content_);
}

FilledBox::FilledBox(QWidget* content, qreal opacity, int padding, QWidget* parent)
    : QWidget(parent), opacity_(opacity) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
}

void FilledBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillRounded(painter, rect(), Color::withOpacity(palette().color(QPalette::WindowText), opacity_));
}

PlacementButton::PlacementButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void PlacementButton::setPlacement(const QString& symbol, const QString& path) {
    symbol_ = symbol;
    path_ = path;
    setAccessibleName(path);
    updateGeometry();
    update();
}

QSize PlacementButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int chevrons = symbolSide(TextStyle::caption2());
    const int width = 2 * placementPaddingX + symbolSide(font()) + placementSpacing +
                      metrics.horizontalAdvance(path_) + placementMinimumGap + chevrons;
    const int height = 2 * placementPaddingY + qMax(metrics.height(), chevrons);
    return {width, height};
}

QSize PlacementButton::minimumSizeHint() const {
    // The path is cut in the middle rather than widening the column.
    return {2 * placementPaddingX + symbolSide(font()) + 2 * placementSpacing +
                symbolSide(TextStyle::caption2()) + placementMinimumGap,
            sizeHint().height()};
}

void PlacementButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor text = palette().color(QPalette::WindowText);
    const qreal opacity = isDown() ? 0.12 : underMouse() ? 0.08 : 0.05;
    fillRounded(painter, rect(), Color::withOpacity(text, opacity));

    const QRect inner =
        rect().adjusted(placementPaddingX, placementPaddingY, -placementPaddingX, -placementPaddingY);
    const QColor secondary = Color::secondary(palette());
    const qreal ratio = devicePixelRatioF();
    const int side = symbolSide(font());
    painter.drawPixmap(QPoint(inner.left(), inner.center().y() - side / 2 + 1),
                       Symbols::tinted(symbol_, side, secondary, ratio));
    const int chevrons = symbolSide(TextStyle::caption2());
    painter.drawPixmap(
        QPoint(inner.right() - chevrons + 1, inner.center().y() - chevrons / 2 + 1),
        Symbols::tinted(QStringLiteral("chevron.up.chevron.down"), chevrons, secondary, ratio));

    const int textLeft = inner.left() + side + placementSpacing;
    const int textWidth = inner.right() + 1 - chevrons - placementMinimumGap - textLeft;
    const QFontMetrics metrics(font());
    painter.setPen(text);
    painter.drawText(QRect(textLeft, inner.top(), qMax(0, textWidth), inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(path_, Qt::ElideMiddle, qMax(0, textWidth)));
}

RatingStars::RatingStars(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (int n = 1; n <= 5; ++n) {
        auto* star = new QToolButton(this);
        star->setObjectName(QStringLiteral("star%1").arg(n));
        star->setAutoRaise(true);
        star->setCheckable(true);
        star->setFocusPolicy(Qt::TabFocus);
        star->setStyleSheet(
            QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
        star->setAccessibleName(QStringLiteral("Bewertung %1 von 5 Sternen").arg(n));
        connect(star, &QToolButton::clicked, this, [this, n] {
            // The checked state follows the document's rating, not the press.
            showRating();
            Q_EMIT starPressed(n);
        });
        stars_[size_t(n - 1)] = star;
        row->addWidget(star);
    }
    row->addStretch(1);
    summary_ = new TextLabel(QString(), TextStyle::caption2(), TextLabel::Tone::secondary, this);
    summary_->setObjectName(QStringLiteral("ratingSummary"));
    summary_->setAccessibleName(QStringLiteral("Bewertung"));
    row->addWidget(summary_);
    showRating();
}

void RatingStars::setRating(qint64 rating) {
    rating_ = rating;
    showRating();
}

void RatingStars::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) showRating();
}

void RatingStars::showRating() {
    const int side = symbolSide(TextStyle::body());
    for (int n = 1; n <= 5; ++n) {
        QToolButton* star = stars_[size_t(n - 1)];
        const bool filled = n <= rating_;
        star->setIcon(Symbols::tinted(filled ? QStringLiteral("star.fill") : QStringLiteral("star"), side,
                                      Color::yellow(), devicePixelRatioF()));
        star->setIconSize(QSize(side, side));
        star->setChecked(n == rating_);
        star->setAccessibleDescription(n == rating_ ? QStringLiteral("ausgewählt")
                                                    : QStringLiteral("nicht ausgewählt"));
    }
    const QString text = DocumentFacts::ratingText(rating_);
    summary_->setText(text);
    summary_->setAccessibleDescription(text);
}

FullTextView::FullTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
}

void FullTextView::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setPlainText(text);
    fittedWidth_ = -1;
    fitHeightSoon();
}

void FullTextView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void FullTextView::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    fitHeightSoon();
}

void FullTextView::fitHeightSoon() {
    QMetaObject::invokeMethod(this, &FullTextView::fitHeight, Qt::QueuedConnection);
}

void FullTextView::fitHeight() {
    // A hidden view has no width of its own yet; it is fitted when shown.
    const int width = viewport()->width();
    if (!isVisible() || width == fittedWidth_) return;
    fittedWidth_ = width;
    qreal height = 0;
    const QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        height += layout->blockBoundingRect(block).height();
    const QMargins margins = contentsMargins();
    setFixedHeight(qCeil(height) + margins.top() + margins.bottom());
}

TrailingButton::TrailingButton(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    button_ = new QPushButton(title, this);
    button_->setFont(TextStyle::caption());
    row->addWidget(button_);
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
}

}  // namespace tessora
