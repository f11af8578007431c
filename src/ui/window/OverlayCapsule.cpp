// The shadow is drawn, not a graphics effect: a capsule already needs the one effect a widget may have
// for its fading, and a drawn shadow costs nothing while the capsule stands still.
#include "ui/window/OverlayCapsule.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/window/Color.h"

namespace tessora {

namespace {

constexpr qreal materialOpacity = 0.96;
constexpr qreal borderOpacity = 0.08;

}  // namespace

OverlayCapsule::OverlayCapsule(const Frame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The pill has the window's colour whatever lies under it, and so do its texts.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    row_ = new QHBoxLayout(this);
    row_->setSpacing(frame_.spacing);
    const QMargins shadow = shadowMargins();
    row_->setContentsMargins(shadow + frame_.padding);
    row_->setSizeConstraint(QLayout::SetDefaultConstraint);

    animation_.setDuration(animationMilliseconds);
    animation_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPresence(value.toReal()); });
    connect(&animation_, &QVariantAnimation::finished, this, [this] {
        if (!present_) hide();
    });
    hide();
}

QMargins OverlayCapsule::shadowMargins() const {
    const int radius = frame_.shadowRadius;
    return {radius, std::max(0, radius - frame_.shadowOffset), radius, radius + frame_.shadowOffset};
}

void OverlayCapsule::arrive(bool animated) {
    if (present_) return;
    present_ = true;
    show();
    raise();
    animation_.stop();
    if (!animated) {
        setPresence(1);
        return;
    }
    animation_.setStartValue(presence_);
    animation_.setEndValue(1.0);
    animation_.start();
}

void OverlayCapsule::depart() {
    if (!present_) return;
    present_ = false;
    animation_.stop();
    animation_.setStartValue(presence_);
    animation_.setEndValue(0.0);
    animation_.start();
}

void OverlayCapsule::setPresence(qreal presence) {
    presence_ = presence;
    if (presence_ >= 1) {
        setGraphicsEffect(nullptr);  // a capsule standing still is drawn directly
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(presence_);
    }
    Q_EMIT presenceChanged();
}

void OverlayCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).marginsRemoved(shadowMargins().toMarginsF());
    const auto capsule = [](const QRectF& rect) {
        QPainterPath path;
        const qreal radius = rect.height() / 2;
        path.addRoundedRect(rect, radius, radius);
        return path;
    };

    // A soft shadow: rings that grow and fade, together about as dark at the pill's edge as a blur of
    // the shadow's radius would be.
    const int radius = frame_.shadowRadius;
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    painter.setClipPath(outside.subtracted(capsule(pill)));
    painter.setPen(Qt::NoPen);
    for (int i = radius; i >= 1; --i) {
        const qreal falloff = 1.0 - qreal(i) / (radius + 1);
        painter.setBrush(
            QColor(0, 0, 0, int(std::round(255 * frame_.shadowOpacity * 0.35 * falloff * falloff))));
        painter.drawPath(capsule(pill.translated(0, frame_.shadowOffset).adjusted(-i, -i, i, i)));
    }

    painter.setClipping(false);
    painter.setBrush(Color::withOpacity(palette().color(QPalette::Window), materialOpacity));
    painter.drawPath(capsule(pill));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Color::withOpacity(palette().color(QPalette::WindowText), borderOpacity), 1));
    painter.drawPath(capsule(pill.adjusted(0.5, 0.5, -0.5, -0.5)));
}

}  // namespace tessora
