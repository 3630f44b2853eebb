/*
 * Checks the allocator from outside, by the pointers it returns, its running total of used bytes
 * and the records of its allocation log. Tests on routing, growth and threads compare that total
 * with the figure taken at their start, so blocks held elsewhere don't matter. The log tests start
 * a log into a temporary file, allocate under named contexts, flush, and parse the file back into
 * tagged records. Failures that end the process are provoked in a second run of this same binary,
 * whose output and exit status come back through a pipe.
 */
#include "base/MemoryManager.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/Thread.h"
#include "code/Code_Function.h"

namespace {

// These tests look at the pools themselves, so they turn off the checked
// build's one-block-per-slot mode for their duration.
class RealPools : public testing::Test {
protected:
    void SetUp() override {
        // The mode is read before it is changed, so TearDown can put back whatever was set and
        // tests of other fixtures are not affected.
        m_saved = MemPool_SlotsFromHeap();
        MemPool_SetSlotsFromHeap(false);
    }
    void TearDown() override { MemPool_SetSlotsFromHeap(m_saved); }

private:
    bool m_saved = false;
};
// Two empty fixtures give the tests separate suite names, selectable by a filter, while both share
// the set-up above.
class MemoryManager : public RealPools {};
class MemoryLog : public RealPools {};

// ---------------------------------------------------------------- block routing

struct RoutingCase {
    size_t size;
    // The expected answer of MemIsValidBlock, which is true for a block with a header and false
    // for a pool slot.
    bool headed;
};

TEST_F(MemoryManager, SmallRequestsComeFromPoolsLargerOnesAreHeadedAndCounted) {
    // The sizes lie on both sides of the limit: 256 bytes is the last size served by a pool, 257
    // the first that gets a header.
    const RoutingCase cases[] = {{1, false}, {8, false}, {9, false}, {255, false},
                                 {256, false}, {257, true}, {4096, true}, {100000, true}};
    const int32_t start = MemTotalUsed();
    int32_t expected = start;
    std::vector<void*> blocks;
    for (const RoutingCase& c : cases) {
        void* p = MEM_ALLOC(c.size);
        ASSERT_NE(p, nullptr) << c.size;
        // Writing the full size asked makes a block that is too short show up as an overrun.
        memset(p, 0x5A, c.size);
        EXPECT_EQ(MemIsValidBlock(p), c.headed) << c.size;
        // Pool slots never enter the total. After the last case it stands 257 + 4096 + 100000 =
        // 104353 bytes above the start.
        if (c.headed) expected += (int32_t)c.size;
        EXPECT_EQ(MemTotalUsed(), expected) << c.size;
        blocks.push_back(p);
    }
    for (void* p : blocks) MemFree(p);
    EXPECT_EQ(MemTotalUsed(), start);
}

TEST_F(MemoryManager, RefusedAndEmptyRequestsGiveNull) {
    EXPECT_EQ(MEM_ALLOC(0), nullptr);
    EXPECT_EQ(MEM_REALLOC(nullptr, 0), nullptr);
    // The header would take the block to 0xFFFFFFFF bytes or more.
    EXPECT_EQ(MEM_ALLOC(0xFFFFFFFFu - 16), nullptr);
    // The largest size_t wraps round as soon as a header is added to it, so the refusal must not
    // depend on the sum alone.
    EXPECT_EQ(MEM_ALLOC(~(size_t)0), nullptr);
    EXPECT_FALSE(MemIsValidBlock(nullptr));
    MemFree(nullptr);
}

TEST_F(MemoryManager, ClearedRequestsReadZero) {
    // 5 and 200 bytes come from pools and 3000 gets a header, so both ways of clearing are
    // covered.
    for (size_t size : {5u, 200u, 3000u}) {
        unsigned char* p = (unsigned char*)MEM_ALLOC(size);
        // The block is dirtied and freed first, so that a cleared request which gets the same
        // memory again would show the old bytes.
        memset(p, 0xEE, size);
        MemFree(p);
        unsigned char* q = (unsigned char*)MEM_ALLOC_CLEAR(size);
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(q[i], 0) << size << " at " << i;
        MemFree(q);
    }
    // Reallocating null works as an allocation, and its bytes read zero although no cleared
    // request was made.
    unsigned char* r = (unsigned char*)MEM_REALLOC(nullptr, 40);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(r[i], 0);
    MemFree(r);
}

TEST_F(MemoryManager, ForeignBlocksAreNotOursAndGoBackToTheHeap) {
    static char staticText[64] = "not a block";
    // Twenty bytes of the array lie before this pointer, so a look for a header in front of it
    // still reads memory of the array.
    EXPECT_FALSE(MemIsValidBlock(staticText + 20));
    void* foreign = malloc(48);
    EXPECT_FALSE(MemIsValidBlock(foreign));
    const int32_t start = MemTotalUsed();
    MemFree(foreign);  // handed to free(); the leak checker would see a loss
    EXPECT_EQ(MemTotalUsed(), start);
}

// ---------------------------------------------------------------- reallocation

struct ReallocCase {
    size_t from;
    size_t to;
    // True when the block must stay where it is. The zero range is then empty, because the table
    // promises nothing about bytes past the old size.
    bool samePointer;
    size_t zeroFrom;  // first byte of the grown part (when it moves)
    size_t zeroTo;
};

TEST_F(MemoryManager, AlignedBlocksAreHeadedCountedAndFreed) {
    const int32_t start = MemTotalUsed();
    std::vector<void*> blocks;
    // Three alignments times three sizes give nine blocks, the last of them 5000 bytes aligned to
    // 4096.
    for (size_t alignment : {16, 64, 4096}) {
        for (size_t size : {1, 200, 5000}) {
            void* p = MemAllocAligned(size, alignment, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ((uintptr_t)p % alignment, 0u) << alignment;
            memset(p, 0x5A, size);
            // Holds even for one byte, which an ordinary request would take from a pool: aligned
            // blocks have a header at any of these sizes.
            EXPECT_TRUE(MemIsValidBlock(p));
            blocks.push_back(p);
        }
    }
    // Each size was taken once per alignment, so the total grows by 3 * 5201 = 15603 bytes,
    // without any padding spent on alignment.
    EXPECT_EQ(MemTotalUsed(), start + 3 * (1 + 200 + 5000));
    // Growing moves it to an ordinary block with the contents kept.
    void* grown = MemRealloc(blocks.back(), 6000, __FILE__, __LINE__);
    // Byte 4999 is the last one of the old block and byte 5000 the first of the grown part, so the
    // two checks meet at the boundary.
    EXPECT_EQ(static_cast<unsigned char*>(grown)[4999], 0x5A);
    EXPECT_EQ(static_cast<unsigned char*>(grown)[5000], 0);
    // The old pointer is dead after the move. Storing the new one keeps the loop below from
    // freeing the old block a second time.
    blocks.back() = grown;
    for (void* p : blocks) MemFree(p);
    EXPECT_EQ(MemTotalUsed(), start);
    EXPECT_EQ(MemAllocAligned(0, 64, __FILE__, __LINE__), nullptr);
}

TEST_F(MemoryManager, SlotsOfEveryChunkAreFoundOnFree) {
    // Enough 32-byte slots for several chunks, freed oldest chunk first and
    // then taken again: each must go back to its own pool.
    std::vector<void*> slots;
    for (int n = 0; n < 3 * 8191 + 5; ++n) slots.push_back(MEM_ALLOC(32));
    // This query also knows pool slots, whereas MemIsValidBlock answers true only for blocks with
    // a header.
    for (void* p : slots) EXPECT_TRUE(MemIsAllocatorBlock(p));
    for (void* p : slots) MemFree(p);
    std::vector<void*> again;
    for (size_t n = 0; n < slots.size(); ++n) again.push_back(MEM_ALLOC(32));
    // The order in which slots come back is not promised, so both lists are sorted. A lost slot or
    // one handed out twice then shows as a difference.
    std::sort(slots.begin(), slots.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, slots);  // no slot lost, none handed out twice
    for (void* p : again) MemFree(p);
}

TEST_F(MemoryManager, ReallocNeverShrinksAndGrowsWithZeroes) {
    // For pool slots the zero range starts at the end of the old class, not at the old size:
    // growing 10 to 17 checks from byte 16, and 200 to 1000 from byte 256. Headed blocks are
    // exact, so 257 to 600 checks from byte 257.
    const ReallocCase cases[] = {
        {10, 16, true, 0, 0},        // the 16-byte class already holds it
        {10, 17, false, 16, 17},     // moves into the 32-byte class
        {100, 20, true, 0, 0},       // shrinking keeps the block
        {256, 256, true, 0, 0},
        {257, 100, true, 0, 0},
        {300, 299, true, 0, 0},
        {200, 1000, false, 256, 1000},  // pool slot to headed block
        {257, 600, false, 257, 600},
    };
    for (const ReallocCase& c : cases) {
        const int32_t start = MemTotalUsed();
        unsigned char* p = (unsigned char*)MEM_ALLOC(c.from);
        memset(p, 0xC3, c.from);
        unsigned char* q = (unsigned char*)MEM_REALLOC(p, c.to);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q == p, c.samePointer) << c.from << "->" << c.to;
        // The smaller of both sizes bounds what must survive; when shrinking, bytes past the new
        // size are no longer the caller's.
        for (size_t i = 0; i < std::min(c.from, c.to); ++i) ASSERT_EQ(q[i], 0xC3) << c.from << "->" << c.to;
        for (size_t i = c.zeroFrom; i < c.zeroTo; ++i) ASSERT_EQ(q[i], 0) << c.from << "->" << c.to << " at " << i;
        MemFree(q);
        EXPECT_EQ(MemTotalUsed(), start) << c.from << "->" << c.to;
    }
}

TEST_F(MemoryManager, GrowingPastAClassZeroesTheWholeNewSlot) {
    unsigned char* p = (unsigned char*)MEM_ALLOC(10);
    memset(p, 0xAB, 10);
    p = (unsigned char*)MEM_REALLOC(p, 16);
    // Fills the slot to its end, so bytes 10 to 15 have a known value too before the move.
    memset(p, 0xAB, 16);
    unsigned char* q = (unsigned char*)MEM_REALLOC(p, 17);
    ASSERT_NE(q, p);
    // Still in its 32-byte slot: reading up to 32 bytes keeps the pointer.
    ASSERT_EQ(MEM_REALLOC(q, 32), q);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], 0xAB);
    // Only byte 16 was asked for, yet the slot must be zero up to its end, because a later growth
    // to 32 returns the same pointer without clearing.
    for (int i = 16; i < 32; ++i) EXPECT_EQ(q[i], 0) << i;
    ASSERT_NE(MEM_REALLOC(q, 33), q);
}

