#pragma once

#include <optional>

#include "model/TaskHandle.h"

namespace tessora {

// The model's loop over the follow-up list of recent imports (AppStateFollowUp.cpp). A loop is the chain
// of timer and background steps of one task handle, the one in `followUpTask` while it runs;
// a loop that ends clears followUpTask only while the handle there is still its own, so a loop stopped
// and replaced meanwhile never takes the newer one's place. Checks never overlap: a pass waits while an
// import-like run is active and while any loop's check is still under way, also the check of a loop
// stopped meanwhile. The GUI thread's.
struct FollowUpLoop {
    std::optional<TaskHandle> followUpTask;  // the loop that runs (the model's followUpTask())
    bool checkRunning = false;  // a pass's check is under way; the next waits for it
};

}  // namespace tessora
