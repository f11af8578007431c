#pragma once

#include "model/AppState.h"

namespace tessora {

// The check of the open library's database that the user asks for: SQLite's quick check, run on the
// user-initiated pool over a connection of its own that only reads, so that neither the GUI thread nor
// the library's own connection waits while it reads the whole file (seconds on a large library). The
// answer comes back on the GUI thread: the toast "Integritätsprüfung: ok" without undo, or errorMessage
// "Integritätsprüfung fehlgeschlagen: " followed by the error's description (for a damaged file the
// database error with code 11, context "quick_check" and the check's first answer). It reads only and
// repairs nothing. Without an open library nothing happens; an answer that arrives when the library
// checked is no longer the open one is dropped; the library's closing stops the check soon. Call on
// the GUI thread.
void checkLibraryIntegrity(AppState& state);

}  // namespace tessora
