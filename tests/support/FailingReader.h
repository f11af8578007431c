#pragma once

#include <QFile>

#include "support/TempDir.h"
#include "text/PDFReading.h"

namespace tessora::test {

// While it lives, the PDF reader of the default limits fails on every file: it is killed before it
// answers, as the kernel ends a reader for want of memory (`Way::killed`), or it cannot be started at all
// (`Way::notStarted`). The limits before come back when it goes.
class FailingReader {
public:
    enum class Way { killed, notStarted };

    FailingReader(const TempDir& dir, Way way) : before_(PDFReading::defaultLimits()) {
        PDFReading::Limits limits = before_;
        limits.program = dir.file(QStringLiteral("kein-leser"));
        if (way == Way::killed) {
            limits.program = dir.write(QStringLiteral("getoeteter-leser.sh"), "#!/bin/sh\nkill -KILL $$\n");
            QFile::setPermissions(limits.program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        PDFReading::setDefaultLimits(limits);
    }
    ~FailingReader() { PDFReading::setDefaultLimits(before_); }
    FailingReader(const FailingReader&) = delete;
    FailingReader& operator=(const FailingReader&) = delete;

private:
    const PDFReading::Limits before_;
};

}  // namespace tessora::test
