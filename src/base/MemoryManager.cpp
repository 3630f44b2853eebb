// The runtime's allocator. Requests up to 256 bytes come from six size-class
// pools carved out of large chunks that are never given back; larger requests
// are standard-heap blocks behind a 16-byte guarded header. One re-entrant
// mutex covers every operation, the optional allocation log included.
#include "base/MemoryManager.h"

#include "base/Console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/OpenHashMap.h"
#include "base/RunFlags.h"
#include "base/Thread.h"
#include "base/LayerHooks.h"
#include "host/FileSystem.h"
#include "host/Dialog.h"
#include "host/Environment.h"
#include "host/MemoryPages.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_SLOT_RELEASED(slot, size) ASAN_POISON_MEMORY_REGION((char*)(slot) + sizeof(void*), (size) - sizeof(void*))
#define POOL_SLOT_TAKEN(slot, size) ASAN_UNPOISON_MEMORY_REGION((slot), (size))
#else
#define POOL_SLOT_RELEASED(slot, size) ((void)0)
#define POOL_SLOT_TAKEN(slot, size) ((void)0)
#endif

namespace {

// ---------------------------------------------------------------- the lock

// Built in static storage on first use so that allocations made by static
// initialisers of any module find it, and never destroyed so that blocks
// freed by static destructors still find it.
Mutex& TheMutex() {
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = [] {
        auto* made = new (storage) Mutex("MemoryManagerMutex");
        // Made before main on the main thread, which takes it on nearly
        // every allocation.
        made->FavourCurrentThread();
        return made;
    }();
    return *mutex;
}

// ---------------------------------------------------------------- the pools

struct SizeClass {
    uint32_t size;           // slot size and alignment
    uint32_t slotsPerChunk;
    uintptr_t span;          // bytes after the chunk link that count as the chunk's
};

constexpr int kClassCount = 6;
constexpr SizeClass kClasses[kClassCount] = {
    {8, 16383, 0x20000},   {16, 16383, 0x40000}, {32, 8191, 0x40000},
    {64, 8191, 0x80000},   {128, 4095, 0x80000}, {256, 4095, 0x100000},
};
constexpr size_t kLargestPooled = 256;
// A chunk starts with a link to the pool's previous chunk.
constexpr size_t kChunkLink = sizeof(void*);
constexpr unsigned char kFreshChunkFill = 0x78;

// Pool class of each request size, indexed by (size - 1) / 8.
constexpr uint8_t kClassOfEighths[32] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                                         5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

struct Pool {
    char* chunks;  // newest chunk
    void* free;    // first free slot
    int32_t used;
    int32_t available;
};

Pool g_pools[kClassCount];

// Where the span of each pool's newest chunk begins, kept apart from the pools
// so the common test reads one cache line. Until a pool has a chunk its entry
// names the top of the address space, which no block can lie in.
constexpr uintptr_t kNoChunk = ~(uintptr_t)0 - 0x100000;
uintptr_t g_newestSpan[kClassCount] = {kNoChunk, kNoChunk, kNoChunk, kNoChunk, kNoChunk, kNoChunk};

constexpr size_t ChunkBytes(const SizeClass& c) {
    // Room for the link, the alignment of the first slot and every slot.
    return kChunkLink + (size_t)c.size * (c.slotsPerChunk + 2);
}

char*& ChunkLink(char* chunk) { return *reinterpret_cast<char**>(chunk); }
void*& SlotLink(void* slot) { return *static_cast<void**>(slot); }

// The size of the chunk being made on this thread, for the report of the
// standard library's new handler (which is not told the size); 0 otherwise.
thread_local size_t t_chunkRequest = 0;

// Plain allocations reach the out-of-memory report too.
void* HeapAlloc(size_t bytes) {
    void* p = malloc(bytes);
    if (!p) OutOfMemory(bytes);
    return p;
}

// Every chunk's span, sorted by address, so a pointer finds its chunk by a
// binary search instead of a walk of every chunk list. The array lives on
// the standard heap: the allocator cannot serve itself.
struct ChunkSpan {
    uintptr_t begin;  // first byte after the chunk's link
    uintptr_t span;
    int cls;
};
ChunkSpan* g_chunkSpans = nullptr;
size_t g_chunkSpanCount = 0;
size_t g_chunkSpanCapacity = 0;

void RecordChunkSpan(uintptr_t begin, int cls) {
    if (g_chunkSpanCount == g_chunkSpanCapacity) {
        size_t grown = g_chunkSpanCapacity ? g_chunkSpanCapacity * 2 : 64;
        auto* spans = static_cast<ChunkSpan*>(realloc(g_chunkSpans, grown * sizeof(ChunkSpan)));
        if (!spans) OutOfMemory(grown * sizeof(ChunkSpan));
        g_chunkSpans = spans;
        g_chunkSpanCapacity = grown;
    }
    size_t at = g_chunkSpanCount;
    while (at > 0 && g_chunkSpans[at - 1].begin > begin) {
        g_chunkSpans[at] = g_chunkSpans[at - 1];
        --at;
    }
    g_chunkSpans[at] = ChunkSpan{begin, kClasses[cls].span, cls};
    ++g_chunkSpanCount;
}

[[gnu::noinline]] void AddChunk(Pool& pool, const SizeClass& c) {
    size_t bytes = ChunkBytes(c);
    t_chunkRequest = bytes;
    char* chunk = static_cast<char*>(::operator new(bytes, std::nothrow));
    t_chunkRequest = 0;
    if (!chunk) OutOfMemory(bytes);
    memset(chunk + kChunkLink, kFreshChunkFill, bytes - kChunkLink);
    ChunkLink(chunk) = pool.chunks;
    pool.chunks = chunk;
    g_newestSpan[&pool - g_pools] = (uintptr_t)chunk + kChunkLink;
    RecordChunkSpan((uintptr_t)chunk + kChunkLink, (int)(&pool - g_pools));

    uintptr_t first = ((uintptr_t)chunk + kChunkLink + c.size) & ~(uintptr_t)(c.size - 1);
    // Linked in address order onto the head, so the highest slot comes out first.
    char* slot = reinterpret_cast<char*>(first);
    for (uint32_t i = 0; i < c.slotsPerChunk; ++i, slot += c.size) {
        SlotLink(slot) = pool.free;
        pool.free = slot;
        POOL_SLOT_RELEASED(slot, c.size);
    }
    pool.available += (int32_t)c.slotsPerChunk;
}

inline void* PoolAlloc(size_t size, bool clear) {
    int cls = kClassOfEighths[(size - 1) >> 3];
    Pool& pool = g_pools[cls];
    if (!pool.free) AddChunk(pool, kClasses[cls]);
    void* slot = pool.free;
    pool.free = SlotLink(slot);
    ++pool.used;
    --pool.available;
    POOL_SLOT_TAKEN(slot, kClasses[cls].size);
    if (clear) memset(slot, 0, kClasses[cls].size);
    return slot;
}

// Chunks never overlap, so the order in which they are tried does not change
// the answer. The newest chunk of every pool is tried at once, without
// branching on the class; the sorted spans are searched only when that misses.
inline int NewestChunkClassOf(const void* p) {
    unsigned hits = 0;
    for (int cls = 0; cls < kClassCount; ++cls) {
        hits |= (unsigned)((uintptr_t)p - g_newestSpan[cls] < kClasses[cls].span) << cls;
    }
    return hits ? __builtin_ctz(hits) : -1;
}

// The chunk whose span begins last at or before p, if p lies in its span.
[[gnu::noinline]] int OlderChunkClassOf(const void* p) {
    const uintptr_t at = (uintptr_t)p;
    size_t low = 0, high = g_chunkSpanCount;  // spans [low, high) may begin after p
    while (low < high) {
        size_t mid = low + (high - low) / 2;
        if (g_chunkSpans[mid].begin <= at) low = mid + 1;
        else high = mid;
    }
    if (low == 0) return -1;
    const ChunkSpan& chunk = g_chunkSpans[low - 1];
    return at - chunk.begin < chunk.span ? chunk.cls : -1;
}

// The class whose pool holds p, or -1.
inline int PoolClassOf(const void* p) {
    int cls = NewestChunkClassOf(p);
    return cls >= 0 ? cls : OlderChunkClassOf(p);
}

inline void PoolFree(int cls, void* p) {
    Pool& pool = g_pools[cls];
    SlotLink(p) = pool.free;
    pool.free = p;
    POOL_SLOT_RELEASED(p, kClasses[cls].size);
    --pool.used;
    ++pool.available;
}

// ---------------------------------------------------------------- headed blocks

constexpr uint32_t kGuardA = 0xdeadc0de;
constexpr uint32_t kGuardB = 0xbaadb00b;
constexpr uint64_t kHeadedLimit = 0xFFFFFFFFu;

struct Header {
    uint32_t size;
    uint32_t guardA;
    uint32_t guardB;
    uint32_t lead;  // heap bytes before the header: 0 but for aligned blocks
};
static_assert(sizeof(Header) == 16);

int32_t g_total = 0;  // sizes of live headed blocks
uint32_t g_frame = 0;

Header* HeaderOf(const void* p) { return (Header*)((char*)p - sizeof(Header)); }

void AddToTotal(uint32_t size, bool add) {
    uint32_t total = (uint32_t)g_total;
    g_total = (int32_t)(add ? total + size : total - size);
}

// Any pointer may be asked about, including pointers into static data or into
// blocks of the standard heap, so the words before it are read byte by byte
// and outside the address checker's view.
[[gnu::no_sanitize_address]] uint32_t ReadWordBefore(const void* p, size_t back) {
    const volatile unsigned char* b = (const volatile unsigned char*)p - back;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

bool IsHeaded(const void* p) {
    return ReadWordBefore(p, 12) == kGuardA && ReadWordBefore(p, 8) == kGuardB;
}

// A headed block whose address is a multiple of alignment: the heap block
// is larger by alignment - 16 bytes, of which the lead before the header
// takes what the alignment needs.
void* AlignedHeadedAlloc(size_t size, size_t alignment) {
    const size_t slack = alignment - sizeof(Header);
    if (size >= kHeadedLimit - sizeof(Header) - slack) return nullptr;
    const uintptr_t raw = (uintptr_t)HeapAlloc(size + sizeof(Header) + slack);
    const uintptr_t block = (raw + sizeof(Header) + slack) & ~(uintptr_t)(alignment - 1);
    *HeaderOf((void*)block) = Header{(uint32_t)size, kGuardA, kGuardB, (uint32_t)(block - sizeof(Header) - raw)};
    AddToTotal((uint32_t)size, true);
    return (void*)block;
}

// Blocks from this size up are backed by huge pages where the system has
// them: filling a fresh block of many megabytes (a big array) otherwise costs
// more in page faults than in the writes.
constexpr size_t kHugePagedBlock = size_t{4} << 20;

// The last large headed block freed, kept whole for the next request it can
// hold: a block of megabytes made and freed again and again (a surface read
// back every frame) otherwise comes each time as a fresh mapping, every page
// of which faults in and is cleared, which cost more than filling it. The
// address checker sees every block freed at once instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepLargeBlocks = false;
#else
constexpr bool kKeepLargeBlocks = true;
#endif
constexpr size_t kKeptSmallest = size_t{1} << 20;
constexpr size_t kKeptLargest = size_t{32} << 20;
Header* g_kept = nullptr;  // whole heap block, guards cleared
size_t g_keptBytes = 0;

// The kept block when it holds bytes without wasting more than half of it.
Header* TakeKept(size_t bytes) {
    if (!g_kept || bytes > g_keptBytes || bytes < g_keptBytes / 2) return nullptr;
    Header* h = g_kept;
    g_kept = nullptr;
    g_keptBytes = 0;
    return h;
}

// Keeps a freed headed block (lead 0) of bytes, freeing the one kept
// before; false when the block is not one to keep.
bool Keep(Header* h, size_t bytes) {
    if (!kKeepLargeBlocks || h->lead != 0 || bytes < kKeptSmallest || bytes > kKeptLargest) return false;
    if (g_kept) free(g_kept);
    h->guardA = h->guardB = 0;  // no longer a valid block
    g_kept = h;
    g_keptBytes = bytes;
    return true;
}

void* HeadedAlloc(size_t size, bool clear) {
    if (size >= kHeadedLimit - sizeof(Header)) return nullptr;
    Header* h = TakeKept(size + sizeof(Header));
    if (!h) {
        h = (Header*)HeapAlloc(size + sizeof(Header));
        if (size >= kHugePagedBlock) Host_PreferHugePages(h, size + sizeof(Header));
    }
    *h = Header{(uint32_t)size, kGuardA, kGuardB, 0};
    AddToTotal((uint32_t)size, true);
    if (clear) memset(h + 1, 0, size);
    return h + 1;
}

// ---------------------------------------------------------------- checked slots

// Checked builds can take each pool-sized block from the standard heap on its
// own, behind a header that keeps its class, so the leak checker sees every
// small block. Such a slot behaves as a pool slot: its class size, no shrink,
// not a valid headed block.
#if defined(__SANITIZE_ADDRESS__)
bool g_slotsFromHeap = true;
#else
bool g_slotsFromHeap = false;
#endif
constexpr uint32_t kSlotGuardA = 0x5107c0de;
constexpr uint32_t kSlotGuardB = 0x5107b00b;

bool IsHeapSlot(const void* p) {
    return ReadWordBefore(p, 12) == kSlotGuardA && ReadWordBefore(p, 8) == kSlotGuardB;
}

void* HeapSlotAlloc(size_t size, bool clear) {
    uint32_t classSize = kClasses[kClassOfEighths[(size - 1) >> 3]].size;
    Header* h = (Header*)HeapAlloc(classSize + sizeof(Header));
    *h = Header{classSize, kSlotGuardA, kSlotGuardB, 0};
    if (clear) memset(h + 1, 0, classSize);
    return h + 1;
}

// Size of the block the allocator gave for p, or 0 when p is not its own.
size_t BlockSize(const void* p) {
    int cls = PoolClassOf(p);
    if (cls >= 0) return kClasses[cls].size;
    if (IsHeaded(p) || IsHeapSlot(p)) return HeaderOf(p)->size;
    return 0;
}

void* AllocLocked(size_t size, bool clear) {
    if (size <= kLargestPooled) return g_slotsFromHeap ? HeapSlotAlloc(size, clear) : PoolAlloc(size, clear);
    return HeadedAlloc(size, clear);
}

void FreeLocked(void* p) {
    int cls = PoolClassOf(p);
    if (cls >= 0) {
        PoolFree(cls, p);
    } else if (IsHeapSlot(p)) {
        free(HeaderOf(p));
    } else if (IsHeaded(p)) {
        Header* h = HeaderOf(p);
        AddToTotal(h->size, false);
        if (!Keep(h, h->size + sizeof(Header))) free(reinterpret_cast<char*>(h) - h->lead);
    } else {
        free(p);
    }
}

// ---------------------------------------------------------------- context names

constexpr int kTagEntries = 32;
thread_local const char* t_tags[kTagEntries];
thread_local int32_t t_tagDepth = 0;

// The name an allocation made now is charged to, or null.
const char* CurrentContextName() {
    if (!Thread_IsMainThread()) return nullptr;
    if (const char* name = g_BaseHooks.currentFunctionName()) return name;
    if (t_tagDepth <= 0) return nullptr;
    return t_tags[t_tagDepth < kTagEntries ? t_tagDepth : kTagEntries - 1];
}

// ---------------------------------------------------------------- allocation log

constexpr int32_t kLogCapacity = 0x100000;
constexpr int32_t kStagingCapacity = 16384;
constexpr size_t kLogFileNameMax = 2047;
constexpr int32_t kNameMapStartSize = 8;

struct AllocationLog {
    char* buffer;
    int32_t used;
    char fileName[kLogFileNameMax + 1];
    int32_t capacity;
};

bool g_logOn = false;  // the one flag the fast paths test
AllocationLog g_log;
unsigned char g_staging[kStagingCapacity];
int32_t g_stagingUsed = 0;
bool g_logBusy = false;  // a record is being built: nested requests are not logged
OpenHashMap<const char*, int32_t, OpenHashTextKey> g_names;
int32_t g_nextNameId = 0;

void ReleasePrint(const char* text) { g_ReleaseConsole->Output("%s", text); }

// A log write that fails (a full disk) is told once, on standard error.
bool g_logWriteFailed = false;

void AppendBufferToFile() {
    if (g_log.used <= 0) return;
    FILE* f = fopen(g_log.fileName, "ab");
    bool written = f != nullptr;
    int error = errno;
    if (f) {
        written = fwrite(g_log.buffer, 1, (size_t)g_log.used, f) == (size_t)g_log.used;
        error = errno;
        if (fclose(f) != 0 && written) {
            written = false;
            error = errno;
        }
    }
    if (!written && !g_logWriteFailed) {
        g_logWriteFailed = true;
        fprintf(stderr, "korvane: cannot write the memory log file %s (%s): its records from here on may be missing\n",
                g_log.fileName, strerror(error));
        fflush(stderr);
    }
    g_log.used = 0;
}

void PutU32(unsigned char* out, uint32_t v) {
    out[0] = (unsigned char)v;
    out[1] = (unsigned char)(v >> 8);
    out[2] = (unsigned char)(v >> 16);
    out[3] = (unsigned char)(v >> 24);
}

void WriteRecord(const char tag[4], const void* bytes, uint32_t length) {
    int64_t recordBytes = 8 + (int64_t)length;
    if (g_log.used + recordBytes >= g_log.capacity) AppendBufferToFile();
    if (recordBytes > g_log.capacity) return;  // cannot happen for our records
    unsigned char* out = (unsigned char*)g_log.buffer + g_log.used;
    memcpy(out, tag, 4);
    PutU32(out + 4, length);
    if (length) memcpy(out + 8, bytes, length);
    g_log.used += (int32_t)recordBytes;
}

void StageU32(uint32_t v) {
    if (g_stagingUsed + 4 > kStagingCapacity) {
        ReleasePrint("block too big (> 16384 bytes)\n");
        return;
    }
    PutU32(g_staging + g_stagingUsed, v);
    g_stagingUsed += 4;
}

// The number of a name, writing its NAME record the first time it is met.
// The map keeps its own copy of each name: a context name may be the text
// of a game that is freed while the log goes on (the next game in the
// process would otherwise find its names under a freed key).
int32_t NameNumber(const char* name) {
    int32_t slot = g_names.Find(name);
    if (slot >= 0) return g_names.m_slots[slot].value;
    char* kept = strdup(name);
    if (!kept) OutOfMemory(strlen(name) + 1);
    int32_t number = g_nextNameId++;
    g_names.Insert(kept, number);
    WriteRecord("NAME", name, (uint32_t)strlen(name));
    return number;
}

void LogAllocation(const void* p, size_t size) {
    if (g_logBusy) return;
    g_logBusy = true;
    const char* context = CurrentContextName();
    int32_t contextNumber = context ? NameNumber(context) : -1;
    g_stagingUsed = 0;
    StageU32(0);
    StageU32((uint32_t)(uintptr_t)p);
    StageU32((uint32_t)size);
    StageU32(0);
    StageU32((uint32_t)contextNumber);
    StageU32(0);  // interpreter frames: none while no bytecode runs
    WriteRecord("ALLC", g_staging, (uint32_t)g_stagingUsed);
    g_logBusy = false;
}

void LogFree(const void* p) {
    if (g_logBusy) return;
    unsigned char payload[8];
    PutU32(payload, 0);
    PutU32(payload + 4, (uint32_t)(uintptr_t)p);
    WriteRecord("FREE", payload, sizeof payload);
}

void FlushLogAtExit() { MemLog_Flush(); }

// ---------------------------------------------------------------- start-up

void OnNewFailure() { OutOfMemory(t_chunkRequest); }

[[gnu::constructor(101)]] void MemoryManagerStartup() {
    std::set_new_handler(OnNewFailure);
    char file[kLogFileNameMax + 1];
    if (MemLog_FileFromCommandLine(Host_ProcessCommandLine().c_str(), file, sizeof file)) MemLog_Start(file);
    TheMutex();
}

}  // namespace

// ---------------------------------------------------------------- entry points

void* MemAlloc(size_t size, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    MutexGuard lock(TheMutex());
    return AllocLocked(size, clear);
}

void* MemAllocTagged(size_t size, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    MutexGuard lock(TheMutex());
    void* p = AllocLocked(size, clear);
    if (g_logOn && p) LogAllocation(p, size);
    return p;
}

void* MemAllocAligned(size_t size, size_t alignment, const char*, int) {
    if (size == 0) return nullptr;
    if (alignment < sizeof(Header)) alignment = sizeof(Header);
    MutexGuard lock(TheMutex());
    void* p = AlignedHeadedAlloc(size, alignment);
    if (g_logOn && p) LogAllocation(p, size);
    return p;
}

void MemFree(void* p) {
    if (!p) return;
    MutexGuard lock(TheMutex());
    if (g_logOn) LogFree(p);
    FreeLocked(p);
}

void* MemRealloc(void* p, size_t size, const char* file, int line, int) {
    if (!p) return size ? MemAllocTagged(size, file, line, true) : nullptr;
    MutexGuard lock(TheMutex());
    size_t current = BlockSize(p);
    if (current == 0) {
        ReleasePrint("Why are we reallocing a block that we didn't alloc?!\n");
        Host_ExitNow(1);
    }
    if (size <= current) return p;
    void* grown = MemAllocTagged(size, file, line, false);
    if (!grown) return nullptr;  // the old block stays valid
    memcpy(grown, p, current);
    // Only what lies past the old contents is cleared: clearing the whole
    // block first wrote every byte of a large block twice.
    memset(static_cast<char*>(grown) + current, 0, BlockSize(grown) - current);
    MemFree(p);
    return grown;
}

void MemReallocPtr(void** pp, size_t size, const char* file, int line) {
    *pp = MemRealloc(*pp, size, file, line, 0);
}

void MemPool_SetSlotsFromHeap(bool on) {
    MutexGuard lock(TheMutex());
    g_slotsFromHeap = on;
}

bool MemPool_SlotsFromHeap() { return g_slotsFromHeap; }

bool MemIsAllocatorBlock(const void* p) {
    if (!p) return false;
    MutexGuard lock(TheMutex());
    return BlockSize(p) != 0;
}

bool MemIsValidBlock(const void* p) {
    if (!p) return false;
    MutexGuard lock(TheMutex());
    return PoolClassOf(p) < 0 && IsHeaded(p);
}

void ZZFree(void* p) { MemFree(p); }

void MemTagPush(const char* name) {
    if (!Thread_IsMainThread()) return;
    ++t_tagDepth;
    if (t_tagDepth < kTagEntries) t_tags[t_tagDepth] = name;
}

void MemTagPop() {
    if (!Thread_IsMainThread()) return;
    if (t_tagDepth > 0) --t_tagDepth;
}

void MemPrintTotal() {
    int32_t total = MemTotalUsed();
    g_ReleaseConsole->Output("Total memory used = %d(0x%08lx) bytes\n", total, (unsigned long)(uint32_t)total);
}

void MemNextFrame() {
    MutexGuard lock(TheMutex());
    ++g_frame;
}

void MemLogEvent(const char* format, ...) {
    if (!g_logOn) return;
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MutexGuard lock(TheMutex());
    WriteRecord("EVNT", text, (uint32_t)strlen(text));
}

int32_t MemTotalUsed() {
    MutexGuard lock(TheMutex());
    return g_total;
}

[[noreturn]] void OutOfMemory(size_t size) {
    if (!g_Headless && Host_HasDisplay()) Host_MessageBox("Fatal Memory Error", "Out of Memory!");
    char text[96];
    int n = snprintf(text, sizeof text, "Out of Memory allocating %zu bytes\n", size);
    fflush(stdout);
    // Straight to the descriptor: the standard streams may need the heap.
    Host_WriteStandardOutputNow(text, (size_t)n);
    Host_ExitNow(-1);
}

bool MemLog_FileFromCommandLine(const char* commandLine, char* file, size_t capacity) {
    static const char kSwitch[] = "-memlog ";
    const char* at = commandLine ? strstr(commandLine, kSwitch) : nullptr;
    if (!at || capacity == 0) return false;
    at += sizeof kSwitch - 1;
    size_t limit = capacity - 1 < kLogFileNameMax ? capacity - 1 : kLogFileNameMax;
    size_t n = 0;
    while (n < limit && at[n] != '\0' && at[n] != ' ') {
        file[n] = at[n];
        ++n;
    }
    file[n] = '\0';
    return true;
}

bool MemLog_Start(const char* file) {
    MutexGuard lock(TheMutex());
    FILE* f = fopen(file, "wb");
    if (!f) return false;
    fclose(f);
    if (g_logOn) AppendBufferToFile();  // the previous file gets what it is owed
    snprintf(g_log.fileName, sizeof g_log.fileName, "%s", file);
    if (!g_log.buffer) g_log.buffer = (char*)HeapAlloc((size_t)kLogCapacity);
    g_log.used = 0;
    g_log.capacity = kLogCapacity;
    // A new file numbers its names afresh.
    for (int32_t i = 0; i < g_names.m_size; ++i)
        if (g_names.InUse(g_names.m_slots[i])) free(const_cast<char*>(g_names.m_slots[i].key));
    g_names.Free();
    g_names.Init(kNameMapStartSize);
    g_nextNameId = 0;
    if (!g_logOn) atexit(FlushLogAtExit);
    g_logOn = true;
    g_logWriteFailed = false;
    return true;
}

void MemLog_Flush() {
    MutexGuard lock(TheMutex());
    if (g_logOn) AppendBufferToFile();
}

namespace {
void* AllocateHostBlock(size_t bytes) { return MemAllocTagged(bytes, "Host", 0, false); }
void ReleaseHostBlock(void* block) { MemFree(block); }
}  // namespace

const HostBlockAllocator& RuntimeBlockAllocator() {
    static const HostBlockAllocator allocator = {AllocateHostBlock, ReleaseHostBlock};
    return allocator;
}
