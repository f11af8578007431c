#pragma once

class QThreadPool;

namespace tessora {

// How urgent a piece of background work is. Imports, OCR, rebuilds and backups run at utility
// priority, on threads of low priority; work a user waits for (one suggestion, copying a library, the
// migration) at user-initiated priority, on threads of normal priority, so that a long OCR job never
// starves a suggestion.
enum class TaskPriority { utility, userInitiated };

// How long a piece of background work holds its thread. A step (a model rebuild, a count, a preview,
// one search) ends soon; a run (an import, the OCR of one document, the text-index rebuild, a
// migration, a backup, the opening of a library) may hold its thread for minutes.
enum class TaskLength { step, run };

// The application's own thread pools (the global pool is not used for the model's work), one per
// priority and length. The step pools hold max(2, idealThreadCount()) threads; the run pools start a
// thread for every run that finds none idle, so that a short step never waits behind a long run, not
// even on a machine of one or two cores. Made on first use; when the application object exists they
// are its children, so they wait for their running tasks and go with it. May be called on any thread.
namespace BackgroundPools {

QThreadPool& pool(TaskPriority priority, TaskLength length = TaskLength::step);

// Called by each task as it begins on a pool's thread: a thread of the utility pools lowers its
// scheduling priority (its niceness by 10) the first time, as Qt's thread priorities have no effect
// under Linux's default scheduling, so that a classifier rebuild or an OCR takes the cores only from
// nothing the user waits for (the GUI thread, the opening). Any thread; nothing for user-initiated ones.
void enterPoolThread(TaskPriority priority);

// Waits until no pool runs or holds a task; false when `msecs` passed first (-1: no limit). For
// tests and shutdown: GUI-thread callers block, so the tasks must not wait for the GUI thread.
bool waitForDone(int msecs = -1);

}  // namespace BackgroundPools

}  // namespace tessora
