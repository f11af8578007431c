#pragma once

#include <QWidget>
#include <functional>

#include "model/AppState.h"

namespace tessora {

// The parts of the main window that lie beyond this layer (the detail column, the setup view, the sheets
// and the help window), made by the application entry, the one place that knows every window. A factory
// makes its widget as a child of `parent`; every part is required.
struct WindowParts {
    // The first-run setup view, shown while no library is ready.
    std::function<QWidget*(AppState& state, QWidget* parent)> makeSetupView;
    // The third column of the library window. It declares its own minimum width.
    std::function<QWidget*(AppState& state, QWidget* parent)> makeDetailColumn;
    // Makes the library window present its sheets while the model's Booleans ask for them (the new
    // group, the group picker, the migration), each one window-modal over `window` and bound both ways
    // to its Boolean. What it makes belongs to `window` and goes with it.
    std::function<void(AppState& state, QWidget& window)> presentSheets;
    // Shows the one help window.
    std::function<void()> openHelp;
};

}  // namespace tessora
