#pragma once

#include <QString>
#include <array>

namespace tessora::leftovers {

// Everything the program can leave on disk when a run is cut short (killed, crashed, the power gone),
// each kind under a name of its own that means nothing else. The code that makes an entry takes its
// name from here, and the code that removes what a cut-short run left recognises it from here, so this
// table is the whole list of what the program may leave behind.
//
// A name is the kind's prefix followed by a new UUID (uuid::newText), unless its entry says otherwise;
// a file's name may go on with an ending that starts with "." (".pdf"). Where an earlier build gave a
// kind another name, its sweep also recognises that former name, so that nothing an older build left
// is stranded.
//
// Constant data and pure functions: any thread, nothing throws.
//
// Working folders (WorkFolder) hold the marker file `markerName` from their first moment, and each one
// is noted in the user's list of working folders (a symbolic link named like the folder, in
// "work-folders" of the application's local data) from before it exists until it is gone. Both of
// their sweeps (beside a new working folder, and the start's sweep of that list, which also removes the
// notes) remove only those folders that are named as a working folder here and hold the marker (or
// nothing at all). A working folder keeps its marker to its end: what takes a final name is a folder
// inside it that leaves it by rename, so that no final name ever carries the marker.

enum class Shape { folder, file };

// Who removes an entry that a cut-short run left, and when.
enum class Sweep {
    // A working folder: the next run of its kind that makes one in the same folder, and every start of
    // the program through the list of working folders (WorkFolder::removeAbandonedListed).
    besideAndListed,
    // The next run of its kind in the same folder (WorkFolder::removeAbandoned).
    beside,
    // The next opening of the library, which settles the store's work folder
    // (FileStore::finishUnfinishedWork).
    opening,
    // The next activation of the library, which takes it for a death in what it marked
    // (InterruptedOCR::failLeftOver).
    activation,
    // It lies inside another leftover and goes with it.
    withItsFolder,
    // Nobody: it lives for a moment only, or lies in the system's temporary folder, which the system
    // empties.
    none,
};

struct Kind {
    const char* prefix;
    Shape shape;
    Sweep sweep;
    // The prefix an earlier build gave this kind, or nullptr.
    const char* formerPrefix;
    // Where it lies.
    const char* lives;

    QString prefixText() const { return QString::fromLatin1(prefix); }
    // A new name of this kind: the prefix, a new UUID and `ending` (files only).
    QString newName(const QString& ending = {}) const;
    // Whether `name` is one of this kind's names, also under the former prefix: the prefix, a UUID and,
    // for a file, nothing or an ending from ".".
    bool names(const QString& name) const;
    // Whether `name` starts with the prefix or the former one (the store's work folder, whose every
    // entry is the program's own, names its temporary files by prefix alone).
    bool startsName(const QString& name) const;
};

// The file that marks a working folder as the program's own.
inline constexpr const char* markerName = ".tessora-working-folder";

// Working folders: written in full, then their contents given their final name (or emptied) and removed.
inline constexpr Kind adoptionFolder{".tessora-adoption-", Shape::folder, Sweep::besideAndListed, nullptr,
                                     "beside the adoption's target (inside it when the target is a mount "
                                     "point or its parent cannot be written)"};
inline constexpr Kind backupFolder{".tessora-backup-", Shape::folder, Sweep::besideAndListed, nullptr,
                                   "beside a backup's dated folder"};
inline constexpr Kind restoreFolder{".tessora-restore-", Shape::folder, Sweep::besideAndListed, nullptr,
                                    "beside a restored copy's dated folder"};
inline constexpr Kind exportFolder{".tessora-export-", Shape::folder, Sweep::besideAndListed, nullptr,
                                   "beside a library export's dated folder"};
inline constexpr Kind probeFolder{".tessora-probe-", Shape::folder, Sweep::besideAndListed, nullptr,
                                  "beside a library's database (also swept by every opening of it)"};

// Temporary files that replace a file by rename once complete.
inline constexpr Kind exportedFile{".tessora-copy-", Shape::file, Sweep::beside, ".tessora-export-",
                                   "beside a document's file exported by the user"};
inline constexpr Kind exportTable{".tessora-table-", Shape::file, Sweep::withItsFolder, nullptr,
                                  "in a library export's working folder"};
inline constexpr Kind annotatedFile{".tessora-annotation-", Shape::file, Sweep::opening, nullptr,
                                    "in the store's work folder (beside the stored file when there is none)"};
inline constexpr Kind writeTest{".tessora-write-test-", Shape::file, Sweep::none, nullptr,
                                "in a folder the library location check tests, empty, for a moment"};

// The store's work folder and what it holds.
inline constexpr Kind storeWorkFolder{".tessora-work", Shape::folder, Sweep::opening, nullptr,
                                      "in the store's root \"Files\", under this fixed name"};
inline constexpr Kind storedCopy{".tessora-store-", Shape::file, Sweep::opening, nullptr,
                                 "in the store's work folder: a file being copied into the store"};
inline constexpr Kind preOCRCopy{".tessora-original-", Shape::file, Sweep::opening, ".tessora-backup-",
                                 "in the store's work folder: the copy taken before an OCR rewrite"};
inline constexpr Kind revertedFile{".tessora-revert-", Shape::file, Sweep::opening, ".tessora-restore-",
                                   "in the store's work folder: the pre-OCR copy being put back"};
inline constexpr Kind stagedFile{"staged-", Shape::file, Sweep::opening, nullptr,
                                 "in the store's work folder: a complete file waiting to replace a stored "
                                 "one (kept while an import's follow-up check waits for it)"};
inline constexpr Kind addingMarker{"adding-", Shape::file, Sweep::opening, nullptr,
                                   "in the store's work folder, followed by the name of a document folder "
                                   "whose row an import has not committed"};
inline constexpr Kind removingMarker{"removing-", Shape::file, Sweep::opening, nullptr,
                                     "in the store's work folder, followed by the name of a document folder "
                                     "whose row is being deleted"};
inline constexpr Kind recognisingMarker{
    "recognising-", Shape::file, Sweep::activation, nullptr,
    "in the store's work folder, followed by the UUID of a document whose "
    "OCR is under way (the opening's sweep leaves it)"};

// Private folders in the system's temporary folder (PrivateFolder, mkdtemp: six random characters in
// place of the UUID).
inline constexpr Kind scriptFolder{"tessora-script-", Shape::folder, Sweep::none, nullptr,
                                   "in the system's temporary folder, while a script runs"};
inline constexpr Kind migrationFolder{"tessora-migration-", Shape::folder, Sweep::none, nullptr,
                                      "in the system's temporary folder, while a migration runs"};
inline constexpr Kind exchangeFile{"tessora-import-", Shape::file, Sweep::withItsFolder, nullptr,
                                   "in a migration's private folder: the exchange file"};

// The whole table, in the order above.
inline constexpr std::array<const Kind*, 20> all = {
    &adoptionFolder, &backupFolder,      &restoreFolder, &exportFolder,    &probeFolder,
    &exportedFile,   &exportTable,       &annotatedFile, &writeTest,       &storeWorkFolder,
    &storedCopy,     &preOCRCopy,        &revertedFile,  &stagedFile,      &addingMarker,
    &removingMarker, &recognisingMarker, &scriptFolder,  &migrationFolder, &exchangeFile,
};

}  // namespace tessora::leftovers