// Blocks of several megabytes are asked onto huge pages: they still read
// zero when cleared, keep their contents when they grow, and are counted.
TEST_F(MemoryManager, MegabyteBlocksReadZeroAndGrowWithTheirContents) {
    constexpr size_t kFrom = size_t{6} << 20, kTo = size_t{11} << 20;
    // Tests the half-open range from `from` up to but not including `to`, so neighbouring ranges
    // can share a boundary.
    const auto all = [](const unsigned char* p, size_t from, size_t to, unsigned char value) {
        return std::all_of(p + from, p + to, [value](unsigned char c) { return c == value; });
    };
    const int32_t start = MemTotalUsed();
    unsigned char* p = (unsigned char*)MEM_ALLOC_CLEAR(kFrom);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(all(p, 0, kFrom, 0));
    EXPECT_EQ(MemTotalUsed(), start + (int32_t)kFrom);
    memset(p, 0x5A, kFrom);
    unsigned char* q = (unsigned char*)MEM_REALLOC(p, kTo);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(all(q, 0, kFrom, 0x5A));
    EXPECT_TRUE(all(q, kFrom, kTo, 0));
    // The total rises from 6 to 11 MiB and not to 17: the old block is taken off when its contents
    // have moved.
    EXPECT_EQ(MemTotalUsed(), start + (int32_t)kTo);
    MemFree(q);
    EXPECT_EQ(MemTotalUsed(), start);
}

