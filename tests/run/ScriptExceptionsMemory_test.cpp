// Thrown and caught strings leave nothing behind: 10,000 cycles under the
// address sanitizer with no report and no growth in allocated memory.
#include <gtest/gtest.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of bytes allocated and not freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "base/MemoryManager.h"
#include "code/BytecodeFixture.h"
#include "code/VM_Exception.h"
#include "scriptobject/BuiltinTables.h"
#include "scriptobject/JS_Builtins.h"
#include "support/BuiltinCall.h"
#include "support/WrittenGame.h"

namespace {

size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

class ScriptExceptionMemory : public BytecodeTest {
protected:
    void SetUp() override {
        BytecodeTest::SetUp();
        RegisterTables({JSBuiltinRows, JSCallBuiltinRows, JSArrayObjectBuiltinRows, JSErrorBuiltinRows, JSForInBuiltinRows});
    }
    void TearDown() override {
        VM_ResetExceptionState();
        BytecodeTest::TearDown();
    }
};

// for (i = 0; i < 10000; ++i) try { throw "x" + "y" } catch (e) { }
const char kCycles[] = R"(push.d 0
conv.d.v
pop.v.v local i
loop:
push.v local i
push.d 10000
conv.d.v
set.v.v lt
bf end
push.i -1
push.i @caught
call.i @@try_hook@@ 2
popz.v
push.s "x"
conv.s.v
push.s "y"
conv.s.v
add.v.v
call.i @@throw@@ 1
popz.v
call.i @@try_unhook@@ 0
popz.v
caught:
pop.v.v local e
call.i @@try_unhook@@ 0
popz.v
call.i @@finish_catch@@ 0
popz.v
push.v local i
push.d 1
conv.d.v
add.v.v
pop.v.v local i
b loop
end:
push.v local i
ret.v
)";

TEST_F(ScriptExceptionMemory, TenThousandThrowsAndCatchesOfStringsHoldNoMemory) {
    ASSERT_TRUE(Build({{kCycles}}, {{"i", -7, 0}, {"e", -7, 1}}));
    g_GameHeader.optionFlags = GAME_OPTION_VARIABLE_LIST_MODE;
    EXPECT_EQ(Run(0).val, 10000.0);  // the first round sizes the pools
    const size_t heap = HeapInUse();
    const int32_t pooled = MemTotalUsed();
    EXPECT_EQ(Run(0).val, 10000.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    EXPECT_EQ(MemTotalUsed(), pooled);
    EXPECT_LE(HeapInUse(), heap + 1024);
    // The last thrown string is the state's, with its own reference.
    ASSERT_EQ(g_JSException.thrown.Kind(), (uint32_t)VALUE_STRING);
    EXPECT_STREQ(g_JSException.thrown.str->text, "xy");
    EXPECT_EQ(g_JSException.thrown.str->refcount, 1);
    EXPECT_FALSE(g_JSException.pending);
}

// The same cycles in a game run by the sanitized program: it ends cleanly,
// with no sanitizer or leak report.
TEST(ScriptExceptionMemoryGame, TenThousandThrowsAndCatchesEndWithoutAReport) {
    std::string cycles = kCycles;
    cycles.resize(cycles.rfind("push.v local i\nret.v"));
    WrittenGame game;
    game.header.optionFlags = 0x8000;  // variable-list mode
    game.header.lastInstanceId = 100001;
    game.localVariables = {"e", "i"};
    WrittenObject object;
    object.record.name = "oThrower";
    object.events = {{0, 0, cycles + PrintLine("cycles", {"push.v local i"}) + "call.i game_end 0\npopz.v\n"}};
    game.objects = {object};
    RoomRecord room;
    room.name = "rmThrow";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    const GameFolder::Result run = GameFolder().Run(game.Write());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
    EXPECT_EQ(PrintedNumbers(run.output, "cycles"), std::vector<double>{10000}) << run.output;
}

}  // namespace
