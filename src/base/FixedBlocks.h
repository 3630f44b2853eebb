// Memory for many records of one size: slots carved out of blocks from the
// runtime allocator at exactly that size, where the size classes would round
// each record up to the next power of two. Blocks are never given back; a
// released slot waits on a free list for the next record.
#pragma once
#include <cstddef>
#include <vector>

// Slots per block: 512 records of about a hundred bytes make a block of
// some 50 KB, well below the size from which the standard heap maps each
// block apart; with blocks of 4096 (416 KB), json_decode in the same
// process ran about a sixth slower.
constexpr size_t FIXED_BLOCK_SLOTS = 512;

class FixedBlocks {
public:
    FixedBlocks(size_t slotBytes, size_t slotsPerBlock);
    // Gives the blocks back: no slot may be in use.
    ~FixedBlocks();
    FixedBlocks(const FixedBlocks&) = delete;
    FixedBlocks& operator=(const FixedBlocks&) = delete;

    // A slot of slotBytes. Checked builds take each one from the runtime
    // allocator (and so from the standard heap), so a record never released
    // shows as a leak.
    void* Take();
    // Null is ignored; memory no block holds goes back to the runtime
    // allocator.
    void Give(void* slot);

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    bool Holds(const void* slot) const;
    void AddBlock();

    const size_t slotBytes_;
    const size_t slotsPerBlock_;
    FreeSlot* free_ = nullptr;
    char* carving_ = nullptr;
    size_t carved_;
    // Where each block begins, in address order.
    std::vector<const char*> blocks_;
};