// A large block freed may be kept for the next request: what comes back
// must count only the size asked, read zero when cleared, and grow intact.
TEST_F(MemoryManager, LargeBlocksMadeAgainAfterAFreeCountTheirSizeAndReadZero) {
    const auto all = [](const unsigned char* p, size_t from, size_t to, unsigned char value) {
        return std::all_of(p + from, p + to, [value](unsigned char c) { return c == value; });
    };
    const int32_t start = MemTotalUsed();
    // The second size is smaller than the block just freed and the last is larger than any freed
    // before, so a kept block is offered to requests that fit it and to one that doesn't.
    for (size_t size : {size_t{4} << 20, size_t{3} << 20, size_t{4} << 20, size_t{5} << 20}) {
        unsigned char* p = (unsigned char*)MEM_ALLOC_CLEAR(size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_TRUE(MemIsValidBlock(p)) << size;
        EXPECT_TRUE(all(p, 0, size, 0)) << size;
        EXPECT_EQ(MemTotalUsed(), start + (int32_t)size) << size;
        // Leaves non-zero bytes behind, so the next round's zero check fails if a kept block is
        // handed out uncleared.
        memset(p, 0xA5, size);
        unsigned char* q = (unsigned char*)MEM_REALLOC(p, size + 4096);
        ASSERT_NE(q, nullptr) << size;
        EXPECT_TRUE(all(q, 0, size, 0xA5)) << size;
        EXPECT_TRUE(all(q, size, size + 4096, 0)) << size;
        MemFree(q);
        EXPECT_EQ(MemTotalUsed(), start) << size;
    }
}

TEST_F(MemoryManager, ReallocPtrStoresTheMovedBlock) {
    void* p = MEM_ALLOC(8);
    void* before = p;
    // 8 to 64 bytes leaves the size class, so the block has to move and the caller's pointer is
    // rewritten through its address.
    MemReallocPtr(&p, 64, __FILE__, __LINE__);
    EXPECT_NE(p, before);
    MemFree(p);
}

// ---------------------------------------------------------------- threads

TEST_F(MemoryManager, ConcurrentThreadsKeepTheirBlocksIntact) {
    const int32_t start = MemTotalUsed();
    std::atomic<int> corrupt{0};
    // Each thread fills its blocks with its own seed and later looks for that byte, so memory
    // shared by two threads shows up as a foreign value.
    auto work = [&](int seed) {
        std::vector<std::pair<unsigned char*, size_t>> live;
        int bad = 0;
        uint32_t x = (uint32_t)seed * 2654435761u;
        for (int i = 0; i < 4000; ++i) {
            x = x * 1664525u + 1013904223u;
            // Sizes run from 1 to 600, which mixes pool slots with headed blocks in every thread.
            size_t size = 1 + (x >> 8) % 600;
            unsigned char* p = (unsigned char*)MEM_ALLOC(size);
            memset(p, seed, size);
            live.emplace_back(p, size);
            if (live.size() > 32) {
                // The pair is copied, so q stays usable until the erase. The list has 33 entries
                // both here and at the erase, so the same index names the same block.
                auto [q, n] = live[(x >> 4) % live.size()];
                for (size_t k = 0; k < n; ++k) bad += q[k] != (unsigned char)seed;
                MemFree(q);
                live.erase(live.begin() + (long)((x >> 4) % live.size()));
            }
        }
        for (auto [q, n] : live) MemFree(q);
        // Bad bytes are counted locally and added once, which keeps the threads from meeting at
        // the atomic during the work.
        corrupt += bad;
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t) threads.emplace_back(work, t);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(MemTotalUsed(), start);
}

// ---------------------------------------------------------------- allocation log

struct LogRecord {
    std::string tag;
    std::vector<unsigned char> bytes;
    // The index counts 32-bit words, not bytes. The copy avoids a misaligned read; the record must
    // be long enough, since nothing is checked here.
    uint32_t U32(size_t index) const {
        uint32_t v;
        memcpy(&v, bytes.data() + index * 4, 4);
        return v;
    }
    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

// A record is a four-byte tag, a four-byte payload length and the payload. One with 24 bytes of
// payload thus takes 32 bytes, and the next starts right behind it.
std::vector<LogRecord> ReadLog(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<LogRecord> records;
    size_t at = 0;
    while (at + 8 <= data.size()) {
        LogRecord r;
        r.tag.assign(data.begin() + (long)at, data.begin() + (long)at + 4);
        uint32_t length;
        memcpy(&length, data.data() + at + 4, 4);
        EXPECT_LE(at + 8 + length, data.size()) << "record runs past the end";
        // The expectation above records the failure but does not stop, so the loop must leave
        // before it copies past the end.
        if (at + 8 + length > data.size()) break;
        r.bytes.assign(data.begin() + (long)at + 8, data.begin() + (long)(at + 8 + length));
        records.push_back(std::move(r));
        at += 8 + length;
    }
    // Fails on a stray tail too short for a record head, which the loop would otherwise pass over
    // in silence.
    EXPECT_EQ(at, data.size());
    return records;
}

// The process id keeps test runs going on at the same time from using each other's files.
std::string TempPath(const char* name) {
    const char* dir = getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/korvane_" + std::to_string(getpid()) + "_" + name;
}

// Opening at the end makes the position equal the size. A file that can't be opened gives the
// largest size_t, which differs from an empty file's 0.
size_t FileSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    return in ? (size_t)in.tellg() : (size_t)-1;
}

// The log stores blocks as 32-bit values, so pointers are cut to their low half before they are
// compared.
uint32_t Low32(const void* p) { return (uint32_t)(uintptr_t)p; }

// Finds the first record with the tag after position `from`; its index or -1.
int FindRecord(const std::vector<LogRecord>& log, const char* tag, size_t from = 0) {
    // The search includes `from` itself; to move on, a caller passes the index after its last hit.
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].tag == tag) return (int)i;
    }
    return -1;
}

