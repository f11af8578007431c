#pragma once

#include "platform/BoundedProcess.h"

namespace tessora::test {

// While it lives, the program ends as far as its helper programs go (BoundedProcess::stopEveryChild);
// children run again once it goes.
struct ProgramEnding {
    ProgramEnding() { BoundedProcess::stopEveryChild(); }
    ~ProgramEnding() { BoundedProcess::detail::startChildrenAgain(); }
    ProgramEnding(const ProgramEnding&) = delete;
    ProgramEnding& operator=(const ProgramEnding&) = delete;
};

}  // namespace tessora::test
