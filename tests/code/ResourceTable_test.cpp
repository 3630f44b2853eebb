// The one table API of the resource kinds over a small table with an empty
// slot, a nameless resource and a name given twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/ResourceTable.h"

namespace {

struct Thing {
    int id;
};

struct Slot {
    Thing* thing;
    const char* name;
};

Thing g_a{0}, g_b{1}, g_c{2}, g_d{3};
std::vector<Slot> g_slots = {{&g_a, "twice"}, {nullptr, "gone"}, {&g_b, nullptr}, {&g_c, "twice"}, {&g_d, "last"}};

struct ThingSlots {
    static int32_t Size() { return int32_t(g_slots.size()); }
    static Thing* At(int32_t index) { return g_slots[size_t(index)].thing; }
    static const char* NameAt(int32_t index) { return g_slots[size_t(index)].name; }
};
using Things = ResourceTable<ThingSlots>;

TEST(ResourceTable, AnswersForEverySlotAndPastTheEnds) {
    struct Case {
        int32_t index;
        Thing* thing;
        const char* name;
    };
    const Case cases[] = {
        {-1, nullptr, "<undefined>"}, {0, &g_a, "twice"},   {1, nullptr, "<undefined>"}, {2, &g_b, "<undefined>"},
        {3, &g_c, "twice"},           {4, &g_d, "last"},    {5, nullptr, "<undefined>"},
    };
    EXPECT_EQ(Things::Count(), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Things::Get(c.index), c.thing);
        EXPECT_EQ(Things::Exists(c.index), c.thing != nullptr);
        EXPECT_STREQ(Things::Name(c.index), c.name);
    }
}

TEST(ResourceTable, FindsTheFirstOrTheLastHolderOfAName) {
    EXPECT_EQ(Things::Find("twice"), 0);
    EXPECT_EQ(Things::FindLast("twice"), 3);
    EXPECT_EQ(Things::Find("last"), 4);
    EXPECT_EQ(Things::FindLast("last"), 4);
    // An empty slot keeps no name; nor do the unnamed and the unknown.
    for (const char* name : {"gone", "<undefined>", "", "nothing", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(Things::Find(name), -1) << (name ? name : "null");
        EXPECT_EQ(Things::FindLast(name), -1) << (name ? name : "null");
    }
}

}  // namespace
