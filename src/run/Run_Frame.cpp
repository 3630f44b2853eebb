#include "run/Run_Frame.h"

#include "debug/Profiler.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "debug/Debugger.h"
#include "graphics/GR_Device.h"
#include "platform/Function_Platform.h"
#include "room/Room_Class.h"
#include "room/Room_Main.h"
#include "base/FrameClock.h"
#include "code/GameSpeedTimer.h"
#include "run/Gamepad_Class.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_Room.h"
#include "run/Run_Step.h"
#include "run/Window.h"
#include "sound/SoundHardware.h"

int64_t LastFrameStart = 0;
int64_t FrameNow = 0;
int64_t FrameElapsed = 0;
int64_t FrameWait = 0;
int32_t FrameSpeed = 0;
int64_t FrameWallClock = 0;
int64_t FpsSecondStart = 0;
int32_t FramesThisSecond = 0;
int32_t Fps = 0;
bool FramePacing = true;
int32_t ResizeCountdown = 0;

namespace {

constexpr int64_t DEFAULT_SPEED = 60;
constexpr int64_t MICROSECONDS_PER_SECOND = 1000000;
constexpr int64_t LONGEST_WAIT = MICROSECONDS_PER_SECOND;
constexpr int64_t LONGEST_LAG = MICROSECONDS_PER_SECOND;
constexpr unsigned RANDOM_SEED = 2101988;

bool g_LastPresented = false;

// A room speed below 1 is corrected in the room itself.
int64_t CurrentRoomSpeed() {
    if (g_pCurrentRoom->speed < 1) g_pCurrentRoom->speed = 1;
    return g_pCurrentRoom->speed;
}

// The target speed of this frame; ticks the game-speed timer with newer data.
int64_t TargetSpeed() {
    if (g_IsVersion2) {
        g_GameSpeed.Tick();
        return g_GameSpeed.FixedFPS > 0 ? (int64_t)g_GameSpeed.GetFPS() : DEFAULT_SPEED;
    }
    return g_pCurrentRoom ? CurrentRoomSpeed() : DEFAULT_SPEED;
}

bool MeasuredSpeed() { return g_IsVersion2 && g_GameSpeed.FixedFPS <= 0; }

int64_t ChooseWait(int64_t speed) {
    if (MeasuredSpeed()) return 0;  // measured: no pacing
    double wait = std::max(0.0, (double)MICROSECONDS_PER_SECOND / (double)speed - (double)FrameElapsed);
    return std::min((int64_t)wait, LONGEST_WAIT);
}

// A frame that starts late, because the machine was busy, counts from when it
// was due, so the next frames catch up and the game keeps its speed; a lag
// of more than a second (a stall, a debugger break) is given up instead.
int64_t FrameStart(int64_t now, int64_t speed) {
    if (!FramePacing || g_ManualVSync || MeasuredSpeed()) return now;
    const int64_t due = LastFrameStart + MICROSECONDS_PER_SECOND / speed;
    return now > due && now - due <= LONGEST_LAG ? due : now;
}

void CountFrame() {
    if (LastFrameStart / MICROSECONDS_PER_SECOND > FpsSecondStart / MICROSECONDS_PER_SECOND) {
        Fps = FramesThisSecond;
        FramesThisSecond = 0;
        FpsSecondStart = LastFrameStart;
    }
    ++FramesThisSecond;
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
    srand(RANDOM_SEED);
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
    DoAStep();
    if (profiling) g_Profiler.EndStep();
    g_LastPresented = g_PendingRoomRequest < 0 && g_DrawEnabled;
    {
        ProfileScope section(PROFILE_END_FRAME);
        End_Frame(g_LastPresented);
    }
    if (g_PlayerRunGame) g_PendingRoomRequest = ROOM_REQUEST_QUIT;
    return CarryOutRoomRequest();
}

int64_t SpeedAtEnd() {
    if (g_IsVersion2) return (int64_t)g_GameSpeed.GetFPS();
    return g_pCurrentRoom ? CurrentRoomSpeed() : DEFAULT_SPEED;
}

}  // namespace

void FrameLoop_ResetTiming() {
    FrameClock& clock = FrameClock_Current();
    LastFrameStart = FpsSecondStart = clock.Now();
    Fps = FramesThisSecond = 0;
    Step_ResetTiming(LastFrameStart);
}

bool FrameLoop_LastPresented() { return g_LastPresented; }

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

    FrameNow = clock.Now();
    if (FrameNow < LastFrameStart) LastFrameStart = FrameNow;  // the clock went back

    int64_t speed = TargetSpeed();
    FrameSpeed = (int32_t)speed;
    FrameWallClock = (int64_t)time(nullptr);
    // Time the profiler spent measuring is not the game's.
    FrameElapsed = std::max<int64_t>(0, FrameNow - LastFrameStart - (int64_t)g_ProfilerFrameOverhead);
    FrameWait = ChooseWait(speed);
    if (FramePacing) {
        if (g_ManualVSync) FrameWait = 0;  // the display's vertical blank paces the loop
        ProfileScope section(PROFILE_ROOM_SPEED_SYNC);
        clock.Sleep(FrameWait);
    }
    if (!g_RunState) return DEFAULT_SPEED;

    LastFrameStart = FrameStart(clock.Now(), speed);
    if (LastFrameStart < FpsSecondStart) FpsSecondStart = LastFrameStart;
    CountFrame();
    SoundTick();  // the audio marks its own profiler section

    if (!g_Paused && !RunStep()) return DEFAULT_SPEED;
    DebuggerUpdate();
    return SpeedAtEnd();
}

}  // namespace
