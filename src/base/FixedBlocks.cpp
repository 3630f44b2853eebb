/*
 * Hands out equal-sized slots, released ones first, then fresh ones carved front to back from the
 * newest block; block starts stay sorted so that a released pointer can be matched to its block.
 */
#include "base/FixedBlocks.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "base/MemoryManager.h"

// A slot must be able to hold the free list link, and a full carved_ makes the first carve add a
// block.
FixedBlocks::FixedBlocks(size_t slotBytes, size_t slotsPerBlock)
    : slotBytes_(std::max(slotBytes, sizeof(FreeSlot))), slotsPerBlock_(slotsPerBlock), carved_(slotsPerBlock) {}

FixedBlocks::~FixedBlocks() {
    for (const char* block : blocks_) MEM_FREE(const_cast<char*>(block));
}

void* FixedBlocks::Take() {
    if (MemPool_SlotsFromHeap()) return MEM_ALLOC(slotBytes_);
    if (FreeSlot* slot = free_) {
        free_ = slot->next;
        return slot;
    }
    if (carved_ == slotsPerBlock_) AddBlock();
    return carving_ + slotBytes_ * carved_++;
}

void FixedBlocks::Give(void* slot) {
    if (!slot) return;
    if (!Holds(slot)) return MEM_FREE(slot);
    auto* freed = static_cast<FreeSlot*>(slot);
    freed->next = free_;
    free_ = freed;
}

bool FixedBlocks::Holds(const void* slot) const {
    const auto* at = static_cast<const char*>(slot);
    // Finds the first block starting above the address, so only the one before it can hold the
    // slot.
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), at, std::less<>());
    if (after == blocks_.begin()) return false;
    return std::less<>()(at, *std::prev(after) + slotBytes_ * slotsPerBlock_);
}

void FixedBlocks::AddBlock() {
    carving_ = static_cast<char*>(MEM_ALLOC(slotBytes_ * slotsPerBlock_));
    carved_ = 0;
    blocks_.insert(std::upper_bound(blocks_.begin(), blocks_.end(), carving_, std::less<>()), carving_);
}
