/*
 * Ties a row of two buttons and a combo box to at most one viewer at a time. A choice in the box
 * goes to the viewer through chosen(); the viewer's signals come back through refresh(), which
 * works out the box's text and current entry anew from the viewer's fit and zoom. The buttons
 * bypass both, as they carry the viewer's own actions.
 */
#include "ui/detail/PDFZoomControls.h"

#include <QHBoxLayout>
#include <QStylePainter>
#include <QToolButton>
#include <cmath>

#include "ui/detail/PDFViewer.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr int symbolSize = 16;

// What an entry of the box stands for: a fit, or a zoom level.
constexpr int fitRole = Qt::UserRole;
constexpr int zoomRole = Qt::UserRole + 1;

}  // namespace

PDFZoomControls::PDFZoomControls(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("zoomControls"));
    const auto button = [this](const char* name) {
        auto* made = new QToolButton(this);
        made->setObjectName(QLatin1String(name));
        made->setAutoRaise(true);
        made->setIconSize({symbolSize, symbolSize});
        made->setToolButtonStyle(Qt::ToolButtonIconOnly);
        made->setFocusPolicy(Qt::TabFocus);
        return made;
    };
    zoomOut_ = button("zoomOutButton");
    zoomIn_ = button("zoomInButton");
    box_ = new ZoomBox(this);
    box_->setObjectName(QStringLiteral("zoomBox"));
    box_->setFont(TextStyle::callout());
    box_->setToolTip(QStringLiteral("Vergrößerung"));
    box_->setAccessibleName(QStringLiteral("Vergrößerung"));
    box_->setFocusPolicy(Qt::TabFocus);
    // refresh() reads the names of the two fits back from indexes 0 and 1, so they must stay first
    // and in this order.
    box_->addItem(QStringLiteral("Seitenbreite"));
    box_->setItemData(0, int(PDFViewer::Fit::width), fitRole);
    box_->addItem(QStringLiteral("Ganze Seite"));
    box_->setItemData(1, int(PDFViewer::Fit::page), fitRole);
    // The separator is an entry too, without either role, so the searches by role pass over it and
    // the levels begin at index 3.
    box_->insertSeparator(2);
    for (const double level : PDFViewer::zoomLevels()) {
        box_->addItem(zoomText(level));
        box_->setItemData(box_->count() - 1, level, zoomRole);
    }
    // activated comes only from the user's choice, not from setCurrentIndex(), so refresh() can
    // move the current entry without zooming the viewer.
    connect(box_, &QComboBox::activated, this, &PDFZoomControls::chosen);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(zoomOut_);
    row->addWidget(box_);
    row->addWidget(zoomIn_);
    setViewer(nullptr);
}

QString PDFZoomControls::zoomText(double zoom) {
    return QString::number(std::lround(zoom * 100)) + QStringLiteral(" %");
}

QString PDFZoomControls::shownZoom() const { return box_->face; }

void PDFZoomControls::setViewer(PDFViewer* viewer) {
    // Otherwise a viewer given earlier would go on calling refresh().
    disconnect(zoomed_);
    disconnect(loaded_);
    viewer_ = viewer;
    zoomOut_->setDefaultAction(viewer ? viewer->zoomOutAction() : nullptr);
    zoomIn_->setDefaultAction(viewer ? viewer->zoomInAction() : nullptr);
    if (!viewer) {
        zoomOut_->setIcon(QIcon());
        zoomIn_->setIcon(QIcon());
    }
    if (viewer) {
        zoomed_ = connect(viewer, &PDFViewer::zoomChanged, this, &PDFZoomControls::refresh);
        // Opening a file can turn the fit's name into a percentage even where the zoom itself
        // stays the same.
        loaded_ = connect(viewer, &PDFViewer::loadFinished, this, &PDFZoomControls::refresh);
    }
    setEnabled(viewer != nullptr);
    refresh();
}

void PDFZoomControls::refresh() {
    // A fit comes to a zoom only once there are pages to fit.
    const bool fitting = viewer_ && viewer_->fit() != PDFViewer::Fit::none;
    box_->face = !viewer_ ? QString()
                 : fitting && !viewer_->hasDocument()
                     ? box_->itemText(viewer_->fit() == PDFViewer::Fit::width ? 0 : 1)
                     : zoomText(viewer_->zoom());
    // Stays -1 where no entry matches: a zoom of 1.1 shows "110 %" with no entry current. Under a
    // fit only the fit's entry matches, even if the zoom comes to exactly 1.
    int current = -1;
    for (int index = 0; viewer_ && index < box_->count(); ++index) {
        const QVariant fit = box_->itemData(index, fitRole), level = box_->itemData(index, zoomRole);
        if ((fit.isValid() && PDFViewer::Fit(fit.toInt()) == viewer_->fit()) ||
            (level.isValid() && viewer_->fit() == PDFViewer::Fit::none &&
             std::abs(level.toDouble() - viewer_->zoom()) < 1e-6))
            current = index;
    }
    box_->setCurrentIndex(current);
    box_->update();
}

void PDFZoomControls::chosen(int index) {
    if (!viewer_) return;
    const QVariant fit = box_->itemData(index, fitRole), level = box_->itemData(index, zoomRole);
    if (fit.isValid())
        viewer_->setFit(PDFViewer::Fit(fit.toInt()));
    else if (level.isValid())
        viewer_->setZoom(level.toDouble());
    // The viewer emits nothing when the fit and zoom equal those it told last, so the box is
    // brought into line here in any case.
    refresh();
}

// The stock painting would show the current entry's text, which is blank at index -1; face takes
// its place.
void PDFZoomControls::ZoomBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = face;
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace tessora
