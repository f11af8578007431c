#pragma once

#include <QString>

namespace tessora::SystemTrash {

// Moves a file (a symbolic link itself, not its target) to the user's trash; false when that fails.
// A name that is not valid UTF-8 (held as paths::fromNative gives it) keeps its bytes in the trash.
// Qt trashes into "files" and "info" of the current folder, and reports success, when the XDG data
// folder does not exist, so it is created first.
bool moveToTrash(const QString& path);

}  // namespace tessora::SystemTrash
