// The runtime's allocator: small blocks from size-class pools, larger ones
// with a guarded header, one mutex around everything, a running total.
#pragma once
#include <cstddef>
#include <cstdint>

// Null for size 0 and for sizes whose headed block would reach 4 GiB; an
// exhausted heap never returns (OutOfMemory). The file and line are not kept.
void* MemAllocTagged(size_t size, const char* file, int line, bool clear);
void* MemAlloc(size_t size, const char* file, int line, bool clear);
// A headed block of any size whose address is a multiple of alignment (a
// power of two up to 4096), for records laid out by cache line. It is freed,
// grown and tested like any headed block. Not cleared.
void* MemAllocAligned(size_t size, size_t alignment, const char* file, int line);
// Null is ignored; a block not made here goes to free().
void MemFree(void* p);
// Blocks never shrink; a block that moves comes back zeroed beyond the old
// contents. A block not made here is fatal; a refused size gives null and
// leaves the old block as it was.
void* MemRealloc(void* p, size_t size, const char* file, int line, int flag = 0);
void MemReallocPtr(void** pp, size_t size, const char* file, int line);
// True for a live block above 256 bytes (one with the guarded header);
// false for pool slots, null and anything else.
bool MemIsValidBlock(const void* p);
// True for any block this allocator handed out, pool slots included.
bool MemIsAllocatorBlock(const void* p);

void ZZFree(void* p);

// Context names charged with the allocations made meanwhile (main thread only).
void MemTagPush(const char* name);
void MemTagPop();
void MemPrintTotal();
void MemNextFrame();
[[gnu::format(printf, 1, 2)]] void MemLogEvent(const char* format, ...);

// Checked (sanitizer) builds take pool-sized blocks from the standard heap one
// by one so leaks of small blocks are reported; tests of the pools turn it off.
void MemPool_SetSlotsFromHeap(bool on);
bool MemPool_SlotsFromHeap();

// Total bytes of live headed blocks (pool slots are not counted).
int32_t MemTotalUsed();

// Fatal report of an exhausted standard heap; never returns.
[[noreturn]] void OutOfMemory(size_t size);

// The allocation log ("-memlog <file>" on the command line starts it before
// main). MemLog_Start starts it on the given file, created empty; false when
// the file cannot be created. MemLog_Flush appends what the buffer holds.
bool MemLog_Start(const char* file);
void MemLog_Flush();
// Copies the log file named by a command line (arguments joined by spaces)
// into file (at most 2047 characters kept); false when it holds no "-memlog ".
bool MemLog_FileFromCommandLine(const char* commandLine, char* file, size_t capacity);

#define MEM_ALLOC(size) MemAllocTagged((size), __FILE__, __LINE__, false)
#define MEM_ALLOC_CLEAR(size) MemAllocTagged((size), __FILE__, __LINE__, true)
#define MEM_REALLOC(p, size) MemRealloc((p), (size), __FILE__, __LINE__, 0)
#define MEM_FREE(p) MemFree(p)
// Inside a class: its new and delete use the runtime's allocator, so small
// objects made by the thousand come from the size-class pools.
#define MEM_CLASS_ALLOCATOR                                                                        \
    static void* operator new(size_t size) { return MemAllocTagged(size, __FILE__, __LINE__, false); } \
    static void operator delete(void* block) { MemFree(block); }

// The allocator as the host layer takes it, for blocks the host fills.
struct HostBlockAllocator;
const HostBlockAllocator& RuntimeBlockAllocator();
