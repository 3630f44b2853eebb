/*
 * Drives the graphics layer's start, its frame cycle and its adapter list, and checks the results
 * through logs and global state. The creation tests reset the factory log, choose how many
 * attempts are refused, install the recording factory, set the options and only then call
 * GR_D3D_Init; Stop undoes this. The frame tests use the fixture's device and count the calls it
 * recorded by name. Options, device state, clock and hooks are globals shared by the tests, so a
 * test that swaps a hook or the clock puts the old one back.
 */
#include "GraphicsFixture.h"

#include "base/LayerHooks.h"
#include "graphics/GR_DisplayAdapters.h"
#include "graphics/GR_TargetStack.h"
#include "graphics/Transform2D.h"
#include "support/GameSpeedScope.h"

using namespace graphics_test;

namespace {

// Starts the graphics with the factory refusing its first attempts and
// returns what the debug console logged.
std::string StartRefusing(int refusals, bool alternateSync, uint32_t flags = 0) {
    // The log is emptied before the refusals are set, since assigning a new FactoryLog would wipe
    // them. Options and console capture must also be in place before GR_D3D_Init, which reads
    // alternateSync and may switch it off. The device is left running, so the caller has to call
    // Stop.
    Host_UseOffscreenVideo();
    Factory() = FactoryLog{};
    Factory().refusals = refusals;
    GR_SetDeviceFactory(RecordingFactory);
    g_DeviceOptions = GR_DeviceOptions{};
    g_DeviceOptions.alternateSync = alternateSync;
    ConsoleCapture log(g_DebugConsole);
    EXPECT_TRUE(GR_D3D_Init(nullptr, 640, 480, flags));
    return log.Text();
}

// Shuts the device down first and then takes the recording factory out, so that a later test does
// not start with it by accident.
void Stop() {
    GR_Shutdown();
    GR_SetDeviceFactory(nullptr);
}

// The line about SwapEffect=Copy belongs to the start even when the first attempt is FlipEx, and
// the step from FlipEx to Copy logs nothing further. Only the step to Discard adds a line, which
// the cases below give as their middle part.
const char* const kLogStart =
    "Enable DwmEnableMMCSS\nCreate D3D9Ex interface\nEnumerate Adapters\nSelected Resolution: 640x480\n"
    "Prepare to create device\nCreating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n";
const char* const kLogEnd = "Creating screen render target\nGet Device Caps\nGraphics initialisation end...\n";

// The chain is FlipEx, tried only with alternate sync on, then Copy, then Discard with a 16-bit
// depth buffer. With two refusals and alternate sync on, all three are tried: the last attempt has
// D16, one back buffer and the immediate interval, and alternateSync ends up false. With no
// refusal FlipEx stays, with two back buffers and the default interval.
TEST(DeviceCreation, TheFallBackChainAndItsLogLines) {
    struct Case {
        int refusals;
        bool alternateSync;
        std::vector<gpu::SwapEffect> swaps;  // per attempt
        gpu::Format lastDepth;
        uint32_t lastBackBuffers;
        const char* between;                  // log lines between the start and the end
        bool alternateAfter;
    } const cases[] = {
        {0, false, {gpu::SwapEffect::Copy}, gpu::Format::D24S8, 1, "", false},
        {0, true, {gpu::SwapEffect::FlipEx}, gpu::Format::D24S8, 2, "", true},
        {1, true, {gpu::SwapEffect::FlipEx, gpu::SwapEffect::Copy}, gpu::Format::D24S8, 1, "", false},
        {1, false, {gpu::SwapEffect::Copy, gpu::SwapEffect::Discard}, gpu::Format::D16, 1,
         "Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n", false},
        {2, true, {gpu::SwapEffect::FlipEx, gpu::SwapEffect::Copy, gpu::SwapEffect::Discard}, gpu::Format::D16, 1,
         "Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n", false},
    };
    for (const Case& c : cases) {
        std::string log = StartRefusing(c.refusals, c.alternateSync);
        EXPECT_EQ(log, std::string(kLogStart) + c.between + kLogEnd) << c.refusals << c.alternateSync;
        const auto& attempts = Factory().attempts;
        // Must stop the test on a mismatch, because the loop below indexes c.swaps by the number
        // of attempts.
        ASSERT_EQ(attempts.size(), c.swaps.size());
        for (size_t i = 0; i < attempts.size(); ++i) EXPECT_EQ(attempts[i].swapEffect, c.swaps[i]) << i;
        EXPECT_EQ(attempts.back().autoDepthStencilFormat, c.lastDepth);
        EXPECT_EQ(attempts.back().backBufferCount, c.lastBackBuffers);
        EXPECT_EQ(attempts.back().presentationInterval, c.alternateAfter ? gpu::kPresentIntervalDefault
                                                                         : gpu::kPresentIntervalImmediate);
        EXPECT_EQ(g_DeviceOptions.alternateSync, c.alternateAfter);
        EXPECT_NE(g_pD3DDevice, nullptr);
        Stop();
    }
}

// The same refusal with flags 0 gives the immediate interval in the table above. Here alternate
// sync is lost in the same way, so the default interval can come only from flag 0x2.
TEST(DeviceCreation, VerticalSyncAloneDecidesTheIntervalAfterTheFirstFallBack) {
    StartRefusing(1, true, 0x2);
    EXPECT_EQ(Factory().attempts.back().presentationInterval, gpu::kPresentIntervalDefault);
    EXPECT_EQ(Factory().attempts.back().swapEffect, gpu::SwapEffect::Copy);
    Stop();
}

TEST(DeviceCreation, WithoutACompositorAlternateSyncStaysOff) {
    Host_UseOffscreenVideo();
    Factory() = FactoryLog{};
    GR_SetDeviceFactory(RecordingFactory);
    g_DeviceOptions = GR_DeviceOptions{};
    g_DeviceOptions.alternateSync = true;
    g_DeviceOptions.compositor = false;
    // With the plain interface the log starts with a different first line.
    g_D3DPlainInterface = true;
    ConsoleCapture log(g_DebugConsole);
    ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0));
    EXPECT_EQ(Factory().attempts.size(), 1u);
    EXPECT_EQ(Factory().attempts[0].swapEffect, gpu::SwapEffect::Copy);
    EXPECT_EQ(Factory().attempts[0].backBufferCount, 1u);
    EXPECT_FALSE(g_DeviceOptions.alternateSync);
    // rfind with position 0 can match only at the start of the text, so this is a prefix test.
    EXPECT_EQ(log.Text().rfind("Create D3D9 interface\n", 0), 0u) << log.Text();
    Stop();
}

