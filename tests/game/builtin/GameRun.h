// Runs the built-in game in the test's process as the program runs it:
// headless, the frame clock stepping instead of sleeping, the player's input
// pushed through the window system's event queue.
#pragma once
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/FrameClock.h"
#include "base/Random.h"
#include "code/Function_Math.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "host/Window.h"
#include "world/object/Function_Game.h"
#include "world/object/Instance.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "run/Korvane_Main.h"
#include "run/Run_Step.h"

// Time moves only when the frame loop waits.
class SteppingClock final : public FrameClock {
public:
    int64_t now = 0;
    int64_t Now() override { return now; }
    void Sleep(int64_t microseconds) override { now += microseconds; }
};

// Runs the game in this process; the test's action runs at the end of every
// frame (with the frame's number from 1) and ends the game when it wants.
class GameRun {
public:
    std::function<void(int frame)> atFrameEnd;
    // After each step's step-event stage, which a room change ends the
    // step at (no frame end follows it).
    std::function<void()> afterStep;
    std::vector<int32_t> roomsVisited;  // each room once, in the order entered

    // Runs with the given switches after -headless; a fresh program's random
    // generator starts from seed 0, and so does each run here.
    int Run(int frameLimit = 3000, std::vector<std::string> switches = {}) {
        s_run = this;
        m_limit = frameLimit;
        FrameClock_Use(&m_clock);
        Step_SetStageHook(&GameRun::OnStage);
        RandomSetSeed(0);
        switches.insert(switches.begin(), {"korvane", "-headless"});
        std::vector<char*> argv;
        for (std::string& s : switches) argv.push_back(s.data());
        argv.push_back(nullptr);
        const int code = Korvane_Main((int)switches.size(), argv.data());
        Step_SetStageHook(nullptr);
        FrameClock_Use(nullptr);
        s_run = nullptr;
        return code;
    }

private:
    static inline GameRun* s_run = nullptr;
    SteppingClock m_clock;
    int m_frame = 0;
    int m_limit = 0;

    static void OnStage(const char* stage) {
        GameRun& run = *s_run;
        if (strcmp(stage, "begin step") == 0) {
            const int32_t room = g_CurrentRoomIndex;
            if (run.roomsVisited.empty() || run.roomsVisited.back() != room) run.roomsVisited.push_back(room);
        }
        if (strcmp(stage, "step") == 0 && run.afterStep) run.afterStep();
        if (strcmp(stage, "scroll") != 0) return;
        ++run.m_frame;
        if (run.atFrameEnd) run.atFrameEnd(run.m_frame);
        if (run.m_frame >= run.m_limit) game_end();  // a run that never ends fails below
    }
};

// The live instances of an object in the current room, in room order.
inline std::vector<CInstance*> InstancesOf(int32_t object) {
    std::vector<CInstance*> found;
    if (!g_pCurrentRoom) return found;
    for (CInstance* inst = g_pCurrentRoom->activeInstances.head; inst; inst = inst->next)
        if (inst->object_index == object && !inst->destroyed) found.push_back(inst);
    return found;
}

inline void PushMouse(int x, int y, bool down) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_PushEvent(&motion);
    SDL_Event button{};
    button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    button.button.x = x;
    button.button.y = y;
    SDL_PushEvent(&button);
}

// Starts this test program afresh to run the tests the filter picks, with
// the environment's settings ("NAME=value") replaced or added; the
// descriptor given is closed in it and its standard output is dropped. This
// process may hold the GL driver's threads by now, so it is never forked: a
// fresh program holds nothing but what it starts itself.
inline pid_t StartPeer(const std::string& filter, const std::vector<std::string>& settings, int closeFd = -1) {
    std::vector<std::string> environment;
    for (char** item = environ; *item; ++item) {
        const std::string entry = *item;
        bool replaced = false;
        for (const std::string& setting : settings)
            replaced |= entry.compare(0, setting.find('=') + 1, setting, 0, setting.find('=') + 1) == 0;
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    std::vector<std::string> arguments = {"/proc/self/exe", "--gtest_filter=" + filter};
    auto pointers = [](std::vector<std::string>& items) {
        std::vector<char*> list;
        for (std::string& item : items) list.push_back(item.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(arguments), envp = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (closeFd >= 0) posix_spawn_file_actions_addclose(&actions, closeFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t peer = -1;
    if (posix_spawn(&peer, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) peer = -1;
    posix_spawn_file_actions_destroy(&actions);
    return peer;
}

// ---- Creatures (and the recorded games): steering the eyes with keys ----

// Presses and releases keys so that only the wanted ones are held.
class Keys {
public:
    void Hold(uint32_t key, bool down) {
        bool& held = m_held[key];
        if (held == down) return;
        held = down;
        Host_SendKey(key, down);
    }
    void ReleaseAll() {
        for (auto& [key, held] : m_held)
            if (held) Hold(key, false);
    }

private:
    std::map<uint32_t, bool> m_held;
};

// Turns one eye towards a point: the first key turns it counter-clockwise.
inline void Steer(Keys& keys, CInstance* eye, double x, double y, uint32_t ccwKey, uint32_t cwKey) {
    const double wanted = PointDirection(eye->x, eye->y, (float)x, (float)y);
    double difference = std::fmod(wanted - kvl::Number(kvl::Slot(eye, game::eyeAngle)) + 540.0, 360.0) - 180.0;
    keys.Hold(ccwKey, difference > 0.5);
    keys.Hold(cwKey, difference < -0.5);
}

// ---- Title screen and menu buttons ----

#include "base/MemoryManager.h"
#include "code/Code_Function.h"
#include "graphics/GR_ReadBack.h"

// A press on a clickable as the master control delivers it: user event 0
// in the clickable's context.
inline void PressClickable(CInstance* clickable) {
    static int eventUser = -1;
    if (eventUser < 0) Function_Find("event_user", &eventUser);
    RValue zero = RValue::Real(0), result;
    RValue* args[] = {&zero};
    Function_CallByIndex(clickable, clickable, result, 1, eventUser, args);
    FreeAndClearRValue(result);
}

// A rectangle of the frame drawn so far (back buffer, rows top first,
// 0xAARRGGBB as stored); empty when it cannot be read.
inline std::vector<uint32_t> FramePixels(int x, int y, int width, int height) {
    int readWidth = width, readHeight = height;
    uint8_t* bytes = GR_D3D_GetBackBufferPixels(x + width, y + height, x, y, &readWidth, &readHeight);
    std::vector<uint32_t> pixels;
    if (!bytes) return pixels;
    if (readWidth == width && readHeight == height) {
        pixels.resize(size_t(width) * height);
        memcpy(pixels.data(), bytes, pixels.size() * 4);
    }
    MEM_FREE(bytes);
    return pixels;
}
