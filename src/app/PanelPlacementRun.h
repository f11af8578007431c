#pragma once

#include <QtGlobal>
#include <chrono>

#include "model/ModelTimings.h"

class QDialog;
class QWidget;

namespace tessora::PanelPlacement {

// The window the user works in: the active window, else the application's first main window (a
// QMainWindow), else none. Panels and alerts are made its children, so that they stay above it.
QWidget* workingWindow();

// Runs a file panel modally, placed by PanelPlacement::frame(): centred on the working window (when it
// is shown and not minimised) inside the available area of that window's screen, else of the primary
// or the first screen; without any screen the panel runs where the window manager puts it. The
// position is corrected again as soon as the panel is shown, when its decorations are known, and
// `replacementDelay` later; a panel closed by then is left alone. Returns QDialog::exec()'s result.
// A window manager that ignores the positions of clients (Wayland) still shows the panel modally.
// GUI thread only.
int run(QDialog& panel, std::chrono::milliseconds replacementDelay = ModelTimings().panelReplacement);

}  // namespace tessora::PanelPlacement
