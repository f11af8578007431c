#pragma once

#include <QString>
#include <functional>

namespace tessora {

// Copies the backup `source` into the new folder `target` through a hidden folder ".tessora-restore-…"
// beside it, from which the copy takes the target's name only once it has opened as a library and
// passed the quick check. The marker of a working folder that a backup of an earlier release may carry
// is left out: the restored library is no working folder. Throws the failure's error; the hidden folder
// is gone then, unless `stopWanted` said yes (asked between pieces of a few megabytes of the copy and
// within its check), which ends it soon and leaves it to the next start's sweep. What restores cut short left
// beside the target goes first. Any thread.
void copyBackupForRestore(const QString& source, const QString& target,
                          const std::function<bool()>& stopWanted = {});

}  // namespace tessora
