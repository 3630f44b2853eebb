/*
 * Runs the frame loop one `RoomSpeedSync` call at a time and checks waiting, frame counting, room
 * requests, audio and drawing. A fake clock stands in for real time and keeps the requested waits
 * in `clock.sleeps`, in microseconds, so the figures are exact. Tests steer the loop through
 * globals such as `g_PendingRoomRequest` and `g_RunState`, and through a hook called with the name
 * of each stage. The `GameSpeedTimer` tests use the timer without a loop, while the later fixtures
 * add OpenAL output and a real GL device.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "code/Option.h"
#include "graphics/GR_Device.h"
#include "host/Window.h"
#include "host/gpu/gl/GLDevice.h"
#include "host/gpu/record/RecordingDevice.h"
#include "host/audio/AudioDevice.h"
#include "imagewriter/WaveWriter.h"
#include "run/RunFixture.h"
#include "sound/Audio_Main.h"
#include "sound/SoundHardware.h"

namespace {

using FrameLoop = RunFixture;

// A step that costs the given time on the fake clock.
void CostEachStep(RunFixture* fixture, FakeClock& clock, int64_t microseconds) {
    (void)fixture;
    // The clock is captured by reference because the hook moves the test's own clock. Charging the
    // time to one named stage makes each step cost it once.
    StageAction() = [&clock, microseconds](const std::string& stage) {
        if (stage == "begin step") clock.now += microseconds;
    };
}

TEST_F(FrameLoop, SleepsTheRestOfThePeriodAfterTheStep) {
    room.speed = 30;
    CostEachStep(this, clock, 10000);
    RoomSpeedSync();
    RoomSpeedSync();
    EXPECT_EQ(g_FrameTiming.frameElapsed, 10000);
    EXPECT_EQ(g_FrameTiming.frameWait, 23333);  // 33,333 - 10,000
    ASSERT_EQ(clock.sleeps.size(), 2u);
    EXPECT_EQ(clock.sleeps.back(), 23333);
    EXPECT_EQ(g_FrameTiming.targetSpeed, 30);
}

// The period is 33,333 and the step takes 50,000, so the remainder of -16,667 is held at 0.
TEST_F(FrameLoop, AStepLongerThanThePeriodDoesNotSleep) {
    room.speed = 30;
    CostEachStep(this, clock, 50000);
    RoomSpeedSync();
    RoomSpeedSync();
    EXPECT_EQ(g_FrameTiming.frameWait, 0);
}

TEST_F(FrameLoop, SpeedBelowOneIsRaisedToOneInTheRoom) {
    for (int32_t speed : {0, -5}) {
        room.speed = speed;
        // Old waits and the old start time are dropped, so the second speed is measured on its
        // own.
        clock.sleeps.clear();
        FrameLoop_ResetTiming();
        EXPECT_EQ(RoomSpeedSync(), 1);
        EXPECT_EQ(room.speed, 1);
        EXPECT_EQ(g_FrameTiming.targetSpeed, 1);
        ASSERT_EQ(clock.sleeps.size(), 1u);
        EXPECT_EQ(clock.sleeps[0], 1000000);  // one frame a second, never longer
    }
}

// Taken as it stands, the difference of -400,000 would stretch the wait to 420,000. It counts as 0
// instead, which leaves the full period of 1,000,000 / 50 = 20,000.
TEST_F(FrameLoop, ABackwardsClockRestartsTheMeasure) {
    room.speed = 50;
    clock.now = 500000;
    FrameLoop_ResetTiming();
    clock.now = 100000;
    RoomSpeedSync();
    EXPECT_EQ(g_FrameTiming.frameElapsed, 0);
    EXPECT_EQ(g_FrameTiming.frameWait, 20000);
}

TEST_F(FrameLoop, NoSleepWithManualVSyncOrWithoutPacing) {
    room.speed = 30;
    g_RunSwitches.manualVSync = true;
    RoomSpeedSync();
    EXPECT_EQ(clock.sleeps.back(), 0);
    g_RunSwitches.manualVSync = false;
    g_FrameTiming.pacing = false;
    RoomSpeedSync();
    // Manual vsync still asks for a wait of 0, while switching pacing off asks for none, so the
    // list keeps its single entry.
    EXPECT_EQ(clock.sleeps.size(), 1u);
}

// At speed 30 the first loop makes 31 calls: thirty fill the window and the last opens the next,
// hence `framesThisSecond` is 1. Thirty more calls then close the second window with the same
// figure.
TEST_F(FrameLoop, CountsFramesPerSecondWindow) {
    struct Case {
        int32_t speed;
        int32_t fps;
    };
    for (Case c : {Case{30, 30}, Case{60, 60}}) {
        SCOPED_TRACE(c.speed);
        room.speed = c.speed;
        clock.now = 0;
        FrameLoop_ResetTiming();
        // The frame that starts the second second closes the first window.
        for (int i = 0; i <= c.fps; ++i) RoomSpeedSync();
        EXPECT_EQ(g_FrameTiming.fps, c.fps);
        EXPECT_EQ(g_FrameTiming.framesThisSecond, 1);
        for (int i = 0; i < c.fps; ++i) RoomSpeedSync();
        EXPECT_EQ(g_FrameTiming.fps, c.fps);
    }
}

TEST_F(FrameLoop, PausedFramesCountButRunNoStep) {
    room.speed = 30;
    g_Paused = true;
    g_PendingRoomRequest = 2;
    // One frame more than the speed is needed, since `fps` is only set when the next window opens.
    for (int i = 0; i < 31; ++i) RoomSpeedSync();
    EXPECT_EQ(g_FrameTiming.fps, 30);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(g_PendingRoomRequest, 2);  // requests wait for the game to go on
}

TEST_F(FrameLoop, EndAndQuitStopTheLoop) {
    for (int32_t request : {ROOM_REQUEST_END_GAME, ROOM_REQUEST_QUIT}) {
        // Set again for each request, because the previous pass has stopped the loop.
        g_RunState = true;
        g_PendingRoomRequest = request;
        EXPECT_EQ(RoomSpeedSync(), 60);
        EXPECT_FALSE(g_RunState);
    }
}

TEST_F(FrameLoop, AFrameThatSwitchesRoomsIsNotPresented) {
    struct Case {
        int32_t request;  // raised in begin step
        bool presented;
    };
    // Requests 3 and 0 are room indices, and 0 is as valid as any other. Only these switches hold
    // back the frame; a restart is still presented.
    for (Case c : {Case{ROOM_REQUEST_NONE, true}, Case{3, false}, Case{0, false}, Case{ROOM_REQUEST_RESTART_GAME, true}}) {
        SCOPED_TRACE(c.request);
        g_pCurrentRoom = &room;  // a restart ends the game and its room
        // The case is captured by value because the stored hook outlives the loop's own variable.
        OnStage([c](const std::string& stage) {
            if (stage == "begin step") g_PendingRoomRequest = c.request;
        });
        RoomSpeedSync();
        EXPECT_EQ(FrameLoop_LastPresented(), c.presented);
        EXPECT_TRUE(g_RunState);
        EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE);  // carried out by the frame
    }
    g_DrawEnabled = false;
    // Replaces the hook that raised the last request, so switched-off drawing is the only reason
    // left for the frame not to be presented.
    OnStage([](const std::string&) {});
    RoomSpeedSync();
    EXPECT_FALSE(FrameLoop_LastPresented());
}

TEST_F(FrameLoop, ALoadRequestIsNoRoomIndex) {
    g_PendingRoomRequest = ROOM_REQUEST_LOAD_GAME;
    RoomSpeedSync();
    EXPECT_TRUE(g_RunState);
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE);
    // Leaves only the second frame's stages in the trace to be checked.
    trace.clear();
    RoomSpeedSync();
    EXPECT_EQ(trace.back(), "scroll");  // the next step runs whole
}

TEST_F(FrameLoop, NoStepAfterTheLoopStopped) {
    g_RunState = false;
    EXPECT_EQ(RoomSpeedSync(), 60);
    EXPECT_TRUE(trace.empty());
}

// With `g_IsVersion2` set, the pace comes from `gameSpeed` and not from the room: 1,000,000 / 40 =
// 25,000.
TEST_F(FrameLoop, FixedGameSpeedPacesNewerData) {
    g_IsVersion2 = true;
    g_FrameTiming.gameSpeed.SetFPS(40);
    EXPECT_EQ(RoomSpeedSync(), 40);
    EXPECT_EQ(g_FrameTiming.targetSpeed, 40);
    EXPECT_EQ(clock.sleeps.back(), 25000);
}

// A rate of 0 selects measuring: 1,000,000 / 20,000 gives the 50 returned, and the target of 60
// causes no waiting.
TEST_F(FrameLoop, MeasuredGameSpeedNeverSleeps) {
    g_IsVersion2 = true;
    g_FrameTiming.gameSpeed.SetFPS(0);
    CostEachStep(this, clock, 20000);
    RoomSpeedSync();
    EXPECT_EQ(RoomSpeedSync(), 50);  // 20 ms between ticks
    EXPECT_EQ(g_FrameTiming.targetSpeed, 60);
    for (int64_t wait : clock.sleeps) EXPECT_EQ(wait, 0);
}

TEST(GameSpeedTimer, FixedRateAdvancesOnePeriodPerTick) {
    FakeClock clock;
    // Must come before `SetFPS`, which takes its starting time from the clock in use.
    FrameClock_Use(&clock);
    clock.now = 5000;
    GameSpeedTimer timer;
    timer.SetFPS(60);
    EXPECT_EQ(timer.LastTime, 5000u);
    clock.now = 900000;  // real time does not matter
    timer.Tick();
    timer.Tick();
    // 1,000,000 / 60 is cut to the whole number 16,666, so two ticks add up to 33,332 and the lost
    // fraction is not made up.
    EXPECT_EQ(timer.FrameTime, 16666);
    EXPECT_EQ(timer.TotalTime, 33332u);
    EXPECT_EQ(timer.LastTime, 5000u + 33332u);
    timer.Paused = 1;
    timer.Tick();
    EXPECT_EQ(timer.TotalTime, 33332u);
    EXPECT_DOUBLE_EQ(timer.GetFPS(), 60.0);
    // The clock is a local variable, so the global pointer to it has to be dropped before the test
    // returns.
    FrameClock_Use(nullptr);
}

TEST(GameSpeedTimer, MeasuredRateFollowsRealTime) {
    FakeClock clock;
    FrameClock_Use(&clock);
    clock.now = 7000;
    GameSpeedTimer timer;
    timer.SetFPS(0);
    // Unlike a fixed rate, a measured one leaves `LastTime` at 0, so the first tick yields 7,000 -
    // 0.
    EXPECT_EQ(timer.LastTime, 0u);
    EXPECT_DOUBLE_EQ(timer.GetFPS(), 30.0);  // nothing measured yet
    timer.Tick();
    EXPECT_EQ(timer.FrameTime, 7000);  // the first tick measures from the clock's start
    clock.now += 25000;
    timer.Tick();
    EXPECT_EQ(timer.FrameTime, 25000);
    EXPECT_EQ(timer.TotalTime, 32000u);
    EXPECT_DOUBLE_EQ(timer.GetFPS(), 40.0);
    FrameClock_Use(nullptr);
}

}  // namespace

namespace {

// The audio engine on OpenAL Soft's null output for the frame loop's tests.
class FrameLoopAudio : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // Set before the hardware starts, as OpenAL Soft reads it when it initialises. The final 0
        // keeps a driver the caller has already chosen.
        setenv("ALSOFT_DRIVERS", "null", 0);
        g_Options.newAudio = true;
        Sound_StartHardware();
        std::vector<uint8_t> wave = WriteToneWave(440, 0.5);
        auto sound = std::make_unique<CAudioAsset>();
        sound->alBuffer = (int32_t)audio::Device().CreateBufferFromWave(wave.data(), (int32_t)wave.size());
        // Assets and names are parallel lists, so both grow together. The tests play this tone as
        // sound 0.
        g_Audio.assets.push_back(std::move(sound));
        g_Audio.assetNames.emplace_back("tone");
    }
    void TearDown() override {
        Sound_End();
        g_Options.newAudio = false;
        RunFixture::TearDown();
    }
};

// The voice outlives the first frame and ends with the second, though the game is paused: audio
// ticks do not depend on the step running.
TEST_F(FrameLoopAudio, EachFrameTicksTheAudioAlsoWhilePaused) {
    room.speed = 30;
    g_Paused = true;
    int32_t voice = Audio_PlaySimpleSound(0, 1, 1);
    Audio_StopSound(voice);  // a soft stop ends at the second tick
    RoomSpeedSync();
    EXPECT_TRUE(g_Audio.voices[0]->active);
    RoomSpeedSync();
    EXPECT_FALSE(g_Audio.voices[0]->active);
}

TEST_F(FrameLoopAudio, FadesCountTheRoomsFrames) {
    room.speed = 30;
    int32_t voice = Audio_PlaySimpleSound(0, 1, 1);
    Audio_SoundGain(voice, 0.0, 1000);  // 30 frames of 33 ms
    // After 29 frames some gain must remain and the thirtieth must end the fade, which pins its
    // length to frames rather than to real time.
    for (int frame = 0; frame < 29; ++frame) RoomSpeedSync();
    EXPECT_GT(Audio_SoundGetGain(voice), 0.0f);
    RoomSpeedSync();
    EXPECT_NEAR(Audio_SoundGetGain(voice), 0.0f, 1e-6);
}

}  // namespace

namespace {

// The GL device behind a recorder, so the frames it draws are also counted.
gpu::Device* s_glDevice = nullptr;
// `release` hands the GL device over to `s_glDevice`, and the recorder gets only a raw pointer.
// The test must therefore delete it itself, after the recorder is gone.
std::unique_ptr<gpu::Device> RecordedGLDevice(HostWindow* window, const gpu::PresentParameters& params,
                                              std::string* error) {
    s_glDevice = gpu::CreateGLDevice(window, params, error).release();
    if (!s_glDevice) return nullptr;
    return std::make_unique<gpu::RecordingDevice>(s_glDevice, params);
}

TEST_F(FrameLoop, EachFrameIsDrawnOnTheGLDeviceAndPresented) {
    Host_UseOffscreenVideo();
    HostWindow* window = Host_CreateWindow("frames", 64, 48, true);
    ASSERT_NE(window, nullptr);
    // The factory has to be in place before `GR_D3D_Init` creates the device. It is also what
    // makes the `static_cast` below valid.
    GR_SetDeviceFactory(RecordedGLDevice);
    ASSERT_TRUE(GR_D3D_Init(window, 64, 48, 0));
    auto* recorder = static_cast<gpu::RecordingDevice*>(g_pD3DDevice);
    // Drops the calls made during set-up, so the counts cover just the three frames.
    recorder->ClearLog();
    room.speed = 30;
    for (int frame = 0; frame < 3; ++frame) RoomSpeedSync();
    int begins = 0, ends = 0, presents = 0;
    for (const gpu::DeviceCall& call : recorder->Calls()) {
        begins += call.name == "BeginScene";
        ends += call.name == "EndScene";
        presents += call.name == "Present";
    }
    EXPECT_EQ(begins, 3);
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(presents, 3);
    EXPECT_EQ(g_FrameDepth, 0);
    // The order matters: the recorder goes before the GL device it wraps, and the window goes last
    // because that device was created on it.
    GR_Shutdown();
    delete s_glDevice;
    s_glDevice = nullptr;
    GR_SetDeviceFactory(nullptr);
    Host_DestroyWindow(window);
}

}  // namespace
