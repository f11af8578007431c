#pragma once

#include <QSet>
#include <QString>
#include <mutex>
#include <optional>
#include <vector>

#include "import/ImportFileSignature.h"

namespace tessora {

// The sources of imported files that stay under watch after their import, so that a source that
// keeps growing can replace its partial copy. Shared between the import runs, which append, and the
// periodic check; every access to the list takes its lock.
class ImportFollowUp {
public:
    // How long a source stays watched after its import or its last change, in seconds.
    static constexpr double watchDuration = 180.0;

    struct Entry {
        qint64 documentID = 0;
        QString source;                         // the source with symbolic links resolved
        ImportFileSignature signature;          // the source when the stored copy was last made from it
        double deadline = 0;                    // when the watch ends if the source stays unchanged
        std::optional<QString> removeOriginal;  // moved to the trash at the end: the path as passed
    };

    // Appends at the end, without looking for an entry of the same source.
    void append(Entry entry);
    // Empties the list and raises the generation, so that a check running meanwhile drops its result.
    void reset();
    // The paths of the sources of all entries.
    QSet<QString> observedSourcePaths() const;
    // A copy of the entries and the generation it belongs to.
    std::pair<std::vector<Entry>, qint64> snapshot() const;

private:
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    qint64 generation_ = 0;
};

}  // namespace tessora
