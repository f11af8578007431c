#pragma once

#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

#include "import/ImportFileSignature.h"

namespace tessora {

// What the import saw of the files it could not take yet, by path (symbolic links resolved), from one
// look to the next: since when each has been as it is now, and since when it has been left for later.
//
// A file's own times can lie ahead of the clock (a FAT stick written under another time zone, an archive
// made further east): they then say nothing of when it was last written, and its rest counts from the
// first look that saw it as it is. And no file is left for later without end: one still being written,
// or still without its end, deferralLimit after it was first left for later is given up, named with its
// reason, and looked at afresh when it is handed in again. Shared by the runs of one owner (the model's
// imports, the follow-up list's checks); every member takes the lock and may be called on any thread.
class ImportSightings {
public:
    // How long a file may be left for later, in seconds, before it is given up.
    static constexpr double deferralLimit = 600.0;

    // Since when the file at `path` has been as `signature` says, by the looks at it: `now`, noted, when
    // none saw it before or it has changed since.
    double unchangedSince(const QString& path, const ImportFileSignature& signature, double now);
    // Notes that the file at `path` is left for later at `now`; true when it has been left for later for
    // deferralLimit by then: it is given up, and forgotten.
    bool leaveForLater(const QString& path, double now);
    // Forgets the file: taken, refused, or gone.
    void forget(const QString& path);
    void clear();

private:
    struct Seen {
        std::optional<ImportFileSignature> signature;
        double unchangedSince = 0;
        std::optional<double> leftSince;
    };
    std::mutex lock_;
    QHash<QString, Seen> seen_;
};

}  // namespace tessora
