#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "import/ImportClock.h"
#include "import/ImportFileSignature.h"
#include "import/ImportFollowUp.h"
#include "import/ImportRecords.h"
#include "import/ImportSightings.h"
#include "storage/StoredFileGuard.h"

namespace tessora {

class Library;

// Brings files into a library: one file, a prepared batch. One service serves one run, on that run's
// background thread; its fields never change. The file tests are shared by every import path and need
// no service. Paths are file-system paths; the name of a file in reports and errors is the last
// component of its path as the caller passed it (nameOf).
class ImportService {
public:
    // (completed, total, text)
    using Progress = std::function<void(qint64, qint64, const QString&)>;

    // Without a follow-up list (the migration, the follow-up check) nothing is recorded for later. With
    // `sightings`, what its runs saw of the files they left for later counts in this run too (their rest,
    // and how long they have waited): the model's imports share one.
    explicit ImportService(std::shared_ptr<Library> library, std::shared_ptr<ImportFollowUp> followUp = {},
                           const ImportClock& clock = ImportClock::system(),
                           std::shared_ptr<ImportSightings> sightings = {})
        : library_(std::move(library)),
          followUp_(std::move(followUp)),
          clock_(clock),
          sightings_(std::move(sightings)) {}

    // Takes one file into the library: refuses what may not be taken (FileStoreError), hashes and
    // copies it from one descriptor, proves the copy, extracts text and features and inserts the
    // document with them in one transaction (a file whose text could not be read without text, its text
    // source Library::unreadTextSource()). Nothing written stays behind when it fails. Once `stopWanted`
    // says yes the stability wait, the hashing and the copying end soon, and the file fails.
    ImportFileResult importOne(const QString& path, const ImportMetadata& metadata, bool skipStabilityCheck,
                               bool removeOriginal, const std::function<bool()>& stopWanted = {});

    // The name of a file in reports, errors and new documents: its path's last component, with every
    // byte of a name that is not valid UTF-8 shown as U+FFFD (paths::readable).
    static QString nameOf(const QString& path);

    // The regular files and symbolic links directly in the folder, not hidden, in import order; an
    // unreadable folder gives the empty list.
    static QStringList filesInImportFolder(const QString& folder);
    // Oldest modification first (none counts as the distant past), then by name as a file manager
    // orders them ("Scan 2" before "Scan 10").
    static bool importOrder(const QString& first, const QString& second);
    // Sorts a list into import order.
    static void sortForImport(QStringList& files);

    struct DuplicateFilter {
        QStringList kept;
        qint64 duplicates = 0;
    };
    // Drops, untouched, the files whose content a document outside the trash already has; a file that
    // cannot be hashed or tested stays.
    static DuplicateFilter filterExistingDuplicates(const QStringList& files, Library& library);

    // Waits for the batch to settle and gives the files ready to import; files still being written,
    // or missing their end marker for less than `incompleteGrace`, go to `report.deferred` (their
    // callers note them in `report.retries`). A file taken without its end marker gets a warning that
    // names it, and says what it is when its content is of another type than its name tells. With the
    // service's sightings, the grace of a file whose times lie ahead of the clock counts from the first
    // look that saw it as it is, and a file left for later for ImportSightings::deferralLimit is given up
    // instead: it fails as still being written (FileStoreError::unstable) and goes to `givenUp`, as passed.
    // A stop (`stopWanted`) ends the wait as its time limit does.
    QStringList prepareBatch(const QStringList& files, ImportReport& report, const Progress& progress,
                             QSet<QString>* givenUp = nullptr, const std::function<bool()>& stopWanted = {});
    // Prepares and imports a batch one file after another; no failure of a file stops it, only the
    // cancellation test between files, and a stop (`stopWanted`, the library's closing), which is asked
    // within the wait and the hashing and copying of a file too and ends the run as cancelled, the file it
    // stopped leaving nothing in the library and staying out of the report.
    ImportReport importBatch(const QStringList& files, std::optional<qint64> folderID, DocumentState state,
                             bool removeOriginals, const Progress& progress,
                             const std::function<bool()>& isCancelled,
                             const std::function<bool()>& stopWanted = {});
    // Moves an imported original to the system trash; a failure becomes a warning.
    void trashOriginal(const QString& path, ImportReport& report);

    // Takes a folder tree in: the folder becomes a top-level group (an existing one of its name is
    // reused), every subfolder a group below its parent's, every file a filed document in its folder's
    // group. Hidden entries, symbolic links and the contents of packages are left out; each folder's
    // entries are taken in name order. Only cancellation and a stop end the run, as they end importBatch().
    ImportReport importFolderTree(const QString& folder, bool removeOriginals, const Progress& progress,
                                  const std::function<bool()>& isCancelled,
                                  const std::function<bool()>& stopWanted = {});
    // True for a folder whose name ends in one of the extensions of application and document packages
    // (".app", ".bundle", ".rtfd", ".pages", ".numbers", ".key"): it is taken as a group, its contents are
    // not.
    static bool isPackage(const QString& folderName);

