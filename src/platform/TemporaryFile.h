#pragma once

#include <QString>
#include <cstddef>
#include <functional>

namespace tessora {

// A hidden file beside a target that takes the target's new content and replaces it by rename once the
// content is complete and on the disk; until then the target stays exactly as it was, so a crash or a
// failed write never damages it. A file that was not committed is deleted again when the object goes.
// The file has mode 0600 from its first moment, whatever the umask, and is locked (flock) until it is
// committed or goes, so a file that a killed process left can be told from one being written. Every failure
// throws FileSystemError naming the temporary file, with the errno value as its code. One thread at a time.
class TemporaryFile {
public:
    // Creates `folder`/`name`, which must not exist yet (a symbolic link there is never followed).
    TemporaryFile(const QString& folder, const QString& name);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const QString& path() const { return path_; }

    // Appends bytes.
    void write(const char* data, std::size_t size);
    // Appends everything from the descriptor's current position to its end; once `stopWanted` says yes
    // (asked every few megabytes) it throws with ECANCELED.
    void copyFrom(int source, const std::function<bool()>& stopWanted = {});
    // Flushes the content to the disk and renames the file over `target`.
    void commit(const QString& target);
    // Flushes the content to the disk and keeps the file under its own name; its path.
    QString keep();

private:
    // Flushes the content to the disk and closes the descriptor.
    void closeOnDisk();
    [[noreturn]] void fail(int code) const;

    QString path_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace tessora