// A context name whose text is changed or freed while the log goes on (the
// running built-in of a game that ended) keeps the name it was logged under,
// and the new text is a name of its own.
TEST_F(MemoryLog, ANameWhoseTextChangesLaterIsLoggedAsANewName) {
    const std::string file = TempPath("memlog-names.bin");
    ASSERT_TRUE(MemLog_Start(file.c_str()));
    Thread_SetMainThreadMark(true);
    FunctionEntry builtin{};
    g_Functions.current = &builtin;
    std::vector<void*> blocks;
    // All three names are written into the same buffer, and the third repeats the first. Two names
    // are expected, so the log must tell them apart by text and not by address.
    for (const char* name : {"ds_list_add", "ds_map_add", "ds_list_add"}) {
        strcpy(builtin.name, name);
        blocks.push_back(MEM_ALLOC(16));
    }
    // The text is wiped before the flush, so a log that kept just the pointer would write an empty
    // name.
    memset(builtin.name, 0, sizeof builtin.name);
    g_Functions.current = nullptr;
    for (void* p : blocks) MemFree(p);
    MemLog_Flush();
    Thread_SetMainThreadMark(false);
    std::vector<std::string> names;
    for (const LogRecord& record : ReadLog(file))
        if (record.tag == "NAME") names.push_back(record.Text());
    remove(file.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"ds_list_add", "ds_map_add"}));
}

