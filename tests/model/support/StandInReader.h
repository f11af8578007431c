#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <chrono>

#include "support/TempDir.h"
#include "text/PDFReading.h"

// The test program that includes this defines TESSORA_PDF_READER_BUILD_PATH, the real reader's path.
namespace tessora::test {

// While it lives, the PDF reader is a stand-in shell script (see `reader`) under a short time limit.
class StandInReader {
public:
    // `body` runs before the real reader takes over (with exec), or instead of it.
    StandInReader(const TempDir& dir, const QByteArray& body) : before_(PDFReading::defaultLimits()) {
        const QString path = dir.write(
            "reader.sh", "#!/bin/sh\n" + body + "\nexec '" TESSORA_PDF_READER_BUILD_PATH "' \"$@\"\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        PDFReading::Limits limits = before_;
        limits.program = path;
        limits.time = std::chrono::seconds(30);
        PDFReading::setDefaultLimits(limits);
    }
    ~StandInReader() { PDFReading::setDefaultLimits(before_); }
    StandInReader(const StandInReader&) = delete;
    StandInReader& operator=(const StandInReader&) = delete;

    // A body that lets the reader die (a crash, as the kernel's out-of-memory killer would end it) at each
    // of its first `count` starts, counted in the folder `tickets`, and that makes the start after those
    // wait, when `gated`, until the test writes "go<n>" (n counted from 0) there.
    static QByteArray numberedStarts(const QString& tickets, int crashes, int gated = 0) {
        const QByteArray folder = tickets.toUtf8();
        return "i=0; while ! mkdir '" + folder +
               "'/reader$i 2>/dev/null; do i=$((i+1)); done\n"
               "if [ $i -lt " +
               QByteArray::number(crashes) +
               " ]; then kill -SEGV $$; fi\n"
               "if [ $i -lt " +
               QByteArray::number(crashes + gated) +
               " ]; then\n"
               "  while [ ! -e '" +
               folder + "'/go$i ]; do sleep 0.02; done\nfi";
    }

private:
    const PDFReading::Limits before_;
};

}  // namespace tessora::test
