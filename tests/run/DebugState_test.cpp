// The state body the debugger reads while the game is held: taken from
// inside a script that a code unit called, byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "base/Support_Data_Structures.h"
#include "code/BytecodeFixture.h"
#include "code/Code_Function.h"
#include "code/Script_Class.h"
#include "debug/DebugReply.h"
#include "debug/Debug_Instance.h"
#include "debug/Debug_VMState.h"
#include "debug/Debug_Values.h"
#include "world/room/Room_Main.h"

namespace {

// F_TakeState is a plain function with a fixed signature, so it reaches the running test's reply
// through this pointer. SetUp aims it at m_state and TearDown clears it.
DebugReply* g_state = nullptr;
// SetUp does not reset this, so a test sets it before it runs code that calls take_state.
int32_t g_flags = 0;

// Takes the state as the link would while the game is held here.
void F_TakeState(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Debug_WriteVMState(g_state->get(), g_flags);
    result = RValue::Real(0);
}

class DebugState : public BytecodeTest {
protected:
    // take_state is registered here so that it exists before a test builds code that names it.
    void SetUp() override {
        BytecodeTest::SetUp();
        Variable_BuiltIn_Init();
        Function_Add("take_state", F_TakeState, 0, 0);
        g_pCurrentRoom = &m_room;
        g_state = &m_state;
    }
    // The room is a member of the fixture, so the global pointer to it must not outlive the test.
    // It stays set until the base class has torn down.
    void TearDown() override {
        g_state = nullptr;
        Debug_ForgetReferences();
        BytecodeTest::TearDown();
        g_pCurrentRoom = nullptr;
        Variable_Free();
    }
    // What every body ends with after the globals: the console text, the
    // table sizes, the instances (off) and render states and surfaces (off),
    // the error text.
    static Bytes& Tail(Bytes& b, bool instances) {
        b.Text("");
        // The sizes are read from the live tables, so the expected bytes do not depend on which
        // containers exist.
        for (int32_t count : {g_Ds.lists.count, g_Ds.stacks.count, g_Ds.maps.count, g_Ds.queues.count,
                              g_Ds.priorities.count, g_Ds.grids.count})
            b.U32((uint32_t)count);
        if (instances) {
            b.U32(1).U32(100001).U32(0);
        } else {
            b.U32(0);
        }
        return b.U32(0).U32(0).Text("");
    }

