#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>

// The keys with which a desktop user leaves what is in front: Esc and Strg+W close a secondary window as
// they close a dialog, and Esc empties a search field before it does anything else. GUI thread only.

namespace tessora {

// The window (a top-level widget) closes with Strg+W, and the desktop's other keys for closing, wherever
// the keyboard is in it, and with Esc as a dialog does: only when the key reaches the window because no
// widget inside used it (an open list of a combo box closes itself, a search field with text empties
// itself).
void closeWithKeys(QWidget& window);

// Esc in the field with text empties it as its clear button does (an edit of the user, which undo takes
// back); Esc in the empty field runs `whenEmpty`, or without one goes on to the widgets around it.
void clearWithEscape(QLineEdit& field, std::function<void()> whenEmpty = {});

}  // namespace tessora