// Three refusals use up FlipEx, Copy and Discard, so no fourth attempt may follow. Beginning and
// ending a frame must then return false instead of reaching for the null device.
TEST(DeviceCreation, NoDeviceAtAllFailsTheStart) {
    Host_UseOffscreenVideo();
    Factory() = FactoryLog{};
    Factory().refusals = 3;
    GR_SetDeviceFactory(RecordingFactory);
    g_DeviceOptions = GR_DeviceOptions{};
    g_DeviceOptions.alternateSync = true;
    EXPECT_FALSE(GR_D3D_Init(nullptr, 640, 480, 0));
    EXPECT_EQ(Factory().attempts.size(), 3u);
    EXPECT_EQ(g_pD3DDevice, nullptr);
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
    Stop();
}

class FrameCycleTest : public GraphicsTest {};

// g_FrameDepth does not count nested starts: two starts are undone by a single end. The second end
// still presents, which is why there are two Present calls for one EndScene.
TEST_F(FrameCycleTest, AFrameBeginsAndPresents) {
    EXPECT_TRUE(Start_Frame());
    EXPECT_EQ(g_FrameDepth, 1);
    EXPECT_TRUE(Start_Frame());  // inside a frame: nothing more
    EXPECT_TRUE(End_Frame(true));
    EXPECT_EQ(g_FrameDepth, 0);
    EXPECT_TRUE(End_Frame(true));  // outside a frame: the device's end is skipped
    EXPECT_EQ(CallsNamed("BeginScene").size(), 1u);
    EXPECT_EQ(CallsNamed("EndScene").size(), 1u);
    EXPECT_EQ(CallsNamed("Present").size(), 2u);
}

