#pragma once

#include <vector>

#include "import/ImportRecords.h"

namespace tessora {

class Library;

// The failures in the import folder that the alerts of its automatic scans have told. A file there that
// fails fails again at every scan; as long as it stays the same it is told once: also after a rename
// (the same file), beside new failures and warnings, and after a restart. The record lies in the
// library's meta table under one key: for each failed file its path, its identity (device and inode of
// the entry, size and modification time) and its reason with its name taken out. Each scan keeps only
// its own failures (a cancelled one also those of files still there unchanged, which it may not have
// come to), so a file that is gone, changed or no longer failing is forgotten, and the record holds no
// more than the import folder's failing files. Any thread; when the record cannot be read, everything counts
// as untold, and a record that cannot be written is left as it was.
namespace ToldImportFailures {

// The failures of an automatic scan's `report` not told before, in its order; notes every failure of
// the report as told. A failure without a path (a folder's) is always untold.
std::vector<ImportReport::Failure> untold(Library& library, const ImportReport& report);
// Forgets the failures of files that are gone or changed: for a listing of the import folder that
// leaves nothing to import, and so starts no run. (A run's untold() keeps a renamed file's failure.)
void forgetGone(Library& library);

}  // namespace ToldImportFailures
}  // namespace tessora
