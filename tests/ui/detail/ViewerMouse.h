#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>

#include "ui/detail/PDFViewer.h"

namespace tessora::test {

// A point given in points on a page as shown, in the viewer's viewport; `pageWidth` is the page's
// shown width in points.
inline QPoint pointInView(const PDFViewer& viewer, int page, QPointF point, double pageWidth = 200) {
    const QRectF rect = viewer.pageRectInView(page);
    return (rect.topLeft() + point * (rect.width() / pageWidth)).toPoint();
}

// Drags with the left mouse button across the viewer's pages, as a user selects text.
inline void dragInView(PDFViewer& viewer, QPoint from, QPoint to) {
    const auto send = [&](QEvent::Type type, QPoint position, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(position), viewer.viewport()->mapToGlobal(QPointF(position)), button,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewer.viewport(), &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

}  // namespace tessora::test
