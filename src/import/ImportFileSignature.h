#pragma once

#include <QtGlobal>

namespace tessora {

// What stat(2) says about a file's content state; a changed signature means the file was written to.
struct ImportFileSignature {
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    bool operator==(const ImportFileSignature&) const = default;
};

}  // namespace tessora