    // Replaces a document's stored file, text and features in place from its grown source (same id,
    // group, tags and other data), through a hidden staged copy that takes the stored file's place
    // together with the row (Library::replaceStoredFile). The source must
    // pass the import's refusals (FileStoreError::unreadable) and stay unchanged while it is copied
    // (FileStoreError::unstable). A new content whose text could not be read keeps the stored text
    // (Library::replaceContentUnread). On any failure the stored file and the document row stay as they
    // were. The new file takes its place inside `guard`; where the guard leaves that out, as the user has
    // written into the stored file, nothing changes either (keptUsersWrite). Once `stopWanted` says yes
    // the copying and hashing end soon, failing, with nothing changed.
    ReplaceOutcome replaceContent(qint64 documentID, const QString& source, const StoredFileGuard& guard = {},
                                  const std::function<bool()>& stopWanted = {});

    // Larger files are refused.
    static constexpr qint64 maximumFileSize = 3'999'999'999;
    // Refuses (FileStoreError::unreadable with `name`) a file above the maximum size and a PDF
    // (`ext` lower-cased) without content.
    static void refuseUnsuitableSize(qint64 size, const QString& ext, const QString& name);

    // A file counts as still being written while its last change is less than this long ago.
    static constexpr double quietWindow = 3.0;
    // A file without its end marker is deferred while its last change is less than this long ago.
    static constexpr double incompleteGrace = 120.0;
    // How long a batch is waited for when no timeout is given, and the step of that wait.
    static constexpr double defaultBatchTimeout = 60.0;
    static constexpr double batchPollInterval = 0.2;

    // Size and modification time by stat(2), following symbolic links; throws
    // FileStoreError::unreadable.
    static ImportFileSignature signature(const QString& path);
    // The later of the modification and status-change times, where a time ahead of the clock, which
    // says nothing of when the file was written, counts as `seenSince`: the time the caller first saw the
    // file as it is, now when absent. Absent when stat fails.
    static std::optional<double> lastChange(const QString& path,
                                            const ImportClock& clock = ImportClock::system(),
                                            std::optional<double> seenSince = {});
    // True for a PDF, PNG or JPEG whose end marker is missing from its tail; every read failure,
    // every file that is not regular, every other type and a file that contradictsItsName() count as
    // complete.
    static bool looksIncomplete(const QString& path);
    // True for a file under a PDF, PNG or JPEG name that cannot be one, however much is still written
    // to it: its beginning lacks the type's signature ("%PDF-" within the first 1024 bytes, the PNG and
    // JPEG signatures at the start), as a web page saved under a ".pdf" name. An empty file, a read
    // failure and every other type are false.
    static bool contradictsItsName(const QString& path);
    // Blocks until no file of the batch changed in the last `quietWindow`, or until the first pass that
    // starts `timeout` (default 60 s) after the start; gives the files (as passed) still changing. A file
    // is quiet once it stayed the same over the quiet window, whatever its times say: one whose times lie
    // ahead of the clock rests from the first pass that saw it as it is.
    // `waiting` receives one message, before the first sleep. Once `stopWanted` says yes (asked before
    // each sleep) the wait ends as at its time limit.
    static QSet<QString> waitForBatch(const QStringList& files, std::optional<double> timeout = {},
                                      const std::function<void(const QString&)>& waiting = {},
                                      const ImportClock& clock = ImportClock::system(),
                                      const std::function<bool()>& stopWanted = {});

private:
    // Imports one ready file (stability already waited for) and counts its outcome in the report: a
    // file still changing is deferred, every other refusal failed with its description; a file that
    // `stopWanted` stopped marks the report as cancelled.
    void importInto(ImportReport& report, const QString& file, const ImportMetadata& metadata,
                    bool removeOriginals, const std::function<bool()>& stopWanted);
    // Names a file left for a later run in `report.deferred`, and in `report.retries` with where it goes.
    static void defer(ImportReport& report, const QString& file, const ImportMetadata& metadata);
    // Notes in `report.retries` the files of `files` that prepareBatch() left out of `ready` and did not
    // give up.
    static void noteRetries(ImportReport& report, const QStringList& files, const QStringList& ready,
                            const QSet<QString>& givenUp,
                            const std::function<ImportMetadata(const QString&)>& metadataOf);
    // Since when the file at `resolved` has been as it is, by the service's sightings; absent without
    // them or when it cannot be looked at.
    std::optional<double> seenSince(const QString& resolved) const;

    std::shared_ptr<Library> library_;
    std::shared_ptr<ImportFollowUp> followUp_;
    const ImportClock& clock_;
    std::shared_ptr<ImportSightings> sightings_;
};

}  // namespace tessora
