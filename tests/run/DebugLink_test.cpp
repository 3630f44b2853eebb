// Breakpoints and steps through the debugger link: a loopback client sets a
// breakpoint in written bytecode, is handed the stop, reads the state, steps
// over and out and resumes; a client that goes away lets the game run on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <deque>
#include <thread>

#include "base/IBuffer.h"
#include "base/RunFlags.h"
#include "code/BytecodeFixture.h"
#include "code/Script_Class.h"
#include "code/VMBuffer.h"
#include "code/VM_Debug.h"
#include "debug/DebugLink.h"
#include "debug/DebugReply.h"
#include "debug/Debug_VMState.h"
#include "debug/Debug_Expression.h"
#include "debug/Debugger.h"
#include "imagewriter/Assembler.h"
#include "support/Patience.h"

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
    std::atomic<size_t> sent{0};  // read while another thread may send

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
    void Send(const uint8_t* data, size_t size) override {
        replies.emplace_back(data, data + size);
        ++sent;
    }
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

// An expression package: the assembled text, function fix-ups {name, offset
// of the call word}, strings and string-push fix-ups (offsets of operands).
Bytes Package(const std::string& text, const std::vector<std::pair<std::string, uint32_t>>& functions = {},
              const std::vector<std::string>& texts = {}, const std::vector<uint32_t>& pushes = {}) {
    ImageWriter strings;  // numbers the package's strings from 0
    const AssembledCode code = Assemble(text, &strings);
    EXPECT_TRUE(code.ok()) << code.error;
    Bytes b;
    b.Text(text).U32((uint32_t)code.words.size() * 4).Raw(code.words.data(), code.words.size() * 4);
    b.U32(0);  // no variables
    b.U32((uint32_t)functions.size());
    for (const auto& [name, offset] : functions) b.Text(name).U32(1).U32(offset);
    b.U32((uint32_t)texts.size());
    for (const std::string& constant : texts) b.Text(constant);
    b.U32((uint32_t)pushes.size());
    for (uint32_t offset : pushes) b.U32(offset);
    return b;
}

void F_Seven(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::Real(7); }

class DebugLinkTest : public BytecodeTest {
protected:
    void SetUp() override {
        BytecodeTest::SetUp();
        Function_Add("seven", F_Seven, 0, 0);
        g_IsVersion2 = false;
        // The event sets local 0 and 1 around a call of scr_0; the script
        // sets its own two. Bytes: the event's call at 20, back at 28; the
        // script's stores at 12 and 32.
        ASSERT_TRUE(Build({{"push.d 5\npop.v.d local 100000\ncall.i scr_0 0\npopz.v\n"
                            "push.d 6\npop.v.d local 100001\npushloc 100001"},
                           {"push.d 7\npop.v.d local 100000\npush.d 8\npop.v.d local 100001"}},
                          {}, {1}));
        m_script = Debug_CodeReference(Script_Data(0)->code);
        // A hold lasts while the game runs: the run state is on, as in a run.
        m_runState = g_RunState;
        g_RunState = true;
    }
    void TearDown() override {
        DebuggerDetach();
        g_RunState = m_runState;
        BytecodeTest::TearDown();
    }
    // The first service (at a frame's end) takes the first group.
    void Attach() {
        ASSERT_TRUE(DebuggerAttach(&m_link));
        DebuggerUpdate();
    }

