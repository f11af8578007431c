#pragma once

#include <QString>

namespace tessora {

// Copies the backup `source` into the new folder `target` through a hidden folder ".tessora-restore-…"
// beside it, from which the copy takes the target's name only once it has opened as a library and
// passed the quick check. Throws the failure's error; the hidden folder is gone then. What restores cut
// short left beside the target goes first. Any thread.
void copyBackupForRestore(const QString& source, const QString& target);

}  // namespace tessora
