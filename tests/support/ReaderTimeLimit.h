#pragma once

#include <chrono>

#include "text/PDFReading.h"

namespace tessora::test {

// While it lives, the PDF reader's default time limit is `time`, so that a file poppler does not get
// through ends a test soon; the limits before come back when it goes.
class ReaderTimeLimit {
public:
    explicit ReaderTimeLimit(std::chrono::milliseconds time = std::chrono::seconds(2))
        : before_(PDFReading::defaultLimits()) {
        PDFReading::Limits limits = before_;
        limits.time = time;
        PDFReading::setDefaultLimits(limits);
    }
    ~ReaderTimeLimit() { PDFReading::setDefaultLimits(before_); }
    ReaderTimeLimit(const ReaderTimeLimit&) = delete;
    ReaderTimeLimit& operator=(const ReaderTimeLimit&) = delete;

private:
    const PDFReading::Limits before_;
};

}  // namespace tessora::test
