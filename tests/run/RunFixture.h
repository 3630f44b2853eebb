// A room, a fake clock and a stage hook for running frames and steps in tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/RunFlags.h"
#include "world/object/Instance.h"
#include "world/object/InstanceChange.h"
#include "code/ObjectBase.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "base/FrameClock.h"
#include "base/Timing.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_Frame.h"
#include "run/Run_Step.h"

// Time moves only when the loop sleeps or a test advances it.
class FakeClock final : public FrameClock {
public:
    int64_t now = 0;
    std::vector<int64_t> sleeps;

    int64_t Now() override { return now; }
    void Sleep(int64_t microseconds) override {
        sleeps.push_back(microseconds);
        now += microseconds;
    }
};

// What each stage does in a test: called with the stage's name.
inline std::function<void(const std::string&)>& StageAction() {
    static std::function<void(const std::string&)> action;
    return action;
}

class RunFixture : public ::testing::Test {
protected:
    FakeClock clock;
    CRoom room;
    std::vector<std::string> trace;

    void SetUp() override {
        FrameClock_Use(&clock);
        g_pCurrentRoom = &room;
        ResetRunSwitches();
        ResetGameGlobals();  // unpaused, drawing, the score board fresh
        g_RunState = true;
        g_IsVersion2 = false;
        g_FrameTiming.pacing = true;
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        g_FrameTiming.gameSpeed = GameSpeedTimer{};
        ResetDeferredLists();
        g_InstanceActivateCount = 0;
        FrameLoop_ResetTiming();
        StageAction() = [this](const std::string& stage) { trace.push_back(stage); };
        Step_SetStageHook([](const char* stage) { StageAction()(stage); });
    }

    void TearDown() override {
        Step_SetStageHook(nullptr);
        StageAction() = nullptr;
        for (CInstance* inst = room.activeInstances.head; inst;) {
            CInstance* next = inst->next;
            delete inst;
            inst = next;
        }
        room.activeInstances = InstanceList{};  // deleted above; the room must not see them again
        // A deleted instance leaves the list itself.
        while (PendingCreates.count > 0) delete PendingCreates.items[0];
        ResetDeferredLists();
        FreeObjectBasePool();
        g_pCurrentRoom = nullptr;
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        g_IsVersion2 = false;
        FreeGameGlobals();
        FrameClock_Use(nullptr);
    }

    // An instance placed in the room's active list.
    CInstance* AddInstance(float x, float y, float depth = 0) {
        auto* inst = new CInstance(x, y, nextId++, -1, false);
        inst->depth = depth;
        room.activeInstances.InsertByDepth(inst);
        return inst;
    }

    // An instance made while script code runs: it waits on the creation list.
    CInstance* CreateDeferred(float x, float y, float depth = 0) {
        auto* inst = new CInstance(x, y, nextId++, -1, false);
        inst->depth = depth;
        PendingCreates.Add(inst);
        return inst;
    }

    // Runs the test's action after the stage, keeping the trace.
    void OnStage(std::function<void(const std::string&)> action) {
        StageAction() = [this, action](const std::string& stage) {
            trace.push_back(stage);
            action(stage);
        };
    }

private:
    int32_t nextId = 100000;
};
