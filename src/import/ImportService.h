#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "import/ImportClock.h"
#include "import/ImportFileSignature.h"

namespace tessora {

// Brings files into a library. The file tests below are shared by every import path and need no
// service; paths are file-system paths, names in errors are the last component of the path as given.
class ImportService {
public:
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
    // The later of the modification and status-change times, never after now; absent when stat fails.
    static std::optional<double> lastChange(const QString& path,
                                            const ImportClock& clock = ImportClock::system());
    // True for a PDF, PNG or JPEG whose end marker is missing from its tail; every read failure,
    // every file that is not regular and every other type count as complete.
    static bool looksIncomplete(const QString& path);
    // Blocks until no file of the batch changed in the last `quietWindow`, or until the first pass that
    // starts `timeout` (default 60 s) after the start; gives the files (as passed) still changing.
    // `waiting` receives one message, before the first sleep.
    static QSet<QString> waitForBatch(const QStringList& files, std::optional<double> timeout = {},
                                      const std::function<void(const QString&)>& waiting = {},
                                      const ImportClock& clock = ImportClock::system());
};

}  // namespace tessora
