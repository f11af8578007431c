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

// The library window: the application's first QMainWindow, else none.
QWidget* libraryWindow();

// Shows a window of the application for the first time by the same rule as a panel: centred on
// `anchor` (when that is shown and not minimised), else on the available area of the anchor's, the
// primary or the first screen, and kept inside that area. The window is never larger than the area: its
// size is capped there, and its least size (and that of a main window's central widget) shrinks to what
// the area holds. Its decorations are guessed from the anchor's until the window system has shown it;
// then, and `replacementDelay` later, it is placed again. A window with `transient` set stays above the
// anchor, as a dialog does. GUI thread only.
void showWindow(QWidget& window, const QWidget* anchor, bool transient = false,
                std::chrono::milliseconds replacementDelay = ModelTimings().panelReplacement);

}  // namespace tessora::PanelPlacement
