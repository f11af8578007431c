#include "platform/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessora {

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void boundFreedMemory() {
#if defined(__GLIBC__)
    // Blocks from 256 KiB are mapped apart and unmapped when freed; a heap keeps at most 2 MiB free
    // at its top.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 2 * 1024 * 1024);
#endif
}

}  // namespace tessora
