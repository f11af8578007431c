#pragma once

#include <QString>
#include <optional>

namespace tessora {

// What the GUI thread waits for under the panels' progress notice (AppStateBlockingWork.cpp): a
// restore's copy and check and a library export, whose steps after them must follow the finished work.
// Only one such wait is under way at a time, and it is never nested: while `active`, a restore, an
// export and a switch of libraries (which would close the library the work reads) do nothing. The
// wait processes events, so timers and posted results still reach the model meanwhile; user input
// waits. The GUI thread's.
struct BlockingWork {
    bool active = false;  // waitForBlockingWork() waits
};

// The descriptions of a switch's failures, absent where it worked (AppStateCommands.cpp): the opening
// of the other library, and the opening of the previous one again after that failed.
struct LibrarySwitch {
    std::optional<QString> openError;
    std::optional<QString> reopenError;
};

}  // namespace tessora
