// Every frame is bracketed by Start_Frame and End_Frame: the scene begins
// (a lost device is reset first), all drawing goes through the batch, and the
// end drains the batch, unwinds the render targets, paces to the vertical
// blank when alternate sync is on, and presents.
#include <algorithm>
#include <cstdint>

#include "base/Console.h"
#include "base/GameSpeed.h"
#include "base/LayerHooks.h"
#include "base/Timing.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_DisplayAdapters.h"
#include "graphics/GR_Surface.h"
#include "graphics/GR_TargetStack.h"
#include "graphics/VertexBatch.h"
#include "host/Window.h"

int32_t g_FrameDepth = 0;
int64_t g_LastPresentTime = 0;
GR_SyncState g_SyncState;

namespace {

constexpr uint32_t OPTION_SHOW_WINDOW_ONCE = 0x4000;

int NoCountdown() { return 0; }

}  // namespace

GR_FramePacing g_FramePacing = {NoCountdown};
GR_FrameClock g_FrameClock = {Timing_Time, SleepMicroseconds};

bool Start_Frame() {
    if (!g_pD3DDevice) return false;
    GR_D3D_BeginFrame();
    return true;
}

void (*g_FrameOverlayDraw)() = nullptr;

void GR_D3D_BeginFrame() {
    gpu::Device* device = g_pD3DDevice;
    if (!device || g_FrameDepth != 0) return;
    gpu::DeviceResult r = device->TestCooperativeLevel();
    if (r == gpu::kErrDeviceNotReset || (r == gpu::kErrDeviceLost && !g_D3DPlainInterface)) GR_ResetDisplay();
    device->BeginScene();
    GR_D3D_PopAllTargets();
    int width, height;
    if (Host_GetClientSize(g_DeviceState.window, &width, &height)) {
        g_DeviceState.clientWidth = width;
        g_DeviceState.clientHeight = height;
    }
    g_DrawCallCount = 0;
    g_FrameDepth = 1;
}

bool End_Frame(bool present) {
    if (!g_pD3DDevice) return false;
    GR_D3D_EndFrame();
    int64_t start = g_FrameClock.now();
    GR_WaitForVerticalBlank();
    if (present) GR_D3D_Present();
    g_LastPresentTime = g_FrameClock.now() - start;
    return true;
}

void GR_D3D_EndFrame() {
    gpu::Device* device = g_pD3DDevice;
    if (!device || g_FrameDepth != 1) return;
    GraphicsFlush();
    if (g_FrameOverlayDraw) g_FrameOverlayDraw();
    g_FrameDepth = 0;
    GraphicsFlush();
    // One surface left set by the game is popped as a matter of course; a
    // deeper stack is a game that lost track of its targets: the back buffer
    // comes back all the same, and the game is told.
    int depth = GR_D3D_TargetDepth();
    if (depth > 1)
        g_ReleaseConsole->Output("Surface targets left set at the end of the frame (%d levels): restored the back buffer\n",
                                 depth);
    GR_D3D_PopAllTargets();
    // The surface stack goes with the targets it mirrors, so sets left
    // without resets cannot fill it and refuse every later set.
    GR_Surface_UnwindStack();
    GraphicsFlush();
    GR_BatchEndFrame();
    device->EndScene();
    GR_D3D_PopAllTargets();
}

void GR_WaitForVerticalBlank() {
    if (!g_DeviceOptions.alternateSync || !g_DeviceState.vsync || g_FramePacing.displayChangeCountdown() == 1) return;
    GR_SyncState& s = g_SyncState;
    int64_t saved = s.lastFrameTime;
    float period = 16666.666f;
    if (g_AdapterCount > 0 && g_Adapters[0].desktopRefreshRate > 0) {
        period = 1000000.0f / float(g_Adapters[0].desktopRefreshRate);
        if (g_Adapters[0].interlaced) period /= 2;
    }
    int64_t now = g_FrameClock.now();
    if (s.lastFrameTime == -1) s.lastFrameTime = now;
    int64_t elapsed = now - s.lastFrameTime;
    double rate = GameSpeed_FramesPerSecondOrFallback();
    // A game may set a speed whose frame outlasts any whole number of
    // microseconds; no sleep here is longer than a second anyway.
    int64_t target = rate > 0 ? int64_t(std::min(GameSpeed_MicrosecondsPerFrame(rate), (double)INT32_MAX)) : 0;
    if (elapsed - s.drift < target) {
        double wanted = double(target) - 0.9 * double(period) - double(elapsed) + double(s.drift);
        int64_t sleep = wanted >= 1000000.0 ? 1000000 : wanted <= 0 ? 0 : int64_t(wanted);
        g_FrameClock.sleep(sleep);
        gpu::RasterStatus status;
        while (!gpu::Failed(g_pD3DDevice->GetRasterStatus(0, &status)) && !status.inVBlank) {
        }
    }
    s.lastFrameTime = g_FrameClock.now();
    if (saved != -1) {
        s.drift += target - (s.lastFrameTime - saved);
        int64_t limit = int64_t(period);
        if (s.drift < -limit) s.drift = -limit;
        if (s.drift > limit) s.drift = limit;
    }
}

bool GR_D3D_Present() {
    GR_ShowWindowOnce();
    return !gpu::Failed(g_pD3DDevice->Present());
}

bool GR_ShowWindowOnce() {
    // Without a device there is no window of ours to show.
    if (!g_SyncState.windowNotShown || !g_DeviceState.window) return false;
    int times = g_DeviceOptions.optionFlags & OPTION_SHOW_WINDOW_ONCE ? 1 : 10;
    for (int i = 0; i < times; ++i) {
        Host_ShowWindow(g_DeviceState.window);
        if (g_BaseHooks.pumpMessages) g_BaseHooks.pumpMessages();
    }
    g_SyncState.windowNotShown = false;
    return true;
}
