// Provisional allocator: headed blocks for every size. The pooled allocator
// replaces this file in place.
#include "base/MemoryManager.h"

#include <cstdlib>
#include <cstring>

#include "base/Thread.h"

namespace {
constexpr uint32_t kGuardA = 0xdeadc0de;
constexpr uint32_t kGuardB = 0xbaadb00b;
struct Header { uint64_t size; uint32_t guardA; uint32_t guardB; };
static_assert(sizeof(Header) == 16);

Mutex& TheMutex() { static Mutex m("MemoryManagerMutex"); return m; }
int32_t g_total = 0;
uint32_t g_frame = 0;

Header* HeaderOf(const void* p) { return (Header*)((char*)p - sizeof(Header)); }
}

void* MemAlloc(size_t size, const char*, int, bool clear) {
    if (size == 0 || size >= 0xFFFFFFFFu - 16) return nullptr;
    MutexGuard lock(TheMutex());
    Header* h = (Header*)malloc(size + sizeof(Header));
    if (!h) return nullptr;
    h->size = size; h->guardA = kGuardA; h->guardB = kGuardB;
    g_total += (int32_t)size;
    if (clear) memset(h + 1, 0, size);
    return h + 1;
}

void* MemAllocTagged(size_t size, const char* file, int line, bool clear) {
    return MemAlloc(size, file, line, clear);
}

void MemFree(void* p) {
    if (!p) return;
    MutexGuard lock(TheMutex());
    Header* h = HeaderOf(p);
    g_total -= (int32_t)h->size;
    free(h);
}

void* MemRealloc(void* p, size_t size, const char* file, int line, int) {
    if (!p) return size ? MemAllocTagged(size, file, line, true) : nullptr;
    MutexGuard lock(TheMutex());
    size_t old = HeaderOf(p)->size;
    if (size <= old) return p;
    void* n = MemAllocTagged(size, file, line, true);
    if (!n) return nullptr;
    memcpy(n, p, old);
    MemFree(p);
    return n;
}

void MemReallocPtr(void** pp, size_t size, const char* file, int line) {
    *pp = MemRealloc(*pp, size, file, line, 0);
}

bool MemIsValidBlock(const void* p) {
    if (!p) return false;
    const Header* h = HeaderOf(p);
    return h->guardA == kGuardA && h->guardB == kGuardB;
}

void* ZZAlloc(size_t size) { return MemAllocTagged(size, __FILE__, __LINE__, false); }
void* ZZRealloc(void* p, size_t size) { return MemRealloc(p, size, __FILE__, __LINE__, 0); }
void ZZFree(void* p) { MemFree(p); }

void MemTagPush(const char*) {}
void MemTagPop() {}
void MemPrintTotal() {}
void MemNextFrame() { ++g_frame; }
void MemDumpStats() {}
void MemLogEvent(const char*, ...) {}
int32_t MemTotalUsed() { return g_total; }
