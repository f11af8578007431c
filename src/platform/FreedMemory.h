#pragma once

namespace tessora {

// Hands memory the process has freed back to the system, where the allocator keeps it otherwise (on
// glibc, the free space at the top of its heaps and whole free pages inside them). For after the large
// short-lived allocations of a model rebuild; takes a few milliseconds, so never on the GUI thread.
void releaseFreedMemory();

// Fixes the allocator's limits for giving freed memory back, which glibc otherwise raises with the
// largest block freed so far: after a rebuild each thread's heap would keep up to 64 MiB of free space at
// its top, and blocks of up to 32 MiB would come from the heaps instead of being mapped apart, where
// neither releaseFreedMemory() nor the thread's next work gives them back. Called once before the model's
// threads start; calling it again changes nothing. Any thread.
void boundFreedMemory();

}  // namespace tessora
