/*
 * Checks how code units are built, listed, registered and run in both modes. In native mode a
 * CCode binds a row of the link record's table, and Code_Execute calls that row's routine with
 * self and other; in bytecode mode the unit finds its entry in the game image through the code
 * offsets. CodeUnits points the loader's globals at a small table, and BytecodeUnits adds a
 * hand-built image and switches the mode. Routines report through g_calls, so an empty list means
 * nothing ran.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/RValue.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/VMBuffer.h"
#include "code/VM_Exec.h"
#include "code/LinkRecord.h"
#include "run/LoadGame.h"

namespace {

// routine is 0 for RoutineA and 1 for RoutineB, which tells the test which table row was called.
struct EventCall {
    CInstance* self;
    CInstance* other;
    int routine;
};
std::vector<EventCall> g_calls;

void RoutineA(CInstance* self, CInstance* other) { g_calls.push_back({self, other, 0}); }
void RoutineB(CInstance* self, CInstance* other) { g_calls.push_back({self, other, 1}); }

// A unit's index is its row here. The last row has a name but no routine, for the case where there
// is nothing to call.
NativeEntry g_table[] = {
    {"kvl_Script_retry", RoutineA},
    {"kvl_Object_oPlayer_Step_0", RoutineB},
    {"kvl_Object_oEdible_Destroy_0", nullptr},
};

// The routines only record these pointers, so two distinct addresses are enough.
CInstance* const kSelf = reinterpret_cast<CInstance*>(0x1000);
CInstance* const kOther = reinterpret_cast<CInstance*>(0x2000);

// Every test starts in native mode with a three-routine compiled game and
// leaves the loader's globals and the registry as it found them.
class CodeUnits : public ::testing::Test {
protected:
    void SetUp() override {
        m_record = GameLinkRecord{};
        m_record.codeCount = 3;
        m_record.codeTable = g_table;
        g_LoadedImage.linkRecord = &m_record;
        g_LoadedImage.codeCount = 3;
        g_NativeMode = true;
        g_CodeExecutionEnabled = true;
        g_calls.clear();
    }
    void TearDown() override {
        Code_Free();
        // The record is a member of the fixture, so the global must let go of it before the
        // fixture is destroyed.
        g_LoadedImage.linkRecord = nullptr;
        g_NativeMode = true;
        g_CodeExecutionEnabled = true;
        // These may point into arrays owned by a fixture or a test body, which do not outlive the
        // test.
        g_LoadedImage.data = nullptr;
        g_LoadedImage.size = 0;
        g_LoadedImage.bytecodeVersion = 0;
        g_LoadedImage.codeChunkPresent = false;
        g_LoadedImage.codeOffsets = nullptr;
        g_LoadedImage.codeCount = 0;
        g_LoadedImage.debugInfoCount = 0;
        g_LoadedImage.debugSourceTexts = nullptr;
        g_LoadedImage.debugLineTables = nullptr;
    }
    GameLinkRecord m_record;
};

// The unit points at the table row itself, not at a copy. Its bytecode fields stay null, but
// source is an empty string, so it can be read without a null check.
TEST_F(CodeUnits, NativeUnitBindsItsCodeTableEntry) {
    CCode event(1, 0);
    EXPECT_EQ(event.native, &g_table[1]);
    EXPECT_STREQ(event.name, "kvl_Object_oPlayer_Step_0");
    EXPECT_EQ(event.code, nullptr);
    EXPECT_EQ(event.lineTable, nullptr);
    EXPECT_STREQ(event.source, "");
    EXPECT_EQ(event.traceSource, event.source);
    EXPECT_EQ(event.index, 1);
    EXPECT_EQ(event.kind, 1);
    // The second constructor argument selects the kind: 1 gives kind 2, while 0 and 5 both give
    // kind 1.
    EXPECT_EQ(CCode(0, 1).kind, 2);
    EXPECT_EQ(CCode(0, 5).kind, 1);
}

// The table has three rows, so 3 is the first index past its end. Such a unit can still be
// constructed, and running it does nothing.
TEST_F(CodeUnits, NativeIndexOutsideTheTableBindsNothing) {
    for (int32_t index : {3, 100, -2}) {
        CCode unit(index, 0);
        EXPECT_EQ(unit.native, nullptr) << index;
        EXPECT_EQ(unit.name, nullptr) << index;
        Code_Execute(kSelf, kOther, &unit, nullptr);
    }
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(CodeUnits, ExecuteCallsTheRoutineWithSelfAndOtherAndLeavesResult) {
    CCode unit(1, 0);
    // A native routine has no result parameter, so the 7 must survive both runs.
    RValue result = RValue::Real(7);
    Code_Execute(kSelf, kOther, &unit, &result);
    Code_Execute(kOther, kSelf, &unit, &result);
    Code_Execute(nullptr, nullptr, &unit, nullptr);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0].self, kSelf);
    EXPECT_EQ(g_calls[0].other, kOther);
    EXPECT_EQ(g_calls[0].routine, 1);
    EXPECT_EQ(g_calls[1].self, kOther);
    EXPECT_EQ(g_calls[2].self, nullptr);
    EXPECT_EQ(result.Kind(), (uint32_t)VALUE_REAL);
    EXPECT_EQ(result.val, 7.0);
}

TEST_F(CodeUnits, ExecuteRunsNothingForEmptyOrForeignUnits) {
    CCode empty(2, 0);  // an entry without a routine
    // This unit is bound to RoutineA, so only the changed kind can keep it from running.
    CCode odd(0, 0);
    Code_Execute(kSelf, kOther, &empty, nullptr);
    Code_Execute(kSelf, kOther, nullptr, nullptr);
    for (int32_t kind : {0, 3, -1}) {
        odd.kind = kind;
        Code_Execute(kSelf, kOther, &odd, nullptr);
    }
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(CodeUnits, ClosedExecutionGateRunsNothing) {
    CCode unit(0, 0);
    // Raised by hand as a marker: a closed gate returns before the flag is cleared, whereas a real
    // run resets it.
    g_VMRuntimeError = true;
    g_CodeExecutionEnabled = false;
    Code_Execute(kSelf, kOther, &unit, nullptr);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(g_VMRuntimeError);  // nothing at all happened

    g_CodeExecutionEnabled = true;
    Code_Execute(kSelf, kOther, &unit, nullptr);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_FALSE(g_VMRuntimeError);  // cleared before each run
}

TEST_F(CodeUnits, ListHoldsUnitsWithAnIndexNewestFirst) {
    // Counts are compared with the starting value, as other units may already be listed.
    const int32_t before = g_TotalCodeBlocks;
    CCode* first = new CCode(0, 0);
    CCode* second = new CCode(1, 0);
    // Index -1 makes a unit that is neither linked nor counted, so deleting it must not lower the
    // total.
    CCode* unlisted = new CCode(-1, 0);
    EXPECT_EQ(g_TotalCodeBlocks, before + 2);
    EXPECT_EQ(g_pFirstCode, second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(unlisted->next, nullptr);

    delete unlisted;  // never listed: the count stays
    EXPECT_EQ(g_TotalCodeBlocks, before + 2);
    // The head stays the same here, so second's link has to be mended or it would lead into freed
    // memory.
    delete first;  // from the middle of the list
    EXPECT_EQ(g_TotalCodeBlocks, before + 1);
    EXPECT_EQ(g_pFirstCode, second);
    EXPECT_NE(second->next, first);
    delete second;
    EXPECT_EQ(g_TotalCodeBlocks, before);
}

// Growth by half rounds up: a capacity of 2 becomes 3 on the third add, and 3 becomes 5 (from 4.5)
// on the fourth.
TEST_F(CodeUnits, RegistryAppendsUnitsAndNullsAndGrowsByHalf) {
    g_LoadedImage.codeCount = 2;
    EXPECT_EQ(Code_Add(1, 0), 0);
    EXPECT_EQ(g_CodeRegistry.capacity, 2);  // first sized to the game's units
    // Index -1 still uses up a slot, which holds null, so the ids of later units stay in step.
    EXPECT_EQ(Code_Add(-1, 0), 1);
    EXPECT_EQ(Code_Add(0, 1), 2);
    EXPECT_EQ(g_CodeRegistry.capacity, 3);
    EXPECT_EQ(Code_Add(2, 0), 3);
    EXPECT_EQ(g_CodeRegistry.capacity, 5);

    ASSERT_NE(Code_GetByIndex(0), nullptr);
    EXPECT_EQ(Code_GetByIndex(0)->native, &g_table[1]);
    EXPECT_EQ(Code_GetByIndex(1), nullptr);
    EXPECT_EQ(Code_GetByIndex(2)->kind, 2);
    for (int32_t index : {4, -1, 1000}) EXPECT_EQ(Code_GetByIndex(index), nullptr) << index;

    Code_Free();
    EXPECT_EQ(g_CodeRegistry.count, 0);
    EXPECT_EQ(Code_GetByIndex(0), nullptr);
}

// Half of nothing is nothing, so a capacity of 0 needs a growth step of its own.
TEST_F(CodeUnits, RegistryGrowsEvenWhenTheGameCountsNoUnits) {
    g_LoadedImage.codeCount = 0;
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Code_Add(-1, 0), i);
    EXPECT_GE(g_CodeRegistry.capacity, 4);
}

// With no chunk to read, the add still returns an id, and that slot holds null.
TEST_F(CodeUnits, BytecodeGameWithoutCodeChunkAddsNullUnits) {
    g_NativeMode = false;
    g_LoadedImage.codeChunkPresent = false;
    EXPECT_EQ(Code_Add(0, 0), 0);
    EXPECT_EQ(Code_GetByIndex(0), nullptr);
}

// ---- Bytecode units ----

// A small game image: a name string and CODE entries in both layouts.
class BytecodeUnits : public CodeUnits {
protected:
    void SetUp() override {
        CodeUnits::SetUp();
        // Must follow the base SetUp, which turns native mode on.
        g_NativeMode = false;
        g_LoadedImage.codeChunkPresent = true;
        // 256 words make an image of 1024 bytes, the bound the broken offsets are tested against.
        m_image.assign(256, 0);
        Put(16, 13);  // string record: length, then the text at 20
        // 14 bytes are the 13 characters and the closing zero. Entries refer to the name by the
        // offset of this text, 20, not by that of its length word.
        memcpy(reinterpret_cast<uint8_t*>(m_image.data()) + 20, "kvl_Script_ok", 14);
        g_LoadedImage.data = reinterpret_cast<uint8_t*>(m_image.data());
        g_LoadedImage.size = m_image.size() * sizeof(uint32_t);
        g_LoadedImage.codeOffsets = reinterpret_cast<const uint8_t*>(m_offsets);
        g_LoadedImage.codeCount = 4;
    }
    // The offset must be a multiple of 4, because the division drops any remainder: 70 would write
    // the word at byte 68.
    void Put(size_t byteOffset, uint32_t value) { m_image[byteOffset / 4] = value; }
    std::vector<uint32_t> m_image;
    uint32_t m_offsets[4] = {};
};

// The entry is two words, name and length, so one at 64 has its code at 72. The length counts
// bytes: 8 means two words. This layout stores no start offset or counts, and they read as 0.
TEST_F(BytecodeUnits, OldLayoutTakesWordsRightAfterTheEntry) {
    g_LoadedImage.bytecodeVersion = 14;
    m_offsets[0] = 64;
    Put(64, 20);  // name
    Put(68, 8);   // length
    Put(72, 0x84000001);
    Put(76, 0x84000002);
    CCode unit(0, 0);
    ASSERT_NE(unit.code, nullptr);
    EXPECT_EQ(unit.native, nullptr);
    EXPECT_STREQ(unit.name, "kvl_Script_ok");
    EXPECT_EQ(unit.code->words, &m_image[72 / 4]);
    EXPECT_EQ(unit.code->size, 8);
    EXPECT_EQ(unit.startOffset, 0);
    EXPECT_EQ(unit.localCount, 0);
    EXPECT_EQ(unit.argCount, 0);
}

TEST_F(BytecodeUnits, SharedLayoutFollowsTheRelativeBlockOffset) {
    g_LoadedImage.bytecodeVersion = 15;
    m_offsets[1] = 96;
    Put(96, 20);
    Put(100, 16);                         // length
    // One word packs both counts, locals in the low 16 bits and arguments in the high 16, giving
    // 0x20003.
    Put(104, 3u | (2u << 16));            // 3 locals, 2 arguments
    // The stored distance is 52; adding it to the word's own position, 108, gives the block at
    // 160.
    Put(108, (uint32_t)(160 - 108));      // block relative to this word
    Put(112, 8);                          // start offset within the block
    CCode unit(1, 0);
    ASSERT_NE(unit.code, nullptr);
    EXPECT_EQ(unit.code->words, &m_image[160 / 4]);
    EXPECT_EQ(unit.code->size, 16);
    EXPECT_EQ(unit.startOffset, 8);
    EXPECT_EQ(unit.localCount, 3);
    EXPECT_EQ(unit.argCount, 2);
    EXPECT_EQ(unit.code->localCount, 3);
    EXPECT_EQ(unit.code->argCount, 2);
}

// Unit 2 has a readable name and length and only its block is out of range, yet its name is null
// too: a broken entry is dropped as a whole. Indexes 4 and 99 lie beyond the four offsets.
TEST_F(BytecodeUnits, MissingOrBrokenEntriesGiveNoCode) {
    g_LoadedImage.bytecodeVersion = 15;
    m_offsets[0] = 0;  // no entry
    m_offsets[1] = 4000;  // outside the image
    m_offsets[2] = 96;
    Put(96, 20);
    Put(100, 16);
    Put(108, 0x7ffffff0);  // block far outside the image
    for (int32_t index : {0, 1, 2, 4, 99}) {
        CCode unit(index, 0);
        EXPECT_EQ(unit.code, nullptr) << index;
        EXPECT_EQ(unit.name, nullptr) << index;
        EXPECT_STREQ(unit.source, "") << index;
        RValue result = RValue::Real(3);
        Code_Execute(kSelf, kOther, &unit, &result);
        EXPECT_EQ(result.val, 3.0);
    }
}

// A length of 0 still gives the unit a code object, unlike a broken entry, so it is execution that
// has to skip it.
TEST_F(BytecodeUnits, EmptyBlockRunsNothing) {
    g_LoadedImage.bytecodeVersion = 14;
    m_offsets[0] = 64;
    Put(64, 20);
    Put(68, 0);
    CCode unit(0, 0);
    ASSERT_NE(unit.code, nullptr);
    RValue result = RValue::Real(3);
    Code_Execute(kSelf, kOther, &unit, &result);
    EXPECT_EQ(result.val, 3.0);
    EXPECT_EQ(unit.code->instructions, nullptr);  // never prepared
}

TEST_F(BytecodeUnits, SideFileGivesSourceAndLineTable) {
    g_LoadedImage.bytecodeVersion = 14;
    m_offsets[2] = 64;
    Put(64, 20);
    Put(68, 4);
    // The first word counts the words after it: 4 words make a size of 16 bytes, and the table
    // proper starts at the second word.
    static const uint32_t lines[] = {4, 0, 10, 8, 20};
    const char* texts[] = {nullptr, nullptr, "x = 1;\n"};
    const uint32_t* tables[] = {nullptr, nullptr, lines};
    // Both arrays are indexed by unit, so unit 2 reads the third slot of each.
    g_LoadedImage.debugInfoCount = 3;
    g_LoadedImage.debugSourceTexts = texts;
    g_LoadedImage.debugLineTables = tables;
    CCode unit(2, 0);
    EXPECT_STREQ(unit.source, "x = 1;\n");
    EXPECT_EQ(unit.traceSource, unit.source);
    ASSERT_NE(unit.lineTable, nullptr);
    EXPECT_EQ(unit.lineTable->size, 16);
    EXPECT_EQ(unit.lineTable->words, &lines[1]);
    // Index 3 is within the image's four units, so the side file's own count of 3 has to be
    // checked separately before its arrays are read.
    CCode without(3, 0);  // beyond the side file's units
    EXPECT_STREQ(without.source, "");
    EXPECT_EQ(without.lineTable, nullptr);
}

}  // namespace