TEST_F(MemoryLog, RecordsParseBackWithNamesBeforeTheirFirstUse) {
    const std::string file = TempPath("memlog.bin");
    ASSERT_TRUE(MemLog_Start(file.c_str()));
    Thread_SetMainThreadMark(true);

    MemTagPush("room loader");
    void* a = MEM_ALLOC(40);
    void* b = MEM_ALLOC(300);
    MemTagPop();
    FunctionEntry builtin{};
    strcpy(builtin.name, "ds_list_add");
    g_Functions.current = &builtin;
    void* c = MEM_ALLOC(12);
    g_Functions.current = nullptr;
    void* d = MEM_ALLOC(20);  // no context
    void* fromWorker = nullptr;
    // Joining at once fixes the place of the worker's record behind the four before it.
    std::thread([&] { fromWorker = MEM_ALLOC(24); }).join();
    MemFree(nullptr);
    MemFree(a);
    MemLogEvent("%s", std::string(600, 'e').c_str());
    for (void* p : {b, c, d, fromWorker}) MemFree(p);

    EXPECT_EQ(FileSize(file), 0u) << "the file is written only when the buffer fills";
    MemLog_Flush();
    Thread_SetMainThreadMark(false);
    std::vector<LogRecord> log = ReadLog(file);
    remove(file.c_str());

    // Each ALLC of the table, in order: {block, size, context name or "" for none}.
    struct Expected {
        void* block;
        uint32_t size;
        const char* context;
    };
    const Expected allocations[] = {
        {a, 40, "room loader"}, {b, 300, "room loader"}, {c, 12, "ds_list_add"}, {d, 20, ""}, {fromWorker, 24, ""}};
    std::vector<std::string> names;
    size_t next = 0;
    for (const Expected& e : allocations) {
        int i = FindRecord(log, "ALLC", next);
        ASSERT_GE(i, 0) << e.size;
        // Names are gathered up to the record in hand only. Their order gives the index: "room
        // loader" is 0 and "ds_list_add" is 1.
        for (size_t k = next; k < (size_t)i; ++k) {
            if (log[k].tag == "NAME") names.push_back(log[k].Text());
        }
        const LogRecord& r = log[(size_t)i];
        // Six words: word 1 is the block's low half, word 2 the size asked, word 4 the index of
        // the context name and word 5 the number of frames.
        ASSERT_EQ(r.bytes.size(), 24u);
        EXPECT_EQ(r.U32(0), 0u);
        EXPECT_EQ(r.U32(1), Low32(e.block));
        EXPECT_EQ(r.U32(2), e.size);
        EXPECT_EQ(r.U32(3), 0u);
        // The word is read unsigned, so an allocation without a context, stored as -1, has to be
        // cast back before the comparison.
        int32_t context = (int32_t)r.U32(4);
        if (*e.context) {
            ASSERT_GE(context, 0);
            ASSERT_LT((size_t)context, names.size()) << "NAME must come before its first use";
            EXPECT_EQ(names[(size_t)context], e.context);
        } else {
            EXPECT_EQ(context, -1);
        }
        EXPECT_EQ(r.U32(5), 0u) << "no interpreter frames";
        next = (size_t)i + 1;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"room loader", "ds_list_add"})) << "each name written once";

    // One FREE per non-null free, none for MemFree(nullptr).
    std::vector<uint32_t> freed;
    for (const LogRecord& r : log) {
        if (r.tag != "FREE") continue;
        ASSERT_EQ(r.bytes.size(), 8u);
        EXPECT_EQ(r.U32(0), 0u);
        freed.push_back(r.U32(1));
    }
    EXPECT_EQ(freed, (std::vector<uint32_t>{Low32(a), Low32(b), Low32(c), Low32(d), Low32(fromWorker)}));

    int event = FindRecord(log, "EVNT");
    ASSERT_GE(event, 0);
    EXPECT_EQ(log[(size_t)event].Text(), std::string(511, 'e'));
    // Block a was freed just before the event and the others after it, so the first FREE must be
    // the direct neighbour.
    EXPECT_EQ(FindRecord(log, "FREE"), event - 1) << "records keep their order";
}

