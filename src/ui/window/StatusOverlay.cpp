/*
 * Three capsules are stacked over a host widget's bottom edge, each following one optional value
 * of the application state. A change signal leads to follow(), which hands the value to its
 * capsule or lets it depart and then calls relayout(). The event filter and the capsules'
 * presenceChanged signals lead to relayout() too, which computes the positions afresh from current
 * sizes and presences. Bars registered with keepClearOf() can only raise the line from which the
 * stack starts.
 */
#include "ui/window/StatusOverlay.h"

#include <QEvent>
#include <algorithm>
#include <cmath>

#include "ui/window/ImportProgressBar.h"
#include "ui/window/OCRProgressBar.h"
#include "ui/window/ToastView.h"

namespace tessora {

StatusOverlay::StatusOverlay(AppState& state, QWidget& host) : QObject(&host), state_(state), host_(host) {
    import_ = new ImportProgressBar(state_, &host_);
    ocr_ = new OCRProgressBar(state_, &host_);
    toast_ = new ToastView(state_, &host_);
    host_.installEventFilter(this);
    for (OverlayCapsule* capsule : {static_cast<OverlayCapsule*>(import_), static_cast<OverlayCapsule*>(ocr_),
                                    static_cast<OverlayCapsule*>(toast_)}) {
        capsule->installEventFilter(this);
        connect(capsule, &OverlayCapsule::presenceChanged, this, &StatusOverlay::relayout);
    }

    connect(&state_, &AppState::importStateChanged, this,
            [this] { follow(*import_, state_.importState(), true); });
    connect(&state_, &AppState::ocrStateChanged, this, [this] { follow(*ocr_, state_.ocrState(), true); });
    connect(&state_, &AppState::toastChanged, this, [this] { follow(*toast_, state_.toast(), true); });
    // What runs already when the overlay is made is there at once.
    follow(*import_, state_.importState(), false);
    follow(*ocr_, state_.ocrState(), false);
    follow(*toast_, state_.toast(), false);
}

template <typename Capsule, typename Value>
void StatusOverlay::follow(Capsule& capsule, const std::optional<Value>& value, bool animated) {
    if (value) {
        capsule.setContent(*value);
        capsule.arrive(animated);
    } else {
        // The content stays untouched here, so a departing capsule still holds its last value.
        capsule.depart();
    }
    relayout();
}

void StatusOverlay::keepClearOf(QWidget& bar) {
    clearOf_.emplace_back(&bar);
    bar.installEventFilter(this);
    relayout();
}

bool StatusOverlay::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool bar = std::any_of(clearOf_.begin(), clearOf_.end(),
                                 [watched](const QPointer<QWidget>& kept) { return kept.data() == watched; });
    if (bar) {
        if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show || type == QEvent::Hide)
            relayout();
    } else if ((watched == &host_ && type == QEvent::Resize) ||
               (watched != &host_ && type == QEvent::LayoutRequest)) {
        // A layout request on a capsule can mean a new size hint. Capsule resizes are left out,
        // because relayout() itself sets their geometry.
        relayout();
    }
    return QObject::eventFilter(watched, event);
}

void StatusOverlay::relayout() {
    const auto capsules = {static_cast<OverlayCapsule*>(toast_), static_cast<OverlayCapsule*>(ocr_),
                           static_cast<OverlayCapsule*>(import_)};
    // The capsules are centred: the widest present one spans what they may cover of a bar.
    int widest = 0;
    int shadowBelow = 0;  // a capsule's shadow takes the pointer too: it must not reach into a bar either
    for (OverlayCapsule* capsule : capsules) {
        if (capsule->isHidden()) continue;
        widest = std::max(widest, capsule->sizeHint().width());
        shadowBelow = std::max(shadowBelow, capsule->shadowMargins().bottom());
    }
    const int left = (host_.width() - widest) / 2, right = left + widest;
    qreal bottom = host_.height() - bottomInset;
    for (const QPointer<QWidget>& bar : clearOf_) {
        if (!bar || !bar->isVisibleTo(&host_)) continue;
        const QRect area(bar->mapTo(&host_, QPoint(0, 0)), bar->size());
        // Only a bar that the widest capsule overlaps sideways counts: with a host 600 wide and a
        // capsule 200 wide, one that reaches into 200 to 399.
        if (area.left() < right && area.right() >= left)
            bottom = std::min(bottom, qreal(area.top() - std::max(spacing, shadowBelow)));
    }
    // From the bottom up: each capsule stands on the one below it, taking as much room as it is present.
    for (OverlayCapsule* capsule : capsules) {
        if (capsule->isHidden()) continue;
        const QMargins shadow = capsule->shadowMargins();
        const QSize hint = capsule->sizeHint();
        // The hint includes the shadow, so the limit adds it back and the side inset applies to
        // the pill. A host 400 wide with shadows of 10 allows 388, a pill of 368.
        const int width = std::max(
            0, std::min(hint.width(), host_.width() - 2 * sideInset + shadow.left() + shadow.right()));
        const qreal pillHeight = hint.height() - shadow.top() - shadow.bottom();
        const qreal presence = capsule->presence();
        qreal pillTop = bottom - pillHeight;
        // At presence 0 this puts the pill's top bottomInset below the stack's line, which is the
        // host's edge when no bar raised it; at 1 the offset is gone.
        if (capsule->entersFromBelow()) pillTop += (1 - presence) * (pillHeight + bottomInset);
        capsule->setGeometry((host_.width() - width) / 2, int(std::round(pillTop)) - shadow.top(), width,
                             hint.height());
        // A half-present pill 30 high lifts the next one by 19 instead of 38, so the others glide
        // instead of jumping.
        bottom -= presence * (pillHeight + spacing);
    }
}

}  // namespace tessora
