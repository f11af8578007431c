#pragma once

#include <QIcon>
#include <QWidget>

namespace tessora {

// The application's own icon (an SVG in the resources), for windows and for AppIconView. Never null.
QIcon applicationIcon();

// The application's icon filling a square of size × size device-independent pixels, smoothly scaled.
// It is decoration only and offers nothing to assistive technologies.
class AppIconView : public QWidget {
    Q_OBJECT

public:
    explicit AppIconView(qreal size, QWidget* parent = nullptr);
    qreal edge() const { return size_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
};

}  // namespace tessora