TEST_F(MemoryLog, DeepContextNestingKeepsTheFirstThirtyOneNames) {
    const std::string file = TempPath("memlog_deep.bin");
    ASSERT_TRUE(MemLog_Start(file.c_str()));
    Thread_SetMainThreadMark(true);
    static char names[40][8];
    for (int i = 0; i < 40; ++i) {
        snprintf(names[i], sizeof names[i], "n%d", i + 1);
        MemTagPush(names[i]);
    }
    MemFree(MEM_ALLOC(16));
    // 38 pops bring depth 40 down to 2. This works only if pushes past the 31 kept names still
    // count; otherwise the stack would be empty here.
    for (int i = 0; i < 40 - 2; ++i) MemTagPop();
    MemFree(MEM_ALLOC(16));  // depth 2
    for (int i = 0; i < 5; ++i) MemTagPop();  // popping past the bottom is harmless
    // A depth that had gone below zero with the surplus pops would lose this name.
    MemTagPush("again");
    MemFree(MEM_ALLOC(16));
    MemTagPop();
    MemLog_Flush();
    Thread_SetMainThreadMark(false);
    std::vector<std::string> contexts;
    std::vector<std::string> nameTable;
    for (const LogRecord& r : ReadLog(file)) {
        if (r.tag == "NAME") nameTable.push_back(r.Text());
        if (r.tag == "ALLC") contexts.push_back(nameTable[r.U32(4)]);
    }
    remove(file.c_str());
    EXPECT_EQ(contexts, (std::vector<std::string>{"n31", "n2", "again"}));
}

TEST_F(MemoryLog, CommandLineNamesTheFile) {
    struct Case {
        const char* commandLine;
        bool found;
        const char* file;
    };
    const Case cases[] = {
        {"korvane -memlog out.bin -game g.win", true, "out.bin"},
        {"korvane -game g.win -memlog last.bin", true, "last.bin"},
        {"korvane -memlog", false, ""},  // the switch needs its space
        {"korvane -memlogx a", false, ""},
        {"korvane", false, ""},
    };
    for (const Case& c : cases) {
        char file[2048] = "unchanged";
        EXPECT_EQ(MemLog_FileFromCommandLine(c.commandLine, file, sizeof file), c.found) << c.commandLine;
        if (c.found) {
            EXPECT_STREQ(file, c.file) << c.commandLine;
        }
    }
    // The output buffer has room for the whole 3000 characters, so the cut to 2047 is the
    // function's own limit.
    std::string longLine = "x -memlog " + std::string(3000, 'f');
    char file[4096];
    ASSERT_TRUE(MemLog_FileFromCommandLine(longLine.c_str(), file, sizeof file));
    EXPECT_EQ(strlen(file), 2047u);
}

