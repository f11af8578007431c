#pragma once

#include <QObject>

#include "model/TaskHandle.h"

namespace tessora {

class AppState;

// The stop that only the open library's closing gives to background work (also at the program's end and
// at a switch to another library), from AppState::libraryWillClose on: a run that the user cancels ends
// after the step under way, one that the closing stops ends within it. Copies share one stop. Made and
// ended on the GUI thread, asked on any.
class ClosingStop {
public:
    explicit ClosingStop(AppState& state);

    // Whether the library has begun to close since the stop was made.
    bool operator()() const { return task_.isCancelled(); }
    // Ends the watch on the closing; for the answer of the work it was made for.
    void end() const { QObject::disconnect(connection_); }

private:
    TaskHandle task_;
    QMetaObject::Connection connection_;
};

}  // namespace tessora
