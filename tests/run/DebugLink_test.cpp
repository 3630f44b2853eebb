// Breakpoints and steps through the debugger link: a loopback client sets a
// breakpoint in written bytecode, is handed the stop, reads the state, steps
// over and out and resumes; a client that goes away lets the game run on.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "base/RunFlags.h"
#include "code/BytecodeFixture.h"
#include "code/Script_Class.h"
#include "code/VM_Debug.h"
#include "debug/DebugLink.h"
#include "debug/DebugReply.h"
#include "debug/Debug_VMState.h"
#include "debug/Debugger.h"

namespace {

Bytes Packet(uint32_t command, const Bytes& data = Bytes()) {
    Bytes packet;
    packet.U32(DEBUG_PACKET_MAGIC).U32(DEBUG_PACKET_HEADER_WORD);
    packet.U32((uint32_t)(DEBUG_PACKET_HEADER_BYTES + data.bytes.size())).U32(command);
    return packet.Raw(data.bytes.data(), data.bytes.size());
}

// Hands over its requests a group per service: the first at the first
// service, the next when the game is next held, and so on; replies are kept.
class LoopbackLink : public DebugLink {
public:
    std::deque<std::vector<Bytes>> groups;
    std::vector<std::vector<uint8_t>> replies;
    bool connected = true;

    bool Receive(std::vector<uint8_t>& packet) override {
        if (groups.empty()) {
            connected = false;  // nothing more to say: the client goes
            return false;
        }
        if (m_next == groups.front().size()) {
            groups.pop_front();
            m_next = 0;
            return false;
        }
        packet = groups.front()[m_next++].bytes;
        return true;
    }
    void Send(const uint8_t* data, size_t size) override { replies.emplace_back(data, data + size); }
    bool Connected() const override { return connected; }

private:
    size_t m_next = 0;
};

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    memcpy(&v, bytes.data() + at, 4);
    return v;
}
uint64_t U64(const std::vector<uint8_t>& bytes, size_t at) {
    uint64_t v;
    memcpy(&v, bytes.data() + at, 8);
    return v;
}

// Where a held game is: the state reply's code reference and position
// (after the header, the paused word, the memory figure and a u64 0).
struct Stop {
    uint64_t code;
    uint32_t position;
};
Stop StopOf(const std::vector<uint8_t>& reply) {
    EXPECT_EQ(U32(reply, 8), (uint32_t)DEBUG_CMD_STATE);
    EXPECT_EQ(U32(reply, 12), 1u) << "held";
    return {U64(reply, 28), U32(reply, 36)};
}

Bytes StateRequest() { return Packet(DEBUG_CMD_STATE, Bytes().U32(0)); }

Bytes Breakpoint(uint64_t address, bool set) {
    return Packet(DEBUG_CMD_BREAKPOINTS, Bytes().U32(1).U64(address).U32(set ? 1 : 0));
}

class DebugLinkTest : public BytecodeTest {
protected:
    void SetUp() override {
        BytecodeTest::SetUp();
        g_IsVersion2 = false;
        // The event sets local 0 and 1 around a call of scr_0; the script
        // sets its own two. Bytes: the event's call at 20, back at 28; the
        // script's stores at 12 and 32.
        ASSERT_TRUE(Build({{"push.d 5\npop.v.d local 100000\ncall.i scr_0 0\npopz.v\n"
                            "push.d 6\npop.v.d local 100001\npushloc 100001"},
                           {"push.d 7\npop.v.d local 100000\npush.d 8\npop.v.d local 100001"}},
                          {}, {1}));
        m_script = Debug_CodeReference(Script_Data(0)->code);
    }
    void TearDown() override {
        DebuggerDetach();
        BytecodeTest::TearDown();
    }
    // The first service (at a frame's end) takes the first group.
    void Attach() {
        ASSERT_TRUE(DebuggerAttach(&m_link));
        DebuggerUpdate();
    }

    LoopbackLink m_link;
    uint64_t m_script = 0;
};

