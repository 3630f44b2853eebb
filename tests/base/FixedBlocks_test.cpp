#include "base/FixedBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include "base/MemoryManager.h"

namespace {

// Each case sets the checked build's one-block-per-slot mode itself.
class FixedBlocksTest : public testing::Test {
protected:
    void SetUp() override { m_saved = MemPool_SlotsFromHeap(); }
    void TearDown() override { MemPool_SetSlotsFromHeap(m_saved); }

private:
    bool m_saved = false;
};

// Slots of 40 bytes, three blocks' worth: none overlaps another, each holds
// what was written to it, and a slot given back is the next one taken.
TEST_F(FixedBlocksTest, SlotsAreDistinctAndAGivenBackSlotIsTakenAgain) {
    for (bool fromHeap : {false, true}) {
        MemPool_SetSlotsFromHeap(fromHeap);
        FixedBlocks blocks(40, 16);
        std::vector<char*> taken;
        for (int i = 0; i < 40; ++i) {
            taken.push_back(static_cast<char*>(blocks.Take()));
            memset(taken.back(), i, 40);
        }
        std::set<char*> starts(taken.begin(), taken.end());
        ASSERT_EQ(starts.size(), taken.size()) << fromHeap;
        for (auto at = starts.begin(); std::next(at) != starts.end(); ++at)
            EXPECT_GE(*std::next(at) - *at, 40) << fromHeap;
        for (int i = 0; i < 40; ++i)
            for (int b = 0; b < 40; ++b) ASSERT_EQ(taken[i][b], (char)i) << fromHeap;
        if (!fromHeap) {
            blocks.Give(taken[7]);
            EXPECT_EQ(blocks.Take(), taken[7]);
        }
        for (char* slot : taken) blocks.Give(slot);
    }
}

// Memory the blocks never held (made before the mode changed, or by the
// allocator) goes back to the allocator, and null is ignored.
TEST_F(FixedBlocksTest, MemoryOfNoBlockGoesBackToTheAllocator) {
    MemPool_SetSlotsFromHeap(true);
    FixedBlocks blocks(24, 8);
    void* fromHeap = blocks.Take();
    MemPool_SetSlotsFromHeap(false);
    void* fromBlock = blocks.Take();
    EXPECT_NE(fromHeap, fromBlock);
    blocks.Give(fromHeap);
    blocks.Give(MEM_ALLOC(24));
    blocks.Give(nullptr);
    blocks.Give(fromBlock);
    EXPECT_EQ(blocks.Take(), fromBlock);
}

}  // namespace
