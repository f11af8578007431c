#include "platform/Descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <thread>

#include "support/TempDir.h"

using namespace tessora;

namespace {

QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 7919 + i / 4096) % 251);
    return bytes;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The copy takes everything from the source's position to its end, whichever way the kernel lets it go:
// from a file into a new file, into one opened for appending, and from a pipe; more than one buffer's
// worth in each.
TEST(DescriptorsTest, ACopyTakesTheRestOfItsSourceWhateverTheDescriptors) {
    test::TempDir dir;
    const QByteArray bytes = pattern(3 * 1024 * 1024 + 17);
    const QString source = dir.write("Quelle", bytes);
    struct Case {
        const char* what;
        int flags;      // of the target, besides O_WRONLY | O_CREAT
        bool fromPipe;
        off_t skipped;  // of the source before the copy
    };
    const Case cases[] = {{"file to file", O_TRUNC, false, 0},
                          {"from a position", O_TRUNC, false, 5000},
                          {"to a file opened for appending", O_APPEND, false, 0},
                          {"from a pipe", O_TRUNC, true, 0}};
    for (const Case& c : cases) {
        const QString target = dir.file(QStringLiteral("Ziel-%1").arg(c.what));
        const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | c.flags, 0600);
        ASSERT_GE(out, 0) << c.what;
        int in = -1;
        std::thread writer;
        if (c.fromPipe) {
            int ends[2];
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            in = ends[0];
            writer = std::thread([&bytes, end = ends[1]] {
                descriptors::writeAll(end, bytes.constData(), std::size_t(bytes.size()));
                ::close(end);
            });
        } else {
            in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(in, 0);
            ASSERT_EQ(::lseek(in, c.skipped, SEEK_SET), c.skipped);
        }
        EXPECT_EQ(descriptors::copyContents(in, out), 0) << c.what;
        if (writer.joinable()) writer.join();
        ::close(in);
        ::close(out);
        EXPECT_TRUE(contentOf(target) == bytes.mid(c.skipped)) << c.what;
    }
}

// A target that cannot be written is the failing call's error, not a copy.
TEST(DescriptorsTest, ATargetThatCannotBeWrittenGivesItsError) {
    test::TempDir dir;
    const QString source = dir.write("Quelle", pattern(10000));
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(dir.write("Ziel", "")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    EXPECT_EQ(descriptors::copyContents(in, out), EBADF);
    ::close(in);
    ::close(out);
}
