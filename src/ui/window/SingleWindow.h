#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/window/ClosingKeys.h"
#include "ui/window/PanelPlacementRun.h"

namespace tessora {

// Shows a window of which the application keeps only one: `make()` builds it when `window` holds none,
// marked to be deleted when it is closed (so the next call starts afresh) and closing with Esc and Strg+W
// as a dialog does (closeWithKeys), and shows it centred over the library window inside the screen
// (PanelPlacement::showWindow; `transient` keeps it above the library window like a dialog); a window
// shown already keeps its place. Then it is raised and activated.
// Returns the window. GUI thread only.
template <typename Window, typename Make>
Window* showSingleWindow(QPointer<Window>& window, Make make, bool transient = false) {
    if (!window) {
        window = make();
        window->setAttribute(Qt::WA_DeleteOnClose);
        closeWithKeys(*window);
    }
    if (!window->isVisible())
        PanelPlacement::showWindow(*window, PanelPlacement::libraryWindow(), transient);
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace tessora
