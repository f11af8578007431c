#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "import/ImportFileSignature.h"
#include "import/ImportSightings.h"
#include "storage/StoredFileGuard.h"

namespace tessora {

class Library;

// The sources of imported files that stay under watch after their import, so that a source that
// keeps growing can replace its partial copy. Shared between the import runs, which append, and the
// periodic check; every access to the list takes its lock.
class ImportFollowUp {
public:
    // How long a source stays watched after its import or its last change, in seconds.
    static constexpr double watchDuration = 180.0;
    // Replacements of one source that may fail in a row before its watch is given up with a warning.
    static constexpr int maxFailedReplacements = 5;

    struct Entry {
        qint64 documentID = 0;
        QString source;                         // the source with symbolic links resolved
        ImportFileSignature signature;          // the source when the stored copy was last made from it
        double deadline = 0;                    // when the watch ends if the source stays unchanged
        std::optional<QString> removeOriginal;  // moved to the trash at the end: the path as passed
        int failedReplacements = 0;             // replacements in a row that failed
    };

    // What one check did.
    struct Outcome {
        std::vector<qint64> updatedIDs;  // stored file replaced from the grown source
        std::vector<qint64> trashedIDs;  // partial copies of a document already present, now in the trash
        QStringList warnings;            // complete German sentences
        qint64 completed = 0;            // entries whose watch ended
    };

    // One pass over the watched sources at time `now`: a source that changed and has settled again
    // replaces its document's stored copy, unless `isBusy` says the document is queued for or under
    // OCR; a watch that ends with the source unchanged moves the original to the system trash when
    // the import asked for it. A stored copy takes the source's new content inside `guard`; one that
    // the guard keeps, as the user has written into it, ends its watch with a warning and leaves the
    // source where it is. Works on a copy of the list and writes the kept entries back only when
    // the list was not emptied meanwhile, keeping the entries appended during the pass. Checks must
    // not overlap. Once `stopWanted` says yes (asked before each entry and within a replacement's
    // copying and hashing) the pass ends soon, the entries not looked at and the one stopped kept as
    // they were.
    Outcome check(const std::shared_ptr<Library>& library, double now,
                  const std::function<bool(qint64)>& isBusy, const StoredFileGuard& guard = {},
                  const std::function<bool()>& stopWanted = {});

    // Appends at the end, without looking for an entry of the same source.
    void append(Entry entry);
    // Empties the list and raises the generation, so that a check running meanwhile drops its result.
    void reset();
    // The paths of the sources of all entries.
    QSet<QString> observedSourcePaths() const;
    // A copy of the entries and the generation it belongs to.
    std::pair<std::vector<Entry>, qint64> snapshot() const;

private:
    // Under the lock: when the generation is still `generation`, the entries become `kept` followed
    // by those beyond the first `snapshotSize`.
    void writeBack(qint64 generation, size_t snapshotSize, std::vector<Entry> kept);

    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    qint64 generation_ = 0;
    // What the checks saw of the sources that changed and are not taken up yet, so that one whose times
    // lie ahead of the clock settles once it stayed the same over the quiet window.
    ImportSightings sightings_;
};

}  // namespace tessora
