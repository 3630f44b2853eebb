/*
 * Checks how variable names become ids and how ids become names again. Script variables get ids
 * from 100000 up, while built-ins keep their small registry index, so the size of an id tells the
 * two apart. The name tables, the built-in registry and g_LoadedImage are global, so tests that
 * touch them go through a fixture that clears them before and after. The NameTable and NameMap
 * tests work on local objects and need no fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Hashes.h"
#include "code/Code_Variable.h"
#include "code/Variable_BuiltIn.h"
#include "run/LoadGame.h"

namespace {

// Stands in as the callback that Variable_BuiltIn_Add takes. It reports success and leaves the
// value as it was, because these tests care about the name and its index.
bool ReadNothing(CInstance*, int32_t, RValue&) { return true; }

// Every test starts from empty name tables and an empty registry.
class VariableNames : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_Free();
        Code_Variable_Free();
        // From version 15 on, GetName picks a table by scope. The one test of the older behaviour
        // lowers this itself, after its scope cases have run.
        g_LoadedImage.bytecodeVersion = 15;
    }
    void TearDown() override {
        Variable_Free();
        Code_Variable_Free();
        g_LoadedImage.bytecodeVersion = 0;
    }
};

// Two names whose MurmurHash3 values differ only in bit 31.
constexpr const char* kCollidingA = "v26295";
constexpr const char* kCollidingB = "v101645";

TEST_F(VariableNames, IdsFollowFirstAppearanceAndBuiltInsKeepTheirIndex) {
    Variable_BuiltIn_Add("x", ReadNothing, nullptr);
    Variable_BuiltIn_Add("y", ReadNothing, nullptr);

    EXPECT_EQ(Code_Variable_Find("speed"), 100000);
    // A registered built-in answers with its index, here 1 as the second one added, and uses up no
    // script id. That is why hp gets 100001 right after speed, and why the count ends at 3.
    EXPECT_EQ(Code_Variable_Find("y"), 1);
    EXPECT_EQ(Code_Variable_Find("hp"), 100001);
    EXPECT_EQ(Code_Variable_Find("speed"), 100000);
    EXPECT_EQ(Code_Variable_Find("Speed"), 100002);  // case-sensitive
    EXPECT_EQ(g_VariableNameCount, 3);

    // FindName looks up without adding, unlike Find, so the count must still be 3 after the miss.
    EXPECT_EQ(Code_Variable_FindName("hp"), 100001);
    EXPECT_EQ(Code_Variable_FindName("absent"), -1);
    EXPECT_EQ(g_VariableNameCount, 3);
}

TEST_F(VariableNames, AddRecordsByKind) {
    Variable_BuiltIn_Add("x", ReadNothing, nullptr);
    Code_Variable_Init(4, 4);

    // The index 7 passed in is ignored for a built-in and its registry index 0 comes back. The
    // other kinds return 100000 plus the given index, so score at 2 becomes 100002.
    EXPECT_EQ(Code_Variable_Add("x", VARIABLE_SCOPE_BUILTIN, 7), 0);
    EXPECT_EQ(Code_Variable_Add("score", VARIABLE_SCOPE_GLOBAL, 2), 100002);
    EXPECT_EQ(Code_Variable_Add("hp", VARIABLE_SCOPE_SELF, 1), 100001);
    EXPECT_EQ(Code_Variable_Add("tmp", VARIABLE_SCOPE_LOCAL, 3), 100003);

    EXPECT_EQ(Code_Variable_FindGlobal("score"), 2);
    // Writing slot 2 of an empty table makes the count 3, the highest used slot plus one, not the
    // number of names held.
    EXPECT_EQ(g_GlobalNames.count, 3);
    EXPECT_EQ(Code_Variable_FindInstance("hp"), 1);
    // A local gets an id but is recorded in neither the global nor the instance table.
    EXPECT_EQ(Code_Variable_FindInstance("tmp"), -1);
    EXPECT_EQ(Code_Variable_FindGlobal("tmp"), -1);
}

TEST_F(VariableNames, GetNameAnswersByScope) {
    Variable_BuiltIn_Add("x", ReadNothing, nullptr);
    Code_Variable_Init(2, 2);
    Code_Variable_Add("score", VARIABLE_SCOPE_GLOBAL, 0);
    Code_Variable_Add("hp", VARIABLE_SCOPE_SELF, 1);

    // Ids below 100000 are looked up as built-ins, so 42 misses there. Above that the scope
    // chooses the table and the id minus 100000 is the slot: 100000 is global slot 0. The scope -2
    // finds no table, although instance slot 1 does hold hp.
    struct Case {
        int32_t scope, id;
        const char* name;
    } cases[] = {
        {VARIABLE_SCOPE_SELF, 0, "x"},
        {VARIABLE_SCOPE_SELF, 42, "<unknown built-in variable>"},
        {VARIABLE_SCOPE_GLOBAL, 100000, "score"},
        {VARIABLE_SCOPE_GLOBAL, 100005, "<unknown variable>"},
        {VARIABLE_SCOPE_SELF, 100001, "hp"},
        {VARIABLE_SCOPE_CHAIN, 100001, "hp"},
        {100123, 100001, "hp"},  // an instance id as the scope
        {-2, 100001, "<unknown variable>"},  // other
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Code_Variable_GetName(nullptr, c.scope, c.id), c.name) << c.scope << " " << c.id;

    // Before bytecode 15 every script variable is named by the name list.
    g_LoadedImage.bytecodeVersion = 14;
    // This is the first entry of the name list, so its id is 100000. Global slot 0 still holds
    // score, and instance slot 1 still holds hp, so the two answers below can come from the list
    // alone.
    Code_Variable_Find("listed");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, VARIABLE_SCOPE_GLOBAL, 100000), "listed");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, VARIABLE_SCOPE_GLOBAL, 100001), "<unknown variable>");
}

TEST_F(VariableNames, FindOrAddSlotAddsOnceAndFillsGaps) {
    const int32_t a = Code_Variable_FindOrAddSlot(nullptr, "alpha");
    const int32_t b = Code_Variable_FindOrAddSlot(nullptr, "beta");
    EXPECT_NE(a, b);
    EXPECT_EQ(Code_Variable_FindOrAddSlot(nullptr, "alpha"), a);
    EXPECT_EQ(Code_Variable_FindSlot(nullptr, "beta"), b);
    // A slot is the id without its 100000 base.
    EXPECT_EQ(Code_Variable_Lookup("beta"), b + 100000);
    EXPECT_EQ(Code_Variable_Lookup("gamma"), -1);
}

TEST(NameTable, AddFillsTheFirstEmptyPlaceBelowTheCount) {
    NameTable table;
    table.SetLength(8);
    char names[6][2] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 6; ++i) table.Set(i, names[i]);
    // Clearing the item directly bypasses the table, so the count stays 6 with a hole at index 3.
    // The first Add fills that hole without changing the count, and the second finds no hole and
    // appends at 6.
    table.items[3] = nullptr;

    char extra[] = "g";
    EXPECT_EQ(table.Add(extra), 3);
    EXPECT_EQ(table.count, 6);
    EXPECT_EQ(table.Add(extra), 6);
    EXPECT_EQ(table.count, 7);
    EXPECT_EQ(table.Get(100), nullptr);

    // Full: the length grows by the step.
    table.Add(extra);
    // The Add before this took index 7, the last free place. This one finds 8 of 8 in use, so the
    // length must grow before the name can go to index 8.
    table.Add(extra);
    EXPECT_EQ(table.length, 16);
    EXPECT_EQ(table.count, 9);
    table.SetLength(0);
    EXPECT_EQ(table.items, nullptr);
}

TEST(NameMap, GrowsAtTheInsertThatFindsTheCountAboveTheThreshold) {
    NameMap map;
    // The capacity has to be set before Init, which derives the threshold from it: 80 percent of
    // 128 is 102.4, cut to 102.
    map.capacity = 128;
    map.Init();
    EXPECT_EQ(map.growThreshold, 102);
    std::vector<std::string> names;
    // The vector is filled completely before the first insert. The map tells keys apart by
    // pointer, and a later push_back could move short strings and change their c_str() addresses.
    for (int i = 0; i < 200; ++i) names.push_back("name" + std::to_string(i));
    // The test against the threshold comes before the insert, so the 103rd name still finds a
    // count of 102 and does not trigger growth.
    for (int i = 0; i < 103; ++i) map.Insert(names[i].c_str(), i);
    EXPECT_EQ(map.capacity, 128);
    map.Insert(names[103].c_str(), 103);  // finds count 103 > 102
    EXPECT_EQ(map.capacity, 256);
    for (int i = 104; i < 200; ++i) map.Insert(names[i].c_str(), i);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(map.FindValue(names[i].c_str()), i) << names[i];
    EXPECT_EQ(map.Find("name200"), -1);
    map.Free();
}

TEST(NameMap, SamePointerReplacesAndAnotherCopyAddsASecondEntry) {
    NameMap map;
    map.capacity = 8;
    map.Init();
    const char* first = "health";
    // Same text at a different address, so Insert treats it as a new key.
    std::string copy = "health";
    map.Insert(first, 1);
    map.Insert(first, 2);
    EXPECT_EQ(map.FindValue("health"), 2);
    map.Insert(copy.c_str(), 3);
    EXPECT_EQ(map.FindValue("health"), 2);  // the first on the probe path
    // The count rises with the replacing insert too: three inserts give 3, though the map holds
    // two entries.
    EXPECT_EQ(map.count, 3);
    map.Free();
}

TEST(NameMap, NamesWithTheSameHashStayDistinct) {
    const std::string a = kCollidingA, b = kCollidingB;
    // These two checks prove the pair still fits its purpose: the full hashes differ, but HashOf
    // drops bit 31 and makes them equal.
    ASSERT_NE(MurmurHashString(a.c_str()), MurmurHashString(b.c_str()));
    ASSERT_EQ(NameMap::HashOf(a.c_str()), NameMap::HashOf(b.c_str()));
    NameMap map;
    map.capacity = 16;
    map.Init();
    map.Insert(a.c_str(), 10);
    // An equal hash must not be enough for a match; the text has to decide.
    EXPECT_EQ(map.Find(b.c_str()), -1);
    map.Insert(b.c_str(), 20);
    EXPECT_EQ(map.FindValue(a.c_str()), 10);
    EXPECT_EQ(map.FindValue(b.c_str()), 20);
    map.Free();
}

// Locals part: count; per entry {local count, code-name offset}; per local
// {index, name offset}. Offsets are into the image.
struct LocalsImage {
    std::vector<uint8_t> bytes;
    // Appends the text with its terminator and returns the offset where it starts, which is the
    // form the table words need.
    uint32_t Text(const char* s) {
        const uint32_t at = (uint32_t)bytes.size();
        bytes.resize(at + strlen(s) + 1);
        memcpy(bytes.data() + at, s, strlen(s) + 1);
        return at;
    }
    void Word(uint32_t w) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&w);
        bytes.insert(bytes.end(), p, p + 4);
    }
};

TEST_F(VariableNames, LocalsTableNamesLocalsOfItsCodeAndRefusesBadOffsets) {
    LocalsImage image;
    image.Text("pad");
    const uint32_t code = image.Text("kvl_Script_go");
    const uint32_t i = image.Text("i");
    const uint32_t j = image.Text("j");
    const uint32_t partStart = (uint32_t)image.bytes.size();
    // One entry with two locals of the code name, then the pairs {0, i} and {1, j}.
    for (uint32_t w : {1u, 2u, code, 0u, i, 1u, j}) image.Word(w);
    g_LoadedImage.data = image.bytes.data();
    g_LoadedImage.size = image.bytes.size();

    ASSERT_TRUE(Code_Variable_LoadLocals(image.bytes.data() + partStart, (uint32_t)(image.bytes.size() - partStart)));
    EXPECT_STREQ(Code_Variable_GetName("kvl_Script_go", VARIABLE_SCOPE_LOCAL, 100001), "j");
    EXPECT_STREQ(Code_Variable_GetName("kvl_Script_go", VARIABLE_SCOPE_LOCAL, 100002), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_GetName("other", VARIABLE_SCOPE_LOCAL, 100000), "<unknown variable>");

    // A name offset past the image, and a part cut short, leave the table alone.
    std::vector<uint8_t> saved = image.bytes;
    image.Word(1);
    image.Word(1);
    image.Word(code);
    image.Word(0);
    image.Word(0xFFFFFF);
    const uint32_t badStart = (uint32_t)saved.size();
    // Appending may have moved the vector's storage, so the image pointer and size must be set
    // again before loading.
    g_LoadedImage.data = image.bytes.data();
    g_LoadedImage.size = image.bytes.size();
    // Twenty bytes hold all five words, so the refusal comes from the name offset 0xFFFFFF. The 12
    // bytes in the next call end before the local's pair, so there the length is the cause.
    EXPECT_FALSE(Code_Variable_LoadLocals(image.bytes.data() + badStart, 20));
    EXPECT_FALSE(Code_Variable_LoadLocals(image.bytes.data() + badStart, 12));
    EXPECT_STREQ(Code_Variable_GetName("kvl_Script_go", VARIABLE_SCOPE_LOCAL, 100000), "i");
    EXPECT_EQ(g_LocalsCount, 1);
    // The global must not keep pointing into a vector that dies with this test.
    g_LoadedImage.data = nullptr;
    g_LoadedImage.size = 0;
}

}  // namespace
