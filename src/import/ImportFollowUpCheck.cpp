// The periodic check of the follow-up list: grown sources replace their partial copies, unchanged
// ones end their watch and hand their originals to the system trash.
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "import/ImportFollowUp.h"
#include "import/ImportService.h"
#include "platform/UserError.h"
#include "storage/FileStoreError.h"
#include "storage/Library.h"

namespace tessora {

namespace {

// The check's own time, so that the file tests measure against the time the pass was given.
class PassClock : public ImportClock {
public:
    explicit PassClock(double now) : now_(now) {}
    double now() const override { return now_; }

private:
    double now_;
};

std::optional<ImportFileSignature> currentSignature(const QString& path) {
    try {
        return ImportService::signature(path);
    } catch (const FileStoreError&) {
        return std::nullopt;
    }
}

// Still being written: no last change, or one less than the quiet window ago; incomplete: the end
// marker is missing and the last change is less than the grace time ago. A time of the file's ahead of
// the clock counts as `seenSince`, when the passes first saw it as it is.
bool stillWriting(const QString& path, const ImportClock& clock, double seenSince) {
    const double now = clock.now();
    const auto changed = ImportService::lastChange(path, clock, seenSince);
    if (!changed || now - *changed < ImportService::quietWindow) return true;
    if (!ImportService::looksIncomplete(path)) return false;
    const auto changedAgain = ImportService::lastChange(path, clock, seenSince);
    return !changedAgain || now - *changedAgain < ImportService::incompleteGrace;
}

}  // namespace

void ImportFollowUp::writeBack(qint64 generation, size_t snapshotSize, std::vector<Entry> kept) {
    std::lock_guard guard(lock_);
    // Emptied by the owner meanwhile: the list stays empty.
    if (generation != generation_) return;
    for (size_t i = snapshotSize; i < entries_.size(); ++i) kept.push_back(std::move(entries_[i]));
    entries_ = std::move(kept);
}

ImportFollowUp::Outcome ImportFollowUp::check(const std::shared_ptr<Library>& library, double now,
                                              const std::function<bool(qint64)>& isBusy,
                                              const StoredFileGuard& guard,
                                              const std::function<bool()>& stopWanted) {
    const auto [snapshot, generation] = this->snapshot();
    const PassClock clock(now);
    // Replacements record nothing in a follow-up list.
    ImportService service(library, {}, clock);
    Outcome outcome;
    std::vector<Entry> kept;

    const auto stopped = [&] { return stopWanted && stopWanted(); };
    for (Entry entry : snapshot) {
        if (stopped()) {
            kept.push_back(std::move(entry));
            continue;
        }
        const auto current = currentSignature(entry.source);
        if (!current) {
            // The source is gone; the document stays as it is.
            sightings_.forget(entry.source);
            ++outcome.completed;
            continue;
        }

        if (*current == entry.signature) {
            sightings_.forget(entry.source);
            if (now < entry.deadline) {
                kept.push_back(std::move(entry));
                continue;
            }
            ++outcome.completed;
            if (entry.removeOriginal) {
                ImportReport trashed;
                service.trashOriginal(*entry.removeOriginal, trashed);
                outcome.warnings << trashed.warnings;
            }
            continue;
        }

        entry.deadline = std::max(entry.deadline, now + watchDuration);
        if (stillWriting(entry.source, clock, sightings_.unchangedSince(entry.source, *current, now)) ||
            (isBusy && isBusy(entry.documentID))) {
            kept.push_back(std::move(entry));
            continue;
        }

        ReplaceOutcome replaced;
        const Entry before = entry;
        try {
            replaced = service.replaceContent(entry.documentID, entry.source, guard, stopWanted);
        } catch (const std::exception& error) {
            if (stopped()) {
                kept.push_back(before);
                continue;
            }
            // Tried again at the next pass, against the old signature, until it has failed too often.
            if (++entry.failedReplacements < maxFailedReplacements) {
                kept.push_back(std::move(entry));
                continue;
            }
            sightings_.forget(entry.source);
            ++outcome.completed;
            outcome.warnings << QStringLiteral(
                                    "„%1“ wurde nach dem Import verändert und konnte nicht "
                                    "aktualisiert werden: %2")
                                    .arg(ImportService::nameOf(entry.source), describe(error));
            continue;
        }
        entry.failedReplacements = 0;
        sightings_.forget(entry.source);
        switch (replaced) {
            case ReplaceOutcome::replaced:
                outcome.updatedIDs.push_back(entry.documentID);
                entry.signature = *current;
                kept.push_back(std::move(entry));
                break;
            case ReplaceOutcome::unchanged:
                entry.signature = *current;
                kept.push_back(std::move(entry));
                break;
            case ReplaceOutcome::duplicateOfOther:
                // The partial copy goes; the complete version is already in the library.
                try {
                    library->trash(entry.documentID);
                } catch (const std::exception&) {
                }
                outcome.trashedIDs.push_back(entry.documentID);
                outcome.warnings << QStringLiteral(
                                        "Teilkopie von „%1“ in den Papierkorb verschoben; die vollständige "
                                        "Fassung ist bereits vorhanden.")
                                        .arg(ImportService::nameOf(entry.source));
                ++outcome.completed;
                break;
            case ReplaceOutcome::missing:
                ++outcome.completed;
                break;
            case ReplaceOutcome::keptUsersWrite:
                // The user's highlights and notes live only in the stored copy, and the source's new
                // content would drop them: the copy stays, and so does the source, complete.
                ++outcome.completed;
                outcome.warnings << QStringLiteral(
                                        "„%1“ wurde nach dem Import weiter geschrieben. Das Dokument behält "
                                        "die importierte Fassung, weil es inzwischen Markierungen oder "
                                        "Notizen hat; die vollständige Datei bleibt an ihrem Ort.")
                                        .arg(ImportService::nameOf(entry.source));
                break;
        }
    }

    writeBack(generation, snapshot.size(), std::move(kept));
    return outcome;
}

}  // namespace tessora
