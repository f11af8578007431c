#pragma once

#include <optional>

#include "model/TaskHandle.h"

namespace tessora {

// The model's lists and search (AppStateLists.cpp). The lists are read again after every change, never
// patched, on the GUI thread; only what grows with the library runs on a pool, one of each kind at a
// time: the count of the missing stored files and the search started by typing. Each is the one whose
// handle is here: a newer reload or search (and closing) cancels and replaces it, and an answer whose
// handle was replaced, or that finds another library open, or another search text or filter, is
// dropped. The GUI thread's.
struct ListState {
    std::optional<TaskHandle> missingFileTask;  // the count of missing stored files under way
    std::optional<TaskHandle> searchTask;       // the search under way
};

}  // namespace tessora
