// The viewer's zoom. A zoom only scales the layout: the pages are asked of the worker anew at their new
// width (the old images stand in, stretched, until they come), and the marks and the selection, kept in
// the pages' own points, are drawn at the scale.
#include <QAction>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/detail/PDFViewer.h"

namespace tessora {

namespace {

// Steps through the zoom levels below and above the zoom shown: a level within a hundredth of it
// counts as the zoom itself.
constexpr double sameZoom = 1.01;
// A notch of the wheel.
constexpr int wheelStep = 120;

}  // namespace

const std::vector<double>& PDFViewer::zoomLevels() {
    static const std::vector<double> levels{0.12, 0.25, 0.33, 0.5, 0.67, 0.75, 1, 1.25, 1.5, 2, 2.5, 3, 4};
    return levels;
}

double PDFViewer::pointPixels() const { return logicalDpiX() / 72.0; }

double PDFViewer::zoom() const { return fit_ == Fit::none ? zoom_ : scale_ / pointPixels(); }

void PDFViewer::setZoom(double zoom) {
    const std::vector<double>& levels = zoomLevels();
    rezoom(Fit::none, std::clamp(zoom, levels.front(), levels.back()), viewport()->rect().center());
}

void PDFViewer::setFit(Fit fit) {
    if (fit == Fit::none) return setZoom(zoom());
    const int current = currentPage_;
    rezoom(fit, zoom_, viewport()->rect().center());
    // The whole page is the page in view.
    if (fit == Fit::page && current >= 0) goToPage(current);
}

void PDFViewer::choose(const PreviewZoom& chosen) {
    if (chosen.fit == Fit::none) return setZoom(chosen.zoom);
    setFit(chosen.fit);
}

void PDFViewer::zoomIn(std::optional<QPoint> about) { stepZoom(1, about); }

void PDFViewer::zoomOut(std::optional<QPoint> about) { stepZoom(-1, about); }

void PDFViewer::stepZoom(int direction, std::optional<QPoint> about) {
    const std::vector<double>& levels = zoomLevels();
    const double now = zoom();
    std::optional<double> next;
    if (direction > 0) {
        const auto above =
            std::find_if(levels.begin(), levels.end(), [&](double level) { return level > now * sameZoom; });
        if (above != levels.end()) next = *above;
    } else {
        const auto below = std::find_if(levels.rbegin(), levels.rend(),
                                        [&](double level) { return level < now / sameZoom; });
        if (below != levels.rend()) next = *below;
    }
    if (next) rezoom(Fit::none, *next, about.value_or(viewport()->rect().center()));
}

void PDFViewer::rezoom(Fit fit, double zoom, QPoint about) {
    const std::optional<PagePoint> kept = pagePointAt(about);
    fit_ = fit;
    zoom_ = zoom;
    relayout();
    if (kept) {
        // The point of the page that was under `about` is there again.
        const QRectF rect = pageRect(kept->page);
        const QPointF at = rect.topLeft() + kept->point * scale_;
        horizontalScrollBar()->setValue(int(std::lround(at.x() - about.x())));
        verticalScrollBar()->setValue(int(std::lround(at.y() - about.y())));
    }
    updateCurrentPage();
    requestRenders();
    viewport()->update();
    tellZoom();
}

void PDFViewer::tellZoom() {
    if (zoom() == toldZoom_ && fit_ == toldFit_) return;
    toldZoom_ = zoom();
    toldFit_ = fit_;
    const std::vector<double>& levels = zoomLevels();
    zoomIn_->setEnabled(toldZoom_ < levels.back() / sameZoom);
    zoomOut_->setEnabled(toldZoom_ > levels.front() * sameZoom);
    emit zoomChanged();
}

void PDFViewer::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        zoomWheel_ = 0;
        return QAbstractScrollArea::wheelEvent(event);
    }
    // With Strg the wheel zooms, a step a notch, about the point under the pointer; it never scrolls.
    event->accept();
    zoomWheel_ += event->angleDelta().y();
    const QPoint about = event->position().toPoint();
    for (; zoomWheel_ >= wheelStep; zoomWheel_ -= wheelStep) zoomIn(about);
    for (; zoomWheel_ <= -wheelStep; zoomWheel_ += wheelStep) zoomOut(about);
}

}  // namespace tessora
