/*
 * Drives whole steps of the game loop through the fixture and checks stage order, how a pending
 * room request cuts a step short, when deferred instances join the room, and how motion and
 * animation advance. The fixture's trace collects stage names as a step passes them, and an
 * OnStage callback lets a test change state in the middle of a step. The counters and the creation
 * list are shared with the code under test, so several tests compare against a value read
 * beforehand. The ImageIndex tests call the wrapping and increment functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "code/EventState.h"
#include "world/physics/Physics_World.h"
#include "run/RunFixture.h"
#include "sprite/Sprite_Class.h"

namespace {

using Step = RunFixture;

const std::vector<std::string> ALL_STAGES = {
    "begin step", "network", "timelines", "alarm", "keyboard", "joystick", "mouse", "step",
    "movement", "other", "async", "collision", "end step", "draw", "scroll",
};

// The name is pushed before it is compared, so the result includes the last stage: "timelines"
// gives three names. An unknown name gives the whole list.
std::vector<std::string> StagesUpTo(const std::string& last) {
    std::vector<std::string> stages;
    for (const std::string& stage : ALL_STAGES) {
        stages.push_back(stage);
        if (stage == last) break;
    }
    return stages;
}

TEST_F(Step, StagesRunInOrder) {
    int32_t frames = g_FrameCounter;
    DoAStep();
    EXPECT_EQ(trace, ALL_STAGES);
    EXPECT_EQ(g_FrameCounter, frames + 1);
}

TEST_F(Step, ARoomRequestEndsTheStepAfterItsStage) {
    for (const char* stage : {"begin step", "alarm", "movement", "end step"}) {
        SCOPED_TRACE(stage);
        trace.clear();
        // The previous pass left request 4 pending, which must not carry over into this one.
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        std::string requestAt = stage;
        OnStage([requestAt](const std::string& s) {
            if (s == requestAt) g_PendingRoomRequest = 4;
        });
        int32_t frames = g_FrameCounter;
        CInstance* mover = AddInstance(0, 0);
        mover->hspeed = 1;
        DoAStep();
        EXPECT_EQ(trace, StagesUpTo(stage));
        EXPECT_EQ(g_FrameCounter, frames);  // no drawing or scrolling
        // Movement runs after begin step and alarm, so a request there leaves the mover at 0. A
        // request raised in movement itself does not stop that stage, so x still reaches 1.
        EXPECT_EQ(mover->x, requestAt == "begin step" || requestAt == "alarm" ? 0.0f : 1.0f);
    }
    g_PendingRoomRequest = ROOM_REQUEST_NONE;
}

TEST_F(Step, InstancesCreatedDuringAStageMissThatStage) {
    CInstance* beforeMovement = nullptr;
    CInstance* duringMovement = nullptr;
    uint64_t movementStamp = 0;
    OnStage([&](const std::string& stage) {
        if (stage == "begin step") {
            beforeMovement = CreateDeferred(10, 10);
            beforeMovement->hspeed = 2;
        } else if (stage == "movement") {
            movementStamp = DispatchCounter - 1;  // the value the pass remembered
            duringMovement = CreateDeferred(20, 20);
            duringMovement->hspeed = 2;
            // It waits on the creation list while the stage runs.
            EXPECT_EQ(PendingCreates.count, 1);
        }
    });
    DoAStep();
    EXPECT_EQ(beforeMovement->x, 12.0f);  // in the room by the time the pass began
    EXPECT_EQ(duringMovement->x, 20.0f);
    // The instance that stayed put has a stamp above the remembered value; the one that moved does
    // not.
    EXPECT_GT(duringMovement->create_stamp, movementStamp);
    EXPECT_LE(beforeMovement->create_stamp, movementStamp);
    EXPECT_EQ(room.activeInstances.count, 2);  // both joined after their stage
    EXPECT_EQ(PendingCreates.count, 0);
}

TEST_F(Step, PendingCreatesJoinByDepthOnce) {
    AddInstance(0, 0, 10);
    CInstance* shallow = CreateDeferred(0, 0, -5);
    CInstance* deep = CreateDeferred(0, 0, 20);
    CInstance* asleep = CreateDeferred(0, 0, 0);
    asleep->deactivated = 1;
    PendingCreates.Add(deep);  // listed twice
    UpdateActiveLists();
    // The three are depths -5, 10 and 20, lowest at the head: the duplicate entry joins once and
    // the deactivated instance not at all.
    EXPECT_EQ(room.activeInstances.count, 3);
    EXPECT_EQ(room.activeInstances.head, shallow);
    EXPECT_EQ(room.activeInstances.tail, deep);
    EXPECT_EQ(PendingCreates.count, 0);
    // It never joined the active list, so the test frees it itself.
    delete asleep;
}

TEST_F(Step, BookkeepingBeforeTheEvents) {
    CInstance* inst = AddInstance(5, 6);
    inst->hspeed = 3;
    inst->path_position = 0.25f;
    inst->image_speed = 0.5f;
    DoAStep();
    // The previous fields keep the values from before movement: x goes from 5 to 8 while xprevious
    // stays 5.
    EXPECT_EQ(inst->xprevious, 5.0f);
    EXPECT_EQ(inst->yprevious, 6.0f);
    EXPECT_EQ(inst->path_positionprevious, 0.25f);
    EXPECT_EQ(inst->x, 8.0f);
    // Without a sprite the frame count is 0: the index only grows.
    EXPECT_EQ(inst->image_index, 0.5f);
    DoAStep();
    EXPECT_EQ(inst->image_index, 1.0f);
}

TEST_F(Step, StepClockMeasuresBetweenSteps) {
    clock.now = 1000;
    Step_ResetTiming(1000);
    clock.now = 18000;
    DoAStep();
    EXPECT_EQ(g_FrameTiming.stepDeltaTime, 17000);
    EXPECT_EQ(g_FrameTiming.lastStepTime, 18000);
}

TEST(ImageIndex, WrapsOncePerStep) {
    struct Case {
        float index;
        int frames;
        float after;
        bool wrapped;
    };
    const Case cases[] = {
        {7.5f, 3, 4.5f, true},   // still beyond the end: wraps again next step
        {4.5f, 3, 1.5f, true},
        {1.5f, 3, 1.5f, false},
        {3.0f, 3, 0.0f, true},
        {2.99f, 3, 2.99f, false},
        {-0.5f, 3, 2.5f, true},
        {-4.0f, 3, -1.0f, true},
        {2.0f, 0, 2.0f, false},  // no frames: nothing to end
        {0.0f, 0, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " of " << c.frames);
        // WrapImageIndex changes its argument in place, by at most one frame count per call: 7.5
        // becomes 4.5, and -4 becomes -1.
        float index = c.index;
        EXPECT_EQ(WrapImageIndex(index, c.frames), c.wrapped);
        EXPECT_FLOAT_EQ(index, c.after);
    }
}

TEST(ImageIndex, IncrementBySpriteSpeed) {
    CSprite perSecond;
    perSecond.playbackSpeedType = 0;
    perSecond.playbackSpeed = 15;
    CSprite perFrame;
    perFrame.playbackSpeedType = SPRITE_SPEED_PER_GAME_FRAME;
    perFrame.playbackSpeed = 2;

    g_IsVersion2 = true;
    // A per-second speed is divided by the game's rate, 1.0 * 15 / 30, while a per-frame speed
    // ignores it, 0.5 * 2.
    EXPECT_DOUBLE_EQ(ImageIndexIncrement(1.0f, &perSecond, 30.0), 0.5);
    EXPECT_DOUBLE_EQ(ImageIndexIncrement(0.5f, &perFrame, 30.0), 1.0);
    EXPECT_DOUBLE_EQ(ImageIndexIncrement(0.25f, nullptr, 30.0), 0.25);
    g_IsVersion2 = false;
    // With the flag off the sprite's speed is ignored; otherwise this would be 0.125.
    EXPECT_DOUBLE_EQ(ImageIndexIncrement(0.25f, &perSecond, 30.0), 0.25);
}

TEST_F(Step, MovementAppliesFrictionGravityAndSpeed) {
    CInstance* sliding = AddInstance(0, 0);
    sliding->speed = 3;
    sliding->direction = 0;
    sliding->ComputeHVSpeed();
    sliding->friction = 1;
    CInstance* falling = AddInstance(0, 0);
    falling->gravity = 0.5f;  // pulls towards 270: down the screen
    CInstance* stopping = AddInstance(0, 0);
    stopping->speed = 0.5f;
    stopping->direction = 90;
    stopping->ComputeHVSpeed();
    stopping->friction = 1;

    uint64_t counter = DispatchCounter;
    EXPECT_FALSE(HandleInstanceMovement(false));
    EXPECT_EQ(DispatchCounter, counter + 1);
    // Friction applies before the move: speed drops from 3 to 2, and x advances by 2 in the same
    // pass.
    EXPECT_FLOAT_EQ(sliding->speed, 2.0f);
    EXPECT_FLOAT_EQ(sliding->x, 2.0f);
    EXPECT_FLOAT_EQ(falling->vspeed, 0.5f);
    EXPECT_FLOAT_EQ(falling->y, 0.5f);
    EXPECT_EQ(falling->direction, 270.0f);
    // Friction larger than the remaining speed stops the instance at 0 rather than reversing it.
    EXPECT_EQ(stopping->speed, 0.0f);
    EXPECT_EQ(stopping->y, 0.0f);
}

TEST_F(Step, APhysicsWorldMovesInsteadOfTheMotionPass) {
    CPhysicsWorld world(0.1f, 30);
    room.physicsWorld = &world;
    CInstance* inst = AddInstance(0, 0);
    inst->hspeed = 4;
    uint64_t counter = DispatchCounter;
    EXPECT_TRUE(HandleInstanceMovement(false));
    EXPECT_EQ(inst->x, 0.0f);
    EXPECT_EQ(DispatchCounter, counter);
    // The world is local to this test, so the room must not keep pointing at it afterwards.
    room.physicsWorld = nullptr;
}

}  // namespace
