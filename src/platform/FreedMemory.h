#pragma once

namespace tessora {

// Hands memory the process has freed back to the system, where the allocator keeps it otherwise (on
// glibc, the free space at the top of its heaps and whole free pages inside them). For after the large
// short-lived allocations of a model rebuild; takes a few milliseconds, so never on the GUI thread.
void releaseFreedMemory();

}  // namespace tessora