    CRoom m_room;
    DebugReply m_state;
};

// The event: local 0 = 5, global g = 3, then scr_0(1, 2). The script:
// local 0 = 7, then the state is taken at byte 20.
const std::vector<UnitText> kNested = {
    {"push.d 5\npop.v.d local 100000\npush.d 3\npop.v.d global g\n"
     "push.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i scr_0 2\npopz.v"},
    {"push.d 7\npop.v.d local 100000\ncall.i take_state 0\npopz.v", 8, 2},
};
// Bytes 0-71 of the event; the call at 72 returns to 80.
constexpr uint32_t kEventResume = 80;
// push.d takes 12 bytes and the store to a local 8, so the call starts at 12 + 8 = 20. The
// innermost code reports the call's own offset, while a caller reports the offset it returns to.
constexpr uint32_t kScriptCall = 20;

TEST_F(DebugState, InsideANestedScriptTheBodyCarriesTheRunItsCallerAndTheGame) {
    ASSERT_TRUE(Build(kNested, {{"g", -5, 0}}, {1}));
    CInstance* self = NewInstance(100001, -1, &m_room);
    g_flags = DEBUG_STATE_INSTANCES | DEBUG_STATE_GLOBALS | DEBUG_STATE_LOCALS | DEBUG_STATE_SELF |
              DEBUG_STATE_CALL_STACK;
    Run(0, self);
    ASSERT_FALSE(m_trap.Raised()) << m_trap.Text();

    // This object is not the one that ran, so the comparison below relies on Debug_CodeReference
    // giving equal values for the same unit.
    CCode event(0, 0);
    const uint64_t script = Debug_CodeReference(Script_Data(0)->code);
    ASSERT_NE(script, 0u);
    const std::vector<uint8_t> body = m_state.Bytes();
    Bytes head;
    head.U64(script).U32(kScriptCall).U32(100001).U32(0);
    // One local: its id, value kind 0 (a real) and the value. Local 100000 in the assembled text
    // appears as 200000 in the body.
    head.U32(1).U32(200000).U32(0).F64(7);
    head.U32(1);
    // The slices and reads below assume that the body reaches past the self record's fixed part,
    // so a shorter one must stop the test.
    ASSERT_GT(body.size(), head.bytes.size() + DEBUG_INSTANCE_FIXED_BYTES);
    EXPECT_EQ(std::vector<uint8_t>(body.begin(), body.begin() + (long)head.bytes.size()), head.bytes);
    const size_t record = head.bytes.size();
    EXPECT_EQ(m_state.U32(record), 100001u) << "the self record";
    EXPECT_EQ(m_state.U32(record + DEBUG_INSTANCE_FIXED_BYTES), 0u) << "no variables of its own";

    Bytes rest;
    // The event pushes 2 before 1, so the last value pushed is the first argument and the body
    // lists 1, then 2.
    rest.U32(2).U32(0).F64(1).U32(0).F64(2);  // the script's arguments
    rest.U32(1).U64(Debug_CodeReference(&event)).U32(kEventResume).U32(100001).U32(0);  // its caller
    // The caller has no arguments, and its own local still holds 5 although the script stored 7
    // under the same id.
    rest.U32(0).U32(1).U32(200000).U32(0).F64(5);
    rest.U32(1).U32(0).U32(0).F64(3);  // global g
    Tail(rest, true);
    // Of the record's fixed part only the leading id is checked. The exact comparison resumes
    // after the 4-byte variable count and runs to the body's end, so surplus bytes fail too.
    const size_t after = record + DEBUG_INSTANCE_FIXED_BYTES + 4;
    EXPECT_EQ(std::vector<uint8_t>(body.begin() + (long)after, body.end()), rest.bytes);
}

TEST_F(DebugState, SwitchedOffPartsAreTheirShortForms) {
    ASSERT_TRUE(Build(kNested, {{"g", -5, 0}}, {1}));
    g_flags = 0;
    Run(0);
    Bytes expected;
    expected.U64(Debug_CodeReference(Script_Data(0)->code)).U32(kScriptCall).U32(0).U32(0);
    // Locals, self and globals shrink to a zero count each, but one marker word replaces both the
    // arguments and the callers, which tells a stack switched off from an empty one.
    expected.U32(0).U32(0).U32(DEBUG_CALL_STACK_OFF).U32(0);
    EXPECT_EQ(m_state.Bytes(), Tail(expected, false).bytes);
}

TEST_F(DebugState, WithoutARunTheBodyIsTheGameAlone) {
    DebugReply paused;
    Debug_WriteVMState(paused.get(), DEBUG_STATE_SELF | DEBUG_STATE_CALL_STACK);
    Bytes expected;
    // The marker takes the place of the code reference, and nothing about position, self or stack
    // follows although the flags ask for them. The zero is the count of globals.
    expected.U64(DEBUG_NO_RUN).U32(0);
    EXPECT_EQ(paused.Bytes(), Tail(expected, false).bytes);

    DebugReply running;
    // This body is shorter: globals, table sizes and one zero word, without a code reference,
    // console text or error text.
    Debug_WriteGameState(running.get(), DEBUG_STATE_GLOBALS);
    Bytes game;
    game.U32(0);
    for (int32_t count : {g_Ds.lists.count, g_Ds.stacks.count, g_Ds.maps.count, g_Ds.queues.count, g_Ds.priorities.count,
                          g_Ds.grids.count})
        game.U32((uint32_t)count);
    EXPECT_EQ(running.Bytes(), game.U32(0).bytes);
}

TEST_F(DebugState, AnOutermostRunHasItsArgumentsAndNoFrames) {
    ASSERT_TRUE(Build({{"call.i take_state 0\npopz.v"}}));
    g_flags = DEBUG_STATE_CALL_STACK;
    CCode code(0, 0);
    RValue arguments[1] = {RValue::Real(9)};
    // Executed directly, so that the outermost code can be handed an argument.
    VM_Execute(&code, nullptr, nullptr, nullptr, nullptr, 1, arguments, nullptr);
    Bytes expected;
    // The call is the unit's first instruction, hence position 0. The other zeros stand for no
    // self, no locals and no self record.
    expected.U64(Debug_CodeReference(&code)).U32(0).U32(0).U32(0).U32(0).U32(0);
    expected.U32(1).U32(0).F64(9).U32(0).U32(0);
    EXPECT_EQ(m_state.Bytes(), Tail(expected, false).bytes);
}

}  // namespace