TEST_F(FrameCycleTest, EndingWithoutPresentNeitherWaitsNorPresents) {
    // Alternate sync and vertical sync are both on, the settings under which
    // GR_WaitForVerticalBlank can sleep, so only the false argument separates this from a
    // presenting end.
    g_DeviceOptions.alternateSync = true;
    g_DeviceState.vsync = true;
    Start_Frame();
    End_Frame(false);
    EXPECT_TRUE(CallsNamed("Present").empty());
    EXPECT_EQ(CallsNamed("EndScene").size(), 1u);
}

// The plain interface cannot reset a device that is still lost; it has to wait until the device
// reports that it is ready for a reset. The extended interface resets in both states. BeginScene
// is expected once in each case, whether or not a reset came first.
TEST_F(FrameCycleTest, ALostDeviceIsResetAtTheNextFrameBegin) {
    struct Case {
        gpu::DeviceResult level;
        bool plain;
        bool reset;
    } const cases[] = {
        {gpu::kErrDeviceNotReset, false, true}, {gpu::kErrDeviceLost, false, true},
        {gpu::kErrDeviceNotReset, true, true},  {gpu::kErrDeviceLost, true, false},
        {gpu::kOk, false, false},
    };
    for (const Case& c : cases) {
        device_->ClearLog();
        device_->SetCooperativeLevel(c.level);
        g_D3DPlainInterface = c.plain;
        Start_Frame();
        EXPECT_EQ(CallsNamed("Reset").size(), c.reset ? 1u : 0u) << c.level << c.plain;
        EXPECT_EQ(CallsNamed("BeginScene").size(), 1u);
        End_Frame(false);
    }
    device_->SetCooperativeLevel(gpu::kOk);
    g_D3DPlainInterface = false;
}

TEST_F(FrameCycleTest, TargetsLeftSetAtTheFrameEndAreUnwound) {
    for (int depth : {1, 2}) {
        ConsoleCapture console(g_ReleaseConsole);
        Start_Frame();
        for (int i = 0; i < depth; ++i) ASSERT_TRUE(GR_D3D_PushTargets());
        // Drops the calls made by the pushes, so that a SetRenderTarget found later can come only
        // from End_Frame.
        device_->ClearLog();
        End_Frame(false);
        EXPECT_EQ(GR_D3D_TargetDepth(), 0);
        // The back buffer is bound again however deep the stack was.
        EXPECT_GE(CallsNamed("SetRenderTarget").size(), 1u) << depth;
        // One target left over is unwound silently; two must leave a message on the release
        // console.
        EXPECT_EQ(console.Text().empty(), depth == 1) << console.Text();
    }
}

// Fake time for the alternate-sync wait: sleeps move the clock.
int64_t s_now = 0;
std::vector<int64_t> s_sleeps;

// The rows fit one sum: drift plus target time minus work, where the part above 15000 is slept and
// the rest becomes the new drift. In the third row 11666 + 16666 - 2000 = 26332, so 11332 is slept
// and 15000 stays. In the last, 16666 + 16666 - 50000 = -16668, so there is no sleep and the drift
// is held at -16666. Clock and drift carry over, so the rows depend on their order.
TEST_F(FrameCycleTest, TheAlternateSyncWaitFollowsItsTable) {
    GR_FramePacing saved = g_FramePacing;
    const GR_FrameClock savedClock = g_FrameClock;
    g_FrameClock.now = [] { return s_now; };
    g_FrameClock.sleep = [](int64_t us) {
        s_sleeps.push_back(us);
        s_now += us;
    };
    GameSpeedScope speed;  // the wait follows the game speed
    g_DeviceOptions.alternateSync = true;
    g_DeviceState.vsync = true;
    // A refresh rate of 60 gives the 16666 microsecond period behind the expected numbers.
    if (g_AdapterCount > 0) g_Adapters[0].desktopRefreshRate = 60;
    s_now = 0;
    g_SyncState = GR_SyncState{};
    struct Row {
        int64_t work;    // microseconds the frame took before its end
        double rate;     // the frame loop's target rate
        int64_t sleep;   // -1: no sleep
        int64_t drift;
    } const table[] = {
        {0, 60, 1666, 0},  // first frame: no time taken yet, drift not updated
        {5000, 60, 0, 11666},
        {2000, 60, 11332, 15000},
        {30000, 60, 0, 1666},
        {100, 60, 3232, 15000},
        {0, 0.5, 1000000, 16666},  // a two-second target is cut to one second; drift clamped
        {50000, 60, -1, -16666},
    };
    for (const Row& row : table) {
        s_now += row.work;
        speed.Newer(row.rate);
        s_sleeps.clear();
        GR_WaitForVerticalBlank();
        if (row.sleep < 0) EXPECT_TRUE(s_sleeps.empty());
        else EXPECT_EQ(s_sleeps, std::vector<int64_t>{row.sleep}) << row.work;
        EXPECT_EQ(g_SyncState.drift, row.drift) << row.work;
    }
    // During a display change, and without vertical sync, there is no wait.
    g_FramePacing.displayChangeCountdown = [] { return 1; };
    s_sleeps.clear();
    GR_WaitForVerticalBlank();
    // Put back before the next call, so that there the missing vertical sync is the only reason
    // not to wait. The sleeps are not cleared in between, so one check covers both calls.
    g_FramePacing.displayChangeCountdown = saved.displayChangeCountdown;
    g_DeviceState.vsync = false;
    GR_WaitForVerticalBlank();
    EXPECT_TRUE(s_sleeps.empty());
    g_FramePacing = saved;
    g_FrameClock = savedClock;
}

