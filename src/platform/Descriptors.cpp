#include "platform/Descriptors.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace tessora::descriptors {

int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= std::size_t(written);
    }
    return 0;
}

int copyContents(int from, int to, const std::function<bool()>& stopWanted) {
    const auto stopped = [&stopWanted] { return stopWanted && stopWanted(); };
    // The kernel copies the pages itself, with no buffer of ours in between. Where it cannot (a pipe, a
    // descriptor opened for appending, a file system without it), the rest goes through a buffer. Either
    // way in pieces that even a slow drive takes in well under a second, so that a stop is never kept
    // waiting for the rest of a large file.
    constexpr std::size_t mostPerCall = std::size_t(8) << 20;
    while (true) {
        if (stopped()) return ECANCELED;
        const ssize_t sent = ::sendfile(to, from, nullptr, mostPerCall);
        if (sent > 0) continue;
        if (sent == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == ENOSYS) break;
        return errno;
    }
    constexpr std::size_t bufferSize = 1024 * 1024;
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    while (true) {
        if (stopped()) return ECANCELED;
        const ssize_t count = ::read(from, buffer.get(), bufferSize);
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (count == 0) return 0;
        if (const int error = writeAll(to, buffer.get(), std::size_t(count)); error != 0) return error;
    }
}

}  // namespace tessora::descriptors
