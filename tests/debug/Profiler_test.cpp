/*
 * Drives the profiler through frames on a hand-set clock and checks the call tree, the debugger's
 * word stream, the binary reply and the text dump to exact numbers. The fixture installs the clock
 * and hooks before a test and puts the hooks back afterwards. Tests call Init first, then play one
 * scripted frame of nested Begin and End pairs. With a dump file, Stop writes the report; without
 * one, the profiler can feed a debugger once it is enabled.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/IBuffer.h"
#include "base/LayerHooks.h"
#include "base/Profiler.h"
#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "io/LoadSave.h"
#include "io/Profiler_Report.h"
#include "support/TempGameFolders.h"

namespace {

// Ticks count as microseconds: a frame of 500 comes out as 0.5 ms in the reply and 0.50 in the
// dump.
int64_t g_Now = 0;
int64_t FakeClock() { return g_Now; }

class ProfilerTest : public TempGameFolders {
protected:
    void SetUp() override {
        TempGameFolders::SetUp();
        CProfiler::SetClock(FakeClock);
        g_IsVersion2 = false;
        // What start-up installs: the save area and the named report.
        m_hooks = g_BaseHooks;
        g_BaseHooks.savePath = LoadSave_SavePath;
        g_BaseHooks.writeProfilerReport = Profiler_WriteReport;
    }
    void TearDown() override {
        // The profiler is freed while the fake clock and the hooks are still installed, and the
        // temporary folders go last.
        m_profiler.Free();
        CProfiler::SetClock(nullptr);
        g_ProfilerActive = false;
        g_BaseHooks = m_hooks;
        TempGameFolders::TearDown();
    }
    void At(int64_t time) { g_Now = time; }

    // One frame: code unit 5 calling built-in 3, then the step stage whose
    // code calls code unit 5 again.
    void OneFrame() {
        // Totals include nested calls: the frame takes 1500 - 1000 = 500, the first code unit 100
        // with the built-in's 20 inside it, the step 100 with 10 inside it.
        At(1000); m_profiler.BeginFrame();
        At(1100); m_profiler.Begin(PROFILE_KIND_CODE, 5);
        At(1150); m_profiler.Begin(PROFILE_KIND_BUILTIN, 3);
        At(1170); m_profiler.End();
        At(1200); m_profiler.End();
        At(1300); m_profiler.Begin(PROFILE_KIND_RUNNER, PROFILE_HANDLE_STEP);
        At(1350); m_profiler.Begin(PROFILE_KIND_CODE, 5);
        At(1360); m_profiler.End();
        At(1400); m_profiler.End();
        At(1500); m_profiler.EndFrame();
    }
    CProfiler m_profiler;
    BaseHooks m_hooks{};
};

TEST_F(ProfilerTest, FrameBuildsTheTreeAndItsWordStream) {
    m_profiler.Init(nullptr, 0, "game.win");
    ASSERT_TRUE(m_profiler.FeedsDebugger());
    At(500);
    m_profiler.BeginFrame();
    EXPECT_FALSE(g_ProfilerActive);  // not enabled yet
    // The frame begun at 500 adds nothing: the frame time checked below is 500, counted from the
    // BeginFrame at 1000.
    m_profiler.SetEnabled(true);
    OneFrame();

    int32_t count = 0;
    const ProfileEntry* e = m_profiler.Entries(&count);
    ASSERT_EQ(count, 5);
    // Links are entry indices, -1 for none. A key holds the kind from bit 28 up and the handle
    // below, so built-in 3, of kind 0, is plain 3. Code unit 5 has two entries because it ran
    // under two different parents.
    struct Expected {
        uint32_t key;
        uint64_t calls, total;
        int32_t child, sibling;
    } expected[] = {
        {0, 0, 0, 1, -1}, {1u << 28 | 5, 1, 100, 2, 3}, {3, 1, 20, -1, -1},
        {6u << 28 | 4, 1, 100, 4, -1}, {1u << 28 | 5, 1, 10, -1, -1},
    };
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(e[i].key, expected[i].key) << i;
        EXPECT_EQ(e[i].calls, expected[i].calls) << i;
        EXPECT_EQ(e[i].total, expected[i].total) << i;
        EXPECT_EQ(e[i].firstChild, expected[i].child) << i;
        EXPECT_EQ(e[i].nextSibling, expected[i].sibling) << i;
    }
    int32_t used = 0;
    // After three leading words come three per entry: kind * 100000 + handle, the total, and the
    // links, sibling in the high half and child in the low half. No link is 0xFFFF, so the root
    // with child 1 gives 0xFFFF0001.
    const uint32_t* words = m_profiler.FrameWords(&used);
    std::vector<uint32_t> got(words, words + used);
    std::vector<uint32_t> want = {500, 0, 5,
                                  0, 0, 0xFFFF0001u,
                                  100005, 100, 3u << 16 | 2,
                                  3, 20, 0xFFFFFFFFu,
                                  600004, 100, 0xFFFF0004u,
                                  100005, 10, 0xFFFFFFFFu};
    EXPECT_EQ(got, want);

    // The debugger block, then the totals start again from a bare root.
    Buffer_Standard reply(0, buffer_grow, 1);
    m_profiler.WriteToBuffer(&reply);
    auto i32 = [&](int at) { int32_t v; memcpy(&v, reply.data + at, 4); return v; };
    auto f32 = [&](int at) { float v; memcpy(&v, reply.data + at, 4); return v; };
    EXPECT_EQ(i32(0), 1);
    EXPECT_FLOAT_EQ(f32(4), 0.5f);
    EXPECT_EQ(i32(16), 5);
    EXPECT_EQ(i32(20 + 20 * 1), 100005);
    EXPECT_EQ(i32(20 + 20 * 1 + 4), 1);
    EXPECT_EQ(i32(20 + 20 * 1 + 8), 100);
    EXPECT_EQ(i32(20 + 20 * 5), 1);  // the word stream follows
    // 20 header bytes, 5 entries of 20, one 4-byte number and 18 words: 20 + 100 + 4 + 72 = 196.
    EXPECT_EQ(reply.position, 20 + 20 * 5 + 4 + 4 * (int)want.size());
    m_profiler.Entries(&count);
    EXPECT_EQ(count, 1);
    Buffer_Standard empty(0, buffer_grow, 1);
    m_profiler.WriteToBuffer(&empty);  // no frame since the report
    EXPECT_EQ(empty.position, 4);
}

TEST_F(ProfilerTest, TheDumpMergesEntriesOfOneKeyAndLandsInTheSaveArea) {
    Function_Free();
    for (int i = 0; i < 4; ++i) Function_Add(i == 3 ? "draw_sprite" : "other", nullptr, 0, 0);
    m_profiler.Init("profile.txt", 0, "/games/game.win");
    EXPECT_EQ(std::string(m_profiler.DumpPath()), save + "/profile.txt");
    EXPECT_FALSE(m_profiler.FeedsDebugger());
    // No SetEnabled call is needed here: naming a dump file in Init is enough for the frames to
    // count.
    OneFrame();
    OneFrame();
    m_profiler.Stop();
    Function_Free();

    std::ifstream file(save + "/profile.txt");
    std::stringstream text;
    text << file.rdbuf();
    // Code unit 5 spends 100 + 10 ticks in 2 calls per frame, so its one merged row reads 0.110
    // per frame and 0.055 per call. Rows go from the largest time per frame down.
    std::string expected =
        "/games/game.win (Win32)\n\n"
        "Frame Count:                   2\n"
        "Frame total ms:                1\n"
        "Average frame time(ms):        0.50\n"
        "Average step time(ms):         0.00\n"
        "\n"
        "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"
        "<?>                                                0.110        0.055        2.000\n"
        "[HandleStep]                                       0.100        0.100        1.000\n"
        "draw_sprite                                        0.020        0.020        1.000\n";
    EXPECT_EQ(text.str(), expected);
}

TEST_F(ProfilerTest, IdleWithoutDumpOrDebugger) {
    m_profiler.Init(nullptr, 0, "");
    At(1000);
    m_profiler.BeginFrame();
    EXPECT_FALSE(g_ProfilerActive);  // marking sites never call in
    At(2000);
    m_profiler.EndFrame();
    m_profiler.Stop();  // no dump without a file
    Buffer_Standard reply(0, buffer_grow, 1);
    m_profiler.WriteToBuffer(&reply);
    EXPECT_EQ(reply.position, 4);
}

}  // namespace
