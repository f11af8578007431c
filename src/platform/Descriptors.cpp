#include "platform/Descriptors.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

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

int copyContents(int from, int to) {
    std::vector<char> buffer(1024 * 1024);
    while (true) {
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (count == 0) return 0;
        if (const int error = writeAll(to, buffer.data(), std::size_t(count)); error != 0) return error;
    }
}

}  // namespace tessora::descriptors