// ---------------------------------------------------------------- fatal paths, in child processes

struct ChildResult {
    int exitStatus = -1;
    std::string out;
};

// Runs this test binary again with only MemoryManagerChild.Run selected and
// the case named in the environment; collects its standard output.
ChildResult RunChild(const char* which, const char* asanOptions, const std::vector<std::string>& extraArgs = {}) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        setenv("KORVANE_MEM_CHILD", which, 1);
        if (asanOptions) setenv("ASAN_OPTIONS", asanOptions, 1);
        // This path leads to the running binary itself, whatever the working directory is.
        std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=MemoryManagerChild.Run"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        // The pointers refer into the strings of args, so that vector must not change from here
        // on.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers and
        // buffers copied from the parent.
        _exit(127);
    }
    // While the parent holds a write end, the read loop below would never see the end of the
    // output.
    close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, (size_t)n);
    close(pipeFds[0]);
    int status = 0;
    // Waiting comes after reading to the end: a child blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    // A signal gives a value at or below -1001, for instance -1006 for signal 6, so it can't be
    // taken for an exit code.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
    return result;
}

constexpr size_t kHugeRequest = 16u << 20;

void RunOutOfMemoryChild() {
#if !defined(__SANITIZE_ADDRESS__)
    // Cap the address space a little above what is in use; under the address
    // sanitizer the parent caps single requests through ASAN_OPTIONS instead.
    long pages = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld", &pages) != 1) pages = 0;
        fclose(f);
    }
    // 256 MiB of headroom is room for at most sixteen requests of 16 MiB, so the loop fails early.
    rlim_t limit = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (256u << 20);
    rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
#endif
    for (int i = 0; i < 100000; ++i) MEM_ALLOC(kHugeRequest);
    printf("allocator never failed\n");
}

TEST(MemoryManagerChild, Run) {
    const char* which = getenv("KORVANE_MEM_CHILD");
    if (!which) {
        GTEST_SKIP() << "runs only as a child of the tests below";
    }
    // Without buffering, a line printed just before the process dies still reaches the parent.
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (strcmp(which, "oom") == 0) RunOutOfMemoryChild();
    if (strcmp(which, "foreign") == 0) {
        static char notABlock[64];
        MEM_REALLOC(notABlock + 32, 100);
        printf("realloc returned\n");
    }
    if (strcmp(which, "memlog") == 0) MemFree(MEM_ALLOC(333));
    fflush(stdout);
}

TEST_F(MemoryManager, ExhaustedHeapIsFatalWithItsReport) {
    ChildResult r = RunChild("oom", "allocator_may_return_null=1:max_allocation_size_mb=8:detect_leaks=0");
    EXPECT_EQ(r.exitStatus, 255);
    // The report names the size with its 16-byte header: 16777216 + 16 = 16777232.
    std::string line = "Out of Memory allocating " + std::to_string(kHugeRequest + 16) + " bytes\n";
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("never failed"), std::string::npos);
}

TEST_F(MemoryManager, ReallocOfAForeignBlockIsFatal) {
    ChildResult r = RunChild("foreign", nullptr);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.out.find("Why are we reallocing a block that we didn't alloc?!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("realloc returned"), std::string::npos);
}

TEST_F(MemoryManager, NewHandlerIsInstalledAtStart) { EXPECT_NE(std::get_new_handler(), nullptr); }

TEST_F(MemoryLog, CommandLineSwitchStartsTheLogBeforeMain) {
    const std::string file = TempPath("memlog_cmdline.bin");
    ChildResult r = RunChild("memlog", nullptr, {"-memlog", file});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    bool found = false;
    // The tag is tested first, so word 2 is not read from shorter records. 333 is the size the
    // child allocates.
    for (const LogRecord& rec : ReadLog(file)) found |= rec.tag == "ALLC" && rec.U32(2) == 333;
    remove(file.c_str());
    EXPECT_TRUE(found) << "the remainder is written at exit";
}

}  // namespace
