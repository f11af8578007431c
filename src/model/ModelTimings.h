#pragma once

#include <chrono>

namespace tessora {

// Every duration of the application model in one place. The application uses the values as declared;
// tests make the model with shorter ones (scaled() or single fields), so that no test waits for real
// seconds. The model reads them from AppState::timings(); the views that wait on their own (the search
// field, the inspector's autosave, the panel placement) read them there too.
struct ModelTimings {
    using Duration = std::chrono::milliseconds;

    Duration toastLifetime{7000};        // a toast disappears this long after it was shown
    Duration modelRebuildDebounce{300};  // a classifier rebuild starts this long after its last request
    Duration importEventDebounce{1200};  // the import-folder watcher waits this long after the last event
    Duration rescanAfterRun{400};        // a scan asked for while busy runs this long after the run ended
    Duration deferredRescan{10000};      // files still being written are looked at again this much later
    Duration followUpInterval{2000};     // the follow-up check of recent imports runs this often
    Duration launchImportDelay{900};     // after an activation: the scan of the import folder
    Duration launchOCRDelay{1800};       // after an activation: queueing the scans still waiting for OCR
    Duration searchDebounce{250};        // the search runs this long after the last change of its text
    Duration inspectorAutosave{700};     // tags and comment are saved this long after the last edit
    Duration panelReplacement{150};      // a file panel is placed again this long after it was shown
    Duration closeWaitLimit{5000};       // closing a library waits at most this long for running work

    // Every duration multiplied by `factor` (at least 1 ms each).
    ModelTimings scaled(double factor) const;
};

}  // namespace tessora
