#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace tessora {

// A small spinner for work of unknown length: spokes around a centre, the brightest turning once a
// second. Every spinner of the application shows the same phase, taken from the clock, so item delegates
// draw the same one with paint(). It runs only while shown. GUI thread only.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(qreal size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // The side of a spinner that stands alone in a pane, not beside a line of text.
    static constexpr qreal paneSize = 24;
    // How often a spinner is drawn anew, in milliseconds.
    static constexpr int frameInterval = 83;
    // Draws the spinner of the phase at this moment, centred in the frame, in the colour.
    static void paint(QPainter& painter, const QRectF& frame, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    qreal size_;
    QBasicTimer timer_;
};

}  // namespace tessora