TEST_F(DebugLinkTest, ABreakpointStopsTheScriptThenStepOverAndOutStopWhereTheyShould) {
    m_link.groups = {
        {Breakpoint(m_script + 12, true)},
        {StateRequest(), Packet(DEBUG_CMD_STEP, Bytes().U32(VM_STEP_OVER))},
        {StateRequest(), Packet(DEBUG_CMD_STEP, Bytes().U32(VM_STEP_OUT))},
        {StateRequest(), Packet(DEBUG_CMD_RESUME)},
        {},
    };
    Attach();
    CCode event(0, 0);
    const uint64_t eventCode = Debug_CodeReference(&event);
    RValue result = Run(0);
    EXPECT_EQ(result.val, 6) << "the game ran on to its end";
    ASSERT_EQ(m_link.replies.size(), 3u);
    const Stop stops[] = {StopOf(m_link.replies[0]), StopOf(m_link.replies[1]), StopOf(m_link.replies[2])};
    EXPECT_EQ(stops[0].code, m_script);
    EXPECT_EQ(stops[0].position, 12u) << "at the breakpoint";
    EXPECT_EQ(stops[1].code, m_script);
    EXPECT_EQ(stops[1].position, 20u) << "over: the next instruction of the script";
    EXPECT_EQ(stops[2].code, eventCode);
    EXPECT_EQ(stops[2].position, 28u) << "out: the caller after the return";
    EXPECT_TRUE(DebuggerIsConnected());
    EXPECT_TRUE(VMBreakpoint_Any()) << "the breakpoint stays until removed";
}

TEST_F(DebugLinkTest, AClientThatGoesAwayLetsTheHeldGameRunOn) {
    m_link.groups = {{Breakpoint(m_script + 12, true)}};
    Attach();
    RValue result = Run(0);
    EXPECT_EQ(result.val, 6);
    EXPECT_FALSE(DebuggerIsConnected());
    EXPECT_FALSE(VMBreakpoint_Any()) << "its breakpoints went with it";
}

TEST_F(DebugLinkTest, OneClientAtATime) {
    m_link.groups = {{}, {}};
    Attach();
    LoopbackLink second;
    EXPECT_FALSE(DebuggerAttach(&second));
    DebuggerDetach();
    EXPECT_TRUE(DebuggerAttach(&second));
}

TEST_F(DebugLinkTest, BreakpointsAreKeptOncePerAddressAndOnlyAtInstructions) {
    const uint64_t store = m_script + 12;
    uint32_t* word = reinterpret_cast<uint32_t*>((uintptr_t)store);
    const uint32_t instruction = *word;
    auto request = [](uint64_t address, bool set) { return Breakpoint(address, set).bytes; };
    Debug_SetBreakpoints(request(store, true));
    Debug_SetBreakpoints(request(store, true));
    EXPECT_GE(VMBreakpoint_Find(word), 0);
    int32_t slots = 0;
    for (int32_t i = 0; i < VM_BREAKPOINT_SLOTS; ++i) slots += VMBreakpoint_Slot(i).address != nullptr;
    EXPECT_EQ(slots, 1);
    EXPECT_EQ(VMBreakpoint_Slot(VMBreakpoint_Find(word)).savedWord, instruction);

    // An operand word, a word past the code and an address of nothing: refused.
    for (uint64_t refused : {m_script + 4, m_script + 4096, (uint64_t)0x10})
        Debug_SetBreakpoints(request(refused, true));
    slots = 0;
    for (int32_t i = 0; i < VM_BREAKPOINT_SLOTS; ++i) slots += VMBreakpoint_Slot(i).address != nullptr;
    EXPECT_EQ(slots, 1);

    VMBreakpoint_InsertAll();
    EXPECT_EQ(*word, VM_BREAK_WORD);
    VMBreakpoint_RemoveAll();
    EXPECT_EQ(*word, instruction);
    Debug_SetBreakpoints(request(m_script + 20, false));  // none there: nothing changes
    EXPECT_TRUE(VMBreakpoint_Any());
    Debug_SetBreakpoints(request(store, false));
    EXPECT_FALSE(VMBreakpoint_Any());
}

}  // namespace
