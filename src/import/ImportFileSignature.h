#pragma once

#include <sys/stat.h>

#include <QtGlobal>

namespace tessora {

// What stat(2) says about a file's content state; a changed signature means the file was written to.
struct ImportFileSignature {
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    // The signature in a stat(2) or fstat(2) result.
    static ImportFileSignature of(const struct stat& status) {
        return {static_cast<qint64>(status.st_size), static_cast<qint64>(status.st_mtim.tv_sec),
                static_cast<qint64>(status.st_mtim.tv_nsec)};
    }

    bool operator==(const ImportFileSignature&) const = default;
};

}  // namespace tessora
