#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "import/ImportService.h"
#include "migration/CancellationFlag.h"
#include "model/TaskHandle.h"
#include "storage/DocumentRecords.h"
#include "storage/Library.h"

namespace tessora {

// One run of an import request (importFiles, importFolderTree): a folder tree when `folder` is set,
// else a batch. The steps of one request share its number.
struct ImportStep {
    QString folder;
    QStringList files;
    std::optional<qint64> folderID;
    DocumentState state = DocumentState::inbox;
    quint64 request = 0;
    // The folder of the library open when the step was asked for: it runs only in that library. Empty
    // when none was open: it runs in the next one opened, unless it goes into a group.
    QString libraryRoot;
    // Files a run of the request left because they were still being written: their run says nothing
    // unless something came in or failed.
    bool retry = false;
};

// What a file-import run's pool thread hands back: the report, the imported documents read back, and
// for an automatic scan of the import folder its failures not told before (ToldImportFailures).
struct FileImportOutcome {
    ImportReport report;
    std::vector<LibraryDocument> imported;
    std::vector<ImportReport::Failure> untold;
};

// The listing of a scan: the candidates of the import folder and how many known contents it left.
using ScanListing = ImportService::DuplicateFilter;

// The model's import runs (AppStateImport.cpp) between their start and their completion. Only one
// import-like run (a file import, a folder tree, the text index rebuild) is under way at a time: it
// holds the model's importState and `importFlag` from its start to its completion, and nothing else starts
// one meanwhile. What is handed in while one runs, or while no library is open, waits in `steps`, in the
// order asked for, and the next step starts only from the completion of the run before it or from an
// activation. A step belongs to the library in which it was asked for: when another one is open at its
// turn, it is dropped and named in a message; one asked for while none was open comes into the next
// one opened. A cancel drops the rest of the request under way. A scan is never queued there: it
// waits in `scanAfterListing` while the folder is listed, or in `needsImportRescan` while a run or the
// migration is under way, and both are forgotten when the library closes; the scan after a run that
// left files still being written waits in `deferredRescanTask`, and a newer one replaces it; files chosen
// or handed in that a run deferred wait in `retries` and come back as steps of their own. The model
// answers importFlag, needsImportRescan and deferredRescanTask through getters of the same names. All
// of it belongs to the GUI thread.
struct ImportRuns {
    CancellationFlagPtr importFlag;  // the flag of the import-like run under way; absent while none runs
    bool needsImportRescan = false;  // a scan met a run: one follows shortly after the next file import
    std::optional<TaskHandle> deferredRescanTask;  // the automatic scan after deferredRescan
    // The runs not yet started: the rest of the request under way, then the requests made while a run
    // was active or no library open, in the order asked for.
    std::deque<ImportStep> steps;
    quint64 requests = 0;                  // the number of the last request
    quint64 runningRequest = 0;            // the request of the run under way; 0 for a scan's or rebuild's
    bool scanListing = false;              // a scan lists the import folder on a pool thread
    std::optional<bool> scanAfterListing;  // a scan asked for meanwhile (true: automatic)
    // The files chosen or handed in that a run deferred, waiting for `retryTask` to hand them in again
    // (after deferredRescan, as the import folder's own are looked at again) in the library of their run.
    std::vector<ImportStep> retries;
    std::optional<TaskHandle> retryTask;
    // What the runs saw of the files they left for later, shared by every run's service on its pool
    // thread: a file's rest and its wait count across the runs that take it up again, so that none is
    // taken up without end.
    std::shared_ptr<ImportSightings> sightings = std::make_shared<ImportSightings>();
};

// The checkpoint after a run, on any thread (AppStateImport.cpp; the model's checkpointLibrary() for the
// open library).
void checkpoint(Library& library);

}  // namespace tessora
