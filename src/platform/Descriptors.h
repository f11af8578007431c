#pragma once

#include <cstddef>
#include <functional>

// Whole writes and copies on open file descriptors, retried where a call is interrupted.
namespace tessora::descriptors {

// Writes all `size` bytes to the descriptor; 0, or the errno value of the failing write (a full disk
// stays ENOSPC).
int writeAll(int fd, const char* data, std::size_t size);

// Writes everything from the descriptor `from`'s current position to its end to `to`; 0, or the errno
// value of the first failing read or write. Once `stopWanted` says yes (asked before each piece of a
// few megabytes) it ends with ECANCELED, what was written staying written.
int copyContents(int from, int to, const std::function<bool()>& stopWanted = {});

}  // namespace tessora::descriptors
