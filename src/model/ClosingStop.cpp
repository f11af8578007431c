/*
 * Cancels through a captured copy of task_, which is declared before connection_ and so already
 * constructed.
 */
#include "model/ClosingStop.h"

#include "model/AppState.h"

namespace tessora {

ClosingStop::ClosingStop(AppState& state)
    : connection_(QObject::connect(&state, &AppState::libraryWillClose, [task = task_] { task.cancel(); })) {}

}  // namespace tessora
