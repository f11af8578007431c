#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "model/TaskHandle.h"

namespace tessora {

// What the GUI thread waits for under the panels' progress notice (AppStateBlockingWork.cpp): a
// restore's copy and check and a library export, whose steps after them must follow the finished work.
// Only one such wait is under way at a time, and it is never nested: while `active`, a restore, an
// export and a switch of libraries (which would close the library the work reads) do nothing. The
// wait processes events, so timers and posted results still reach the model meanwhile; user input
// waits. The GUI thread's.
// The program's end (its quit, and closing the library) stops the work soon, at its next piece: the steps
// after it are then left out.
struct BlockingWork {
    bool active = false;  // waitForBlockingWork() waits
    // The work waited for; the application's quit and closing cancel it.
    std::optional<TaskHandle> task;
};

// Asked by the work waited for between its pieces: true once it should stop.
using StopWanted = std::function<bool()>;

// The descriptions of a switch's failures, absent where it worked (AppStateCommands.cpp): the opening
// of the other library, and the opening of the previous one again after that failed.
struct LibrarySwitch {
    std::optional<QString> openError;
    std::optional<QString> reopenError;
};

}  // namespace tessora