int s_pumps = 0;

// The second End_Frame(true) must add no pumps: without flag 0x4000 the count stays at 10 and does
// not reach 20. GR_ShowWindowOnce then reports that there is nothing left to show.
TEST_F(FrameCycleTest, TheWindowIsShownOnceAtTheFirstPresentTenTimesOrOnce) {
    HostWindow* window = Host_CreateWindow("shown", 32, 32);
    ASSERT_NE(window, nullptr);
    const auto savedPump = g_BaseHooks.pumpMessages;
    g_BaseHooks.pumpMessages = [] { ++s_pumps; };
    for (uint32_t flags : {0u, 0x4000u}) {
        g_DeviceState.window = window;
        g_DeviceOptions.optionFlags = flags;
        g_SyncState.windowNotShown = true;
        s_pumps = 0;
        Start_Frame();
        End_Frame(true);
        End_Frame(true);
        EXPECT_EQ(s_pumps, flags ? 1 : 10);
        EXPECT_FALSE(GR_ShowWindowOnce());
    }
    g_BaseHooks.pumpMessages = savedPump;
    // Cleared before the window is destroyed, so that the device state never points at a dead
    // window.
    g_DeviceState.window = nullptr;
    Host_DestroyWindow(window);
}

TEST_F(FrameCycleTest, ScreenSizeChangesClampToTheScreenAndSkipRepeats) {
    int w, h;
    GR_GetScreenSize(&w, &h);
    // Setting the size already in force must reach the device with no call at all. The log is not
    // cleared again, so the single SetViewport at the end belongs to the real change.
    device_->ClearLog();
    GR_SetScreenSize(w, h);
    EXPECT_TRUE(device_->Calls().empty());
    GR_SetScreenSize(100000, 200);
    GR_GetScreenSize(&w, &h);
    EXPECT_LE(w, 100000 - 1);
    EXPECT_EQ(h, 200);
    auto viewports = CallsNamed("SetViewport");
    ASSERT_EQ(viewports.size(), 1u);
}

TEST_F(FrameCycleTest, APendingResetInAWindowDoesNotResetTheDevice) {
    g_DeviceState.fullScreen = false;
    GR_D3D_ApplyPendingReset();
    EXPECT_TRUE(CallsNamed("Reset").empty());
}

// Each mode also has to carry the ordinal of the adapter that lists it.
TEST(DisplayAdapters, TheFirstAdapterListsOnly16And32BitModes) {
    Host_UseOffscreenVideo();
    EnumerateAdapters();
    ASSERT_GT(g_AdapterCount, 0);
    const AdapterRecord& first = g_Adapters[0];
    EXPECT_GT(first.desktopWidth, 0u);
    for (int i = 0; i < first.modeCount; ++i) {
        EXPECT_TRUE(first.modes[i].bitsPerPixel == 16 || first.modes[i].bitsPerPixel == 32);
        EXPECT_EQ(first.modes[i].adapter, first.ordinal);
    }
}

}  // namespace
