/*
 * Shows a picture file through a chain of steps: a new URL or a grown view starts the reload
 * timer, its timeout calls load(), a pool thread runs read(), and taken() stores the result and
 * asks for a repaint. Two scalings are kept apart: image_ is decoded for the room at the time of
 * the request, drawn_ is that image scaled to the exact pixels of the last paint.
 */
#include "ui/detail/ImagePreview.h"

#include <QImageReader>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/window/BusyIndicator.h"

namespace tessora {

namespace {

// How long the view waits after growing before it decodes the picture anew.
constexpr int reloadDelay = 150;

}  // namespace

ImagePreview::ImagePreview(const QString& url, QWidget* parent) : QWidget(parent) {
    busy_ = new BusyIndicator(BusyIndicator::paneSize, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(busy_, 0, Qt::AlignCenter);
    // Starting a running single-shot timer begins its wait anew, so a series of resizes ends in
    // one read after the last of them.
    reload_.setSingleShot(true);
    reload_.setInterval(reloadDelay);
    connect(&reload_, &QTimer::timeout, this, &ImagePreview::load);
    setURL(url);
}

void ImagePreview::setURL(const QString& url) {
    if (url == url_) return;
    url_ = url;
    // The first read waits for the layout to give the view its size.
    reload_.start(0);
}

ImagePreview::Picture ImagePreview::read(const QString& path, QSize box) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // The reader reports the size before turning, and every quarter turn, mirrored or not, has
    // this bit set.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;
    if (upright.isValid() && box.isValid() &&
        (upright.width() > box.width() || upright.height() > box.height())) {
        // The scaled size applies to the stored picture, before it is turned upright.
        const QSize fit = upright.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1});
        // A stored 4000 × 3000 picture with a quarter turn is 3000 × 4000 upright; in a box of 600
        // × 600 it fits as 450 × 600, so the reader is asked for 600 × 450.
        reader.setScaledSize(turned ? fit.transposed() : fit);
    }
    Picture picture;
    picture.image = reader.read();
    // Where the format gives no size in advance, the decoded size stands in, and
    // wantsSharperPicture() then finds nothing more to gain.
    picture.fullSize = upright.isValid() ? upright : picture.image.size();
    return picture;
}

QSize ImagePreview::box() const {
    const QRect room = rect().adjusted(padding, padding, -padding, -padding);
    return (QSizeF(room.size()) * devicePixelRatioF()).toSize().expandedTo({1, 1});
}

bool ImagePreview::wantsSharperPicture() const {
    // A picture of another file needs no check: the read for the current one is already due or
    // under way.
    if (image_.isNull() || imageURL_ != url_) return false;
    const QSize room = box();
    const bool grown = room.width() > decodedBox_.width() || room.height() > decodedBox_.height();
    return grown && (image_.width() < fullSize_.width() || image_.height() < fullSize_.height());
}

void ImagePreview::load() {
    if (url_.isEmpty()) return;
    const QString url = url_;
    // The room is fixed here and handed on to taken(), since the view may have changed size by the
    // time the picture arrives.
    const QSize room = box();
    reads_.start(
        this, [url, room] { return read(url, room); },
        [this, url, room](Picture picture) { taken(url, room, std::move(picture)); });
}

void ImagePreview::taken(const QString& url, QSize box, Picture picture) {
    image_ = std::move(picture.image);
    imageURL_ = url;
    decodedBox_ = box;
    fullSize_ = picture.fullSize;
    // paintEvent() compares only sizes, so a new picture of the same size would otherwise be drawn
    // from the old pixmap.
    drawn_ = QPixmap();
    busy_->setVisible(image_.isNull());
    update();
    emit imageChanged();
}

void ImagePreview::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    const QRectF room = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    if (room.isEmpty()) return;
    const QSizeF shown = QSizeF(image_.size()).scaled(room.size(), Qt::KeepAspectRatio);
    const QSize pixels = (shown * devicePixelRatioF()).toSize().expandedTo({1, 1});
    // Repaints at an unchanged size reuse the pixmap; after a resize the image at hand is scaled
    // at once, and a sharper one may follow.
    if (drawn_.isNull() || drawn_.size() != pixels) {
        drawn_ = QPixmap::fromImage(image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        drawn_.setDevicePixelRatio(devicePixelRatioF());
    }
    const QPointF origin(room.x() + (room.width() - shown.width()) / 2,
                         room.y() + (room.height() - shown.height()) / 2);
    QPainter(this).drawPixmap(origin, drawn_);
}

void ImagePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (wantsSharperPicture()) reload_.start(reloadDelay);
}

void ImagePreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (wantsSharperPicture()) reload_.start(reloadDelay);
}

}  // namespace tessora
