#pragma once

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <QWindow>

namespace tessora::test {

// A drop from another program (a file manager) at `at` of the top-level `window`: the drag's events as
// the platform hands them to the window, which passes them on to the widget there or the one around it
// that takes drops. Whether the drop was taken.
inline bool dropFromOutside(const QWidget& window, QPoint at, const QMimeData& data) {
    QWindow* handle = window.windowHandle();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);
    return drop.isAccepted();
}

}  // namespace tessora::test
