#include "platform/freed_memory.h"

// Any C library header defines __GLIBC__ on glibc; without one the checks
// below would leave both functions empty.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tw {

void configureAllocatorForLongRun() {
#if defined(__GLIBC__)
    // glibc's default threshold, fixed: left alone it rises to the size of
    // the first large block freed, and from then on every image of that size
    // comes from the heap and stays there.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace tw
