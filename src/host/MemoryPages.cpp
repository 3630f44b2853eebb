/*
 * Advises the kernel through madvise how to back memory, rounding each range inward to whole pages
 * so that neighbouring memory is left alone.
 */
#include "host/MemoryPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {
constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;

// Whether the block lies below the program break: in the heap, not in a
// mapping of its own (nor in another allocator's memory).
bool InHeap(uintptr_t block, size_t bytes) { return block + bytes <= (uintptr_t)sbrk(0); }
}  // namespace

void Host_PreferHugePages(void* block, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    // The start rounds up and the end down: 4 MiB starting at 3 MiB gives the range 4 to 6 MiB. A
    // block with no whole huge page inside gives no range and no call.
    const uintptr_t begin = ((uintptr_t)block + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t end = ((uintptr_t)block + bytes) & ~(kHugePageBytes - 1);
    if (end > begin) madvise((void*)begin, end - begin, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void Host_BackNextHeapBlock(size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    void* block = malloc(bytes);
    if (!block) return;
    if (InHeap((uintptr_t)block, bytes)) {
        // The advice comes first, so that populating the pages below can already use huge ones.
        Host_PreferHugePages(block, bytes);
        const long page = sysconf(_SC_PAGESIZE);
        const uintptr_t begin = ((uintptr_t)block + page - 1) & ~uintptr_t(page - 1);
        const uintptr_t end = ((uintptr_t)block + bytes) & ~uintptr_t(page - 1);
        if (end > begin) madvise((void*)begin, end - begin, MADV_POPULATE_WRITE);
    }
    free(block);
#else
    (void)bytes;
#endif
}
