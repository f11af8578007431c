#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

// Other PDF readers, whose reading of a written file is compared with poppler's; skips with the reason
// when one of them is not installed.
#define REQUIRE_OTHER_READERS()                                                                              \
    for (const char* program : {"pdftotext", "mutool", "gs"})                                                \
        if (QStandardPaths::findExecutable(program).isEmpty())                                               \
    GTEST_SKIP() << program                                                                                  \
                 << " is not installed: the readers pdftotext (poppler-utils), mutool (mupdf-tools) and gs " \
                    "(ghostscript) come with scripts/install-deps"

namespace tessora::test {

// The text another PDF reader extracts from a file, as its non-empty lines with their blanks simplified.
inline QStringList extractedBy(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    QStringList lines;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (!line.simplified().isEmpty()) lines << line.simplified();
    return lines;
}

}  // namespace tessora::test
