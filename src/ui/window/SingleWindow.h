#pragma once

#include <QPointer>
#include <QWidget>

namespace tessora {

// Shows a window of which the application keeps only one: `make()` builds it when `window` holds none,
// marked to be deleted when it is closed (so the next call starts afresh); then it is shown, raised and
// activated. Returns the window. GUI thread only.
template <typename Window, typename Make>
Window* showSingleWindow(QPointer<Window>& window, Make make) {
    if (!window) {
        window = make();
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace tessora
