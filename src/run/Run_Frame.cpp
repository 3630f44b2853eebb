#include "run/Run_Frame.h"

#include "base/GameSpeed.h"
#include "base/Profiler.h"
#include "base/RValue.h"
#include "base/StandardRandom.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "debug/Debugger.h"
#include "graphics/GR_Device.h"
#include "platform/Function_Platform.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "base/FrameClock.h"
#include "base/Timing.h"
#include "window/Gamepad_Class.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_Room.h"
#include "run/Run_Step.h"
#include "debug/DebugOverlay.h"
#include "window/GameWindow.h"
#include "sound/SoundHardware.h"


namespace {

// The loop's rate while the game speed does not pace it: a measured game
// speed, no running game, or older data before a room exists.
constexpr int64_t DEFAULT_SPEED = 60;
constexpr int64_t MICROSECONDS_PER_SECOND = 1000000;
constexpr int64_t LONGEST_WAIT = MICROSECONDS_PER_SECOND;

FrameTiming& timing = g_FrameTiming;

bool MeasuredSpeed() { return g_IsVersion2 && timing.gameSpeed.FixedFPS <= 0; }

// The game speed the loop runs at; an older room's speed below 1 is corrected
// in the room itself.
int64_t CurrentSpeed() {
    if (!g_IsVersion2 && g_pCurrentRoom && g_pCurrentRoom->speed < 1) g_pCurrentRoom->speed = 1;
    return TruncToInt64(GameSpeed_FramesPerSecond((double)DEFAULT_SPEED));
}

// The target speed of this frame; ticks the game-speed timer with newer data.
int64_t TargetSpeed() {
    if (g_IsVersion2) timing.gameSpeed.Tick();
    return MeasuredSpeed() ? DEFAULT_SPEED : CurrentSpeed();
}

int64_t ChooseWait(int64_t speed) {
    if (MeasuredSpeed()) return 0;  // measured: no pacing
    // Bounded before it becomes whole microseconds: a speed below one frame
    // a second truncates to 0, whose frame is infinitely long.
    const double wait = GameSpeed_MicrosecondsPerFrame((double)speed) - (double)timing.frameElapsed;
    return (int64_t)std::clamp(wait, 0.0, (double)LONGEST_WAIT);
}

void CountFrame() {
    if (timing.lastFrameStart / MICROSECONDS_PER_SECOND > timing.fpsSecondStart / MICROSECONDS_PER_SECOND) {
        timing.fps = timing.framesThisSecond;
        timing.framesThisSecond = 0;
        timing.fpsSecondStart = timing.lastFrameStart;
    }
    ++timing.framesThisSecond;
}

void ApplyPendingResize() {
    if (ResizeCountdown > 1) {
        GR_ApplyWindowSize();
        --ResizeCountdown;
    } else if (ResizeCountdown == 1 || Window_FullScreenResized()) {
        Window_ResetDisplay();
        ResizeCountdown = 0;
    }
}

void RestartGame() {
    EndGame();
    Gamepad_AnnounceConnected();
    StartFirstRoom();
    StandardRandom_Seed(STANDARD_RANDOM_SEED);
}

// Carries out the room request; false when the main loop must stop now.
bool CarryOutRoomRequest() {
    int32_t request = g_PendingRoomRequest;
    switch (request) {
    case ROOM_REQUEST_NONE: return true;
    case ROOM_REQUEST_END_GAME:
    case ROOM_REQUEST_QUIT: g_RunState = false; return false;
    case ROOM_REQUEST_RESTART_GAME: RestartGame(); return true;
    default: break;
    }
    if (request >= 0) {
        SwitchRoom(request);
    } else {
        // No other negative code names a room; a saved-game load is queued
        // separately and applied by the next step.
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
    }
    return true;
}

// The step between the frame's start and end; false when the loop must stop.
bool RunStep() {
    ApplyPendingResize();
    {
        ProfileScope section(PROFILE_START_FRAME);
        Start_Frame();
    }
    const bool profiling = g_ProfilerActive;
    if (profiling) g_Profiler.BeginStep();
    DebugOverlay_BeginMarker(DEBUG_MARKER_UPDATE, "Update");
    DoAStep();
    DebugOverlay_EndMarker();
    if (profiling) g_Profiler.EndStep();
    timing.lastPresented = g_PendingRoomRequest < 0 && g_DrawEnabled;
    {
        ProfileScope section(PROFILE_END_FRAME);
        End_Frame(timing.lastPresented);
    }
    if (g_PlayerRunGame) g_PendingRoomRequest = ROOM_REQUEST_QUIT;
    return CarryOutRoomRequest();
}

}  // namespace

void FrameLoop_ResetTiming() {
    FrameClock& clock = FrameClock_Current();
    timing.lastFrameStart = timing.fpsSecondStart = clock.Now();
    timing.fps = timing.framesThisSecond = 0;
    Step_ResetTiming(timing.lastFrameStart);
}

bool FrameLoop_LastPresented() { return timing.lastPresented; }

namespace {
int64_t FrameOnce();
}  // namespace

int64_t RoomSpeedSync() {
    g_Profiler.BeginFrame();
    int64_t speed = FrameOnce();
    g_Profiler.EndFrame();
    return speed;
}

namespace {

// One frame: the wait for the room speed, the audio tick, the step and the
// room request; the speed the next frame runs at.
int64_t FrameOnce() {
    FrameClock& clock = FrameClock_Current();
    MemNextFrame();

    timing.frameNow = clock.Now();
    if (timing.frameNow < timing.lastFrameStart) timing.lastFrameStart = timing.frameNow;  // the clock went back

    int64_t speed = TargetSpeed();
    timing.targetSpeed = (int32_t)speed;
    timing.wallClock = (int64_t)time(nullptr);
    // Time the profiler spent measuring is not the game's.
    timing.frameElapsed = std::max<int64_t>(0, timing.frameNow - timing.lastFrameStart - (int64_t)g_ProfilerFrameOverhead);
    timing.frameWait = ChooseWait(speed);
    if (timing.pacing) {
        if (g_RunSwitches.manualVSync) timing.frameWait = 0;  // the display's vertical blank paces the loop
        ProfileScope section(PROFILE_ROOM_SPEED_SYNC);
        DebugOverlay_BeginMarker(DEBUG_MARKER_WAIT, "TimingWait");
        clock.Sleep(timing.frameWait);
        DebugOverlay_EndMarker();
    }
    if (!g_RunState) return DEFAULT_SPEED;

    // The next period counts from now: a late frame is not backdated, so the
    // frames after a stall or a slow step do not hurry to catch up.
    timing.lastFrameStart = clock.Now();
    if (timing.lastFrameStart < timing.fpsSecondStart) timing.fpsSecondStart = timing.lastFrameStart;
    CountFrame();
    SoundTick();  // the audio marks its own profiler section

    // Before the first room, while a debugger is awaited, there is nothing to step.
    if (!g_Paused && !DebuggerWaitsForFirstRoom() && !RunStep()) return DEFAULT_SPEED;
    DebuggerUpdate();
    if (DebuggerReleasesFirstRoom()) EnterFirstRoom();
    return CurrentSpeed();
}

}  // namespace
