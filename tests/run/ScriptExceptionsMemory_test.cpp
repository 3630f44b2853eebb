// Thrown and caught strings, and throws out of for-in bodies, leave nothing
// behind: 10,000 cycles under the address sanitizer with no report and no
// growth in allocated memory.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of bytes allocated and not freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "base/MemoryManager.h"
#include "code/BytecodeFixture.h"
#include "code/VM_Exception.h"
#include "code/scriptobject/BuiltinTables.h"
#include "code/scriptobject/JS_Builtins.h"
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

// for (i = 0; i < count; ++i) try { body } catch (e) { }, then the tail.
std::string Cycles(int count, const std::string& body, const std::string& tail) {
    return "push.d 0\nconv.d.v\npop.v.v local i\nloop:\npush.v local i\npush.d " + std::to_string(count) +
           "\nconv.d.v\nset.v.v lt\nbf end\npush.i -1\npush.i @caught\ncall.i @@try_hook@@ 2\npopz.v\n" + body +
           "call.i @@try_unhook@@ 0\npopz.v\ncaught:\npop.v.v local e\ncall.i @@try_unhook@@ 0\npopz.v\n"
           "call.i @@finish_catch@@ 0\npopz.v\npush.v local i\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v local i\n"
           "b loop\nend:\n" + tail;
}

const char kReturnCount[] = "push.v local i\nret.v\n";

// throw "x" + "y"
const char kThrowJoinedText[] = R"(push.s "x"
conv.s.v
push.s "y"
conv.s.v
add.v.v
call.i @@throw@@ 1
popz.v
)";

TEST_F(ScriptExceptionMemory, TenThousandThrowsAndCatchesOfStringsHoldNoMemory) {
    ASSERT_TRUE(Build({{Cycles(10000, kThrowJoinedText, kReturnCount)}}, {{"i", -7, 0}, {"e", -7, 1}}));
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

// o = {x: 1}, then cycles of for (k in o) throw k, the loop's iterator kept
// in the local it.
std::string ForInThrows(int count, const std::string& tail) {
    const std::string object = "push.d 1\nconv.d.v\npush.s \"x\"\nconv.s.v\ncall.i @@NewObject@@ 2\npop.v.v local o\n";
    const std::string body = "push.v local o\ncall.i @@ForInIterator@@ 1\npop.v.v local it\npush.v local it\n"
                             "call.i @@ForInIteratorGetNext@@ 1\ncall.i @@throw@@ 1\npopz.v\n";
    return object + Cycles(count, body, tail);
}

TEST_F(ScriptExceptionMemory, ThrowsOutOfForInBodiesFreeTheirIterators) {
    const std::string cycles = ForInThrows(10000, kReturnCount);
    // The catch has freed the iterator: its value, still held, is refused.
    const std::string reuse = ForInThrows(1, "push.v local it\ncall.i @@ForInIteratorGetNext@@ 1\nret.v\n");
    ASSERT_TRUE(Build({{cycles}, {reuse}}, {{"i", -7, 0}, {"e", -7, 1}, {"o", -7, 2}, {"it", -7, 3}}));
    g_GameHeader.optionFlags = GAME_OPTION_VARIABLE_LIST_MODE;
    EXPECT_EQ(Run(0).val, 10000.0);  // the first round sizes the pools
    const size_t heap = HeapInUse();
    EXPECT_EQ(Run(0).val, 10000.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    EXPECT_LE(HeapInUse(), heap + 1024);
    Run(1);
    EXPECT_TRUE(m_trap.Says("For-in loop stack inbalance")) << m_trap.Text();
}

// The same cycles in a game run by the sanitized program: it ends cleanly,
// with no sanitizer or leak report.
TEST(ScriptExceptionMemoryGame, TenThousandThrowsAndCatchesEndWithoutAReport) {
    const std::string cycles = Cycles(10000, kThrowJoinedText, "");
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