    LoopbackLink m_link;
    uint64_t m_script = 0;
    bool m_runState = false;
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

TEST_F(DebugLinkTest, WatchesAreEvaluatedWhereTheGameIsHeld) {
    const Bytes packages[] = {
        Package("push.d 2\nconv.d.v\npush.d 3\nconv.d.v\nadd.v.v"),
        Package("call.i seven 0", {{"seven", 0}}),
        Package("push.s \"hello\"\nconv.s.v", {}, {"hello"}, {4}),
        Package("call.i nonesuch 0", {{"nonesuch", 0}}),  // runs, and fails
        Package("call.i seven 0", {{"seven", 8}}),  // a fix-up past the code: not run
    };
    Bytes request;
    request.U32(5);
    for (uint32_t id = 0; id < 5; ++id) request.U32(10 + id).Raw(packages[id].bytes.data(), packages[id].bytes.size());
    m_link.groups = {{Breakpoint(m_script + 12, true)}, {Packet(DEBUG_CMD_WATCHES, request), Packet(DEBUG_CMD_RESUME)}, {}};
    Attach();
    Run(0);
    ASSERT_EQ(m_link.replies.size(), 1u);
    Bytes expected;
    expected.U32(DEBUG_PACKET_MAGIC).U32(0).U32(DEBUG_CMD_WATCHES).U32(5);
    expected.U32(10).U32(0).F64(5);
    expected.U32(11).U32(0).F64(7);
    expected.U32(12).U32(1).Text("hello");
    expected.U32(13).U32(1).Text(DEBUG_UNABLE_TO_EVALUATE);
    expected.U32(14).U32(1).Text(DEBUG_UNABLE_TO_EVALUATE);
    const uint32_t size = (uint32_t)expected.bytes.size();
    memcpy(expected.bytes.data() + 4, &size, 4);
    EXPECT_EQ(m_link.replies[0], expected.bytes);
}

TEST_F(DebugLinkTest, AConditionalBreakpointStopsWhenItsConditionIsAboveOneHalf) {
    g_IsVersion2 = true;
    for (const char* condition : {"0.5", "0.5000001"}) {
        const Bytes package = Package(std::string("push.d ") + condition + "\nconv.d.v");
        m_link.replies.clear();
        m_link.connected = true;
        m_link.groups = {{Packet(DEBUG_CMD_BREAKPOINTS, Bytes()
                                                            .U32(1)
                                                            .U64(m_script + 12)
                                                            .U32(1)
                                                            .U32((uint32_t)package.bytes.size())
                                                            .Raw(package.bytes.data(), package.bytes.size()))},
                         {StateRequest(), Packet(DEBUG_CMD_RESUME)},
                         {}};
        Attach();
        EXPECT_EQ(Run(0).val, 6);
        EXPECT_EQ(m_link.replies.size(), strlen(condition) > 3 ? 1u : 0u) << condition;
        DebuggerDetach();
    }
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

TEST_F(DebugLinkTest, DecodingCodeWhileBreakpointsAreLiftedLeavesThemLifted) {
    uint32_t* word = reinterpret_cast<uint32_t*>((uintptr_t)(m_script + 12));
    const uint32_t instruction = *word;
    Debug_SetBreakpoints(Breakpoint(m_script + 12, true).bytes);
    ASSERT_FALSE(VMBreakpoint_Planted());
    // A block decoded for the first time meanwhile (a watch's code, a unit
    // the game has not run yet).
    AssembledCode other = Assemble("push.d 1\npopz.v");
    VMBuffer undecoded;
    undecoded.words = other.words.data();
    undecoded.size = (int32_t)other.words.size() * 4;
    undecoded.Prepare();
    undecoded.words = nullptr;
    EXPECT_EQ(*word, instruction) << "the link may be reading the code";
    EXPECT_FALSE(VMBreakpoint_Planted());
}

TEST_F(DebugLinkTest, WhileAModalDialogIsOpenAThreadKeepsAnswering) {
    m_link.groups = {{}, {Packet(DEBUG_CMD_BATCH, Bytes().U32(0))}};
    Attach();
    DebuggerModalDialog(true);
    patience::Eventually([this] { return m_link.sent.load() > 0; });
    DebuggerModalDialog(false);
    ASSERT_EQ(m_link.replies.size(), 1u) << "answered without the main thread";
    EXPECT_EQ(m_link.replies[0].size(), 16u);
}

// Replies of fixed shape, sent with no game held: each request's reply and
// the words it must carry.
TEST_F(DebugLinkTest, RepliesCarryTheirLayouts) {
    std::vector<uint8_t> pageBytes(3000);
    for (size_t i = 0; i < pageBytes.size(); ++i) pageBytes[i] = uint8_t(i * 7);
    const int buffer = BufferManager_Create(3000, 0, 1);
    memcpy(BufferManager_Get(buffer)->data, pageBytes.data(), pageBytes.size());
    const int empty = BufferManager_Create(0, 1, 1);
    struct Case {
        const char* what;
        Bytes request;
        // (reply, offset) -> the words expected there
        std::vector<std::pair<size_t, uint32_t>> words;
        size_t size;  // 0: not checked
    };
    const Case cases[] = {
        {"a batch of none", Packet(DEBUG_CMD_BATCH, Bytes().U32(0)), {{8, DEBUG_CMD_BATCH}, {12, 0}}, 16},
        {"a batch with a command it cannot carry",
         Packet(DEBUG_CMD_BATCH, Bytes().U32(1).U32(DEBUG_CMD_BREAKPOINTS)),
         {{12, 1}, {16, DEBUG_CMD_BREAKPOINTS}},
         20},
        {"the picked instance alone", Packet(DEBUG_CMD_PICKED_INSTANCE), {{4, 16}, {8, 15}, {12, 0xFFFFFFFFu}}, 16},
        {"page 5 of 3000 bytes: the last page",
         Packet(DEBUG_CMD_BUFFERS, Bytes().U32(1).U32((uint32_t)buffer).U32(5)),
         {{12, 1}, {16, (uint32_t)buffer}, {20, 3000}, {24, 0}, {28, 1}, {32, 0}, {36, 2048}, {40, 952}},
         44 + 952},
        {"a page of an empty buffer",
         Packet(DEBUG_CMD_BUFFERS, Bytes().U32(1).U32((uint32_t)empty).U32(0)),
         {{20, 0}, {36, 0}, {40, 0}},
         44},
        {"a buffer that does not exist", Packet(DEBUG_CMD_BUFFERS, Bytes().U32(1).U32(4000).U32(0)),
         {{16, 4000}, {20, 0xFFFFFFFFu}},
         24},
        {"an image of no texture", Packet(DEBUG_CMD_IMAGES, Bytes().U32(1).U32(77).U32(1)), {{12, 1}, {16, 0xFFFFFFFFu}},
         20},
    };
    for (const Case& c : cases) {
        m_link.replies.clear();
        ProcessDebugPacket(&m_link, c.request.bytes);
        ASSERT_EQ(m_link.replies.size(), 1u) << c.what;
        const std::vector<uint8_t>& reply = m_link.replies[0];
        EXPECT_EQ(U32(reply, 0), DEBUG_PACKET_MAGIC) << c.what;
        EXPECT_EQ(U32(reply, 4), reply.size()) << c.what << ": the size word is the bytes sent";
        if (c.size) { EXPECT_EQ(reply.size(), c.size) << c.what; }
        for (const auto& [at, word] : c.words) EXPECT_EQ(U32(reply, at), word) << c.what << " at " << at;
    }
    // The page's bytes follow its offset and length.
    m_link.replies.clear();
    ProcessDebugPacket(&m_link, cases[3].request.bytes);
    ASSERT_EQ(m_link.replies.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(m_link.replies[0].begin() + 44, m_link.replies[0].end()),
              std::vector<uint8_t>(pageBytes.begin() + 2048, pageBytes.end()));
    BufferManager_Delete(buffer);
    BufferManager_Delete(empty);
}

TEST_F(DebugLinkTest, UnknownCommandsGetNoReply) {
    for (uint32_t command : {0u, 5u, 20u, 0xFFFFFFFFu}) ProcessDebugPacket(&m_link, Packet(command).bytes);
    EXPECT_TRUE(m_link.replies.empty());
}

TEST_F(DebugLinkTest, AFrameUpdateWhileHeldCarriesThePausedFlagAndNoAverage) {
    // The first update takes the frames counted before the stop.
    const Bytes first = Packet(DEBUG_CMD_FRAME_UPDATE, Bytes().U32(40).U32(0));
    const Bytes held = Packet(DEBUG_CMD_FRAME_UPDATE, Bytes().U32(41).U32(0));
    m_link.groups = {{Breakpoint(m_script + 12, true)}, {first, held, Packet(DEBUG_CMD_RESUME)}, {}};
    Attach();
    Run(0);
    ASSERT_EQ(m_link.replies.size(), 2u);
    const std::vector<uint8_t>& reply = m_link.replies[1];
    EXPECT_EQ(U32(reply, 12), 1u) << "paused";
    EXPECT_EQ(U32(reply, 16), 41u) << "the sequence word, echoed";
    EXPECT_EQ(U32(reply, 20), 0x80000000u) << "no frame counted while held";
}

TEST_F(DebugLinkTest, TheStructurePacketsSizeWordIsTheBytesSentAndNamesTheScript) {
    ProcessDebugPacket(&m_link, Packet(DEBUG_CMD_GAME_STRUCTURE).bytes);
    ASSERT_EQ(m_link.replies.size(), 1u);
    const std::vector<uint8_t>& reply = m_link.replies[0];
    EXPECT_EQ(U32(reply, 4), reply.size());
    EXPECT_EQ(U32(reply, 8), (uint32_t)DEBUG_CMD_GAME_STRUCTURE);
    EXPECT_EQ(U32(reply, 12), 0x5645525Fu);  // VER_
    EXPECT_EQ(U32(reply, 16), 4u);
    EXPECT_EQ(U32(reply, 24), 0x434F4445u);  // CODE
    // The script's code reference is somewhere in its section.
    bool named = false;
    for (size_t at = 28; at + 8 <= reply.size() && !named; ++at) named = U64(reply, at) == m_script;
    EXPECT_TRUE(named);
}

}  // namespace
