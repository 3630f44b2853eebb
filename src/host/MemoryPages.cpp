#include "host/MemoryPages.h"

#include <sys/mman.h>

#include <cstdint>

namespace {
constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;
}  // namespace

void Host_PreferHugePages(void* block, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    const uintptr_t begin = ((uintptr_t)block + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t end = ((uintptr_t)block + bytes) & ~(kHugePageBytes - 1);
    if (end > begin) madvise((void*)begin, end - begin, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}
