#pragma once

class QThreadPool;

namespace tessora {

// How urgent a piece of background work is. Long runs (imports, OCR, rebuilds, backups) go to the
// utility pool, whose threads run at low priority; work a user waits for (one suggestion, copying a
// library, the migration) to the user-initiated pool at normal priority, so that a long OCR job never
// starves a suggestion.
enum class TaskPriority { utility, userInitiated };

// The application's own two thread pools (the global pool is not used for the model's work). Made on
// first use; when the application object exists they are its children, so they wait for their running
// tasks and go with it. May be called on any thread.
namespace BackgroundPools {

QThreadPool& pool(TaskPriority priority);

// Waits until neither pool runs or holds a task; false when `msecs` passed first (-1: no limit). For
// tests and shutdown: GUI-thread callers block, so the tasks must not wait for the GUI thread.
bool waitForDone(int msecs = -1);

}  // namespace BackgroundPools

}  // namespace tessora
