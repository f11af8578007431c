#pragma once

#include <sys/stat.h>

#include <QString>

namespace tessora {

// A file opened for reading that is known to be a regular file. It is opened without blocking and
// tested on its own descriptor, so a FIFO, a device or a socket (also behind a symbolic link) never
// holds the caller, and what is read afterwards is the very file that was tested.
class RegularFile {
public:
    // Follows symbolic links.
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // True when the path could be opened and names a regular file.
    bool isOpen() const { return fd_ >= 0; }
    // The descriptor, or -1.
    int descriptor() const { return fd_; }
    // fstat(2) of the descriptor as it was when the file was opened; valid while isOpen().
    const struct stat& status() const { return status_; }
    // errno of a failed open or fstat, EINVAL for a file that is not regular, else 0.
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
    struct stat status_ {};
};

}  // namespace tessora
