#pragma once

#include <cstddef>

// Whole writes and copies on open file descriptors, retried where a call is interrupted.
namespace tessora::descriptors {

// Writes all `size` bytes to the descriptor; 0, or the errno value of the failing write (a full disk
// stays ENOSPC).
int writeAll(int fd, const char* data, std::size_t size);

// Writes everything from the descriptor `from`'s current position to its end to `to`; 0, or the errno
// value of the first failing read or write.
int copyContents(int from, int to);

}  // namespace tessora::descriptors
