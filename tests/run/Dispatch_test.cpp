#include <gtest/gtest.h>

#include <vector>

#include "base/RunFlags.h"
#include "code/TimeLine_Main.h"
#include "world/object/Event.h"
#include "object/ObjectImageFixture.h"
#include "graphics/Camera.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "window/Input.h"
#include "run/Run_Event.h"
#include "window/GameWindow.h"

namespace {

class Dispatch : public ObjectImage {
protected:
    CRoom room;

    void SetUp() override {
        ObjectImage::SetUp();
        g_pCurrentRoom = &room;
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        g_WindowVisible = true;
        g_IsVersion2 = false;
        g_GameInput = GameInputState{};
        Joystick_Reset();
    }
    void TearDown() override {
        room.activeInstances = InstanceList{};  // the fixture deletes the instances
        g_pCurrentRoom = nullptr;
        g_GameInput = GameInputState{};
        Joystick_SetReader(nullptr);
        Joystick_Reset();
        ObjectImage::TearDown();
    }

    void Load(const std::vector<ObjectRecord>& objects) {
        ASSERT_TRUE(LoadObjects(objects));
        ObjectLists_Build();
    }
    static std::vector<int> Bodies() { return RecordedBodies(); }
    static std::vector<CInstance*> Selves() { return RecordedSelves(); }
};

// Objects: 0 base (step 0 -> body 0, begin step -> body 2), 1 plain (no
// events), 2 child of base, 3 own (step 0 -> body 1).
TEST_F(Dispatch, StepEventsReachEachLiveInstanceOnceInObjectOrder) {
    Load({Obj("base", -100, {On(3, 0, 0), On(3, 1, 2)}), Obj("plain", -100), Obj("child", 0),
          Obj("own", -100, {On(3, 0, 1)})});
    CInstance* own = Spawn(3);
    CInstance* child = Spawn(2);
    CInstance* base = Spawn(0);
    Spawn(1);
    CInstance* asleep = Spawn(0);
    asleep->deactivated = 1;
    CInstance* gone = Spawn(0);
    gone->destroyed = 1;
    CInstance* base2 = Spawn(0);

    HandleStep(0);
    EXPECT_EQ(Selves(), (std::vector<CInstance*>{base, base2, child, own}));
    EXPECT_EQ(Bodies(), (std::vector<int>{0, 0, 0, 1}));
    // The child runs its parent's handler, as the parent's event.
    EXPECT_EQ(g_runs[2].object, 0);
    for (const EventRun& r : g_runs) EXPECT_EQ(r.self, r.other);

    g_runs.clear();
    HandleStep(1);
    EXPECT_EQ(Selves(), (std::vector<CInstance*>{base, base2, child}));
    EXPECT_EQ(g_runs[0].number, 1);
    g_runs.clear();
    HandleStep(2);  // nobody handles the end step
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(Dispatch, InstancesCreatedDuringAPassMissIt) {
    Load({Obj("maker", -100, {On(3, 0, 0)})});
    CInstance* first = Spawn(0);
    CInstance* made = nullptr;
    g_bodyAction = [&](int, CInstance* self, CInstance*) {
        if (!made) made = Spawn(0);  // joins the object's list behind the walk
    };
    HandleStep(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Selves(), (std::vector<CInstance*>{first}));
    g_runs.clear();
    HandleStep(0);
    EXPECT_EQ(Selves(), (std::vector<CInstance*>{first, made}));
}

// Object 0 handles alarm 0 (body 0) only; alarm 1 has no handler.
TEST_F(Dispatch, AlarmsCountDownAndFireAtZero) {
    Load({Obj("timer", -100, {On(2, 0, 0)})});
    struct Case {
        int32_t start;
        std::vector<int> fireSteps;  // 1-based steps in which alarm 0 fired
        int32_t after;               // alarm 0 after five steps
    };
    const Case cases[] = {
        {-1, {}, -1},
        {0, {}, -1},  // a zero alarm never fires
        {1, {1}, -1},
        {3, {3}, -1},
        {5, {5}, 0},  // just fired: 0 until the next step makes it -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        g_runs.clear();
        CInstance* inst = Spawn(0);
        inst->alarm[0] = c.start;
        inst->alarm[1] = 2;
        std::vector<int> fired;
        for (int step = 1; step <= 5; ++step) {
            size_t before = g_runs.size();
            HandleAlarm();
            if (g_runs.size() > before) fired.push_back(step);
        }
        EXPECT_EQ(fired, c.fireSteps);
        EXPECT_EQ(inst->alarm[0], c.after);
        EXPECT_EQ(inst->alarm[1], 2);  // no handler: it never counts down
        for (const EventRun& r : g_runs) {
            EXPECT_EQ(r.type, 2);
            EXPECT_EQ(r.number, 0);
        }
        inst->destroyed = 1;  // out of the later cases
    }
}

TEST_F(Dispatch, AnAlarmSetInItsOwnEventRearms) {
    Load({Obj("clock", -100, {On(2, 3, 0)})});
    CInstance* inst = Spawn(0);
    inst->alarm[3] = 1;
    g_bodyAction = [](int, CInstance* self, CInstance*) { self->alarm[3] = 2; };
    std::vector<int> fired;
    for (int step = 1; step <= 7; ++step) {
        size_t before = g_runs.size();
        HandleAlarm();
        if (g_runs.size() > before) fired.push_back(step);
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 3, 5, 7}));
}

TEST_F(Dispatch, AnAlarmInheritedFromAParentCountsDownInTheChild) {
    Load({Obj("parent", -100, {On(2, 0, 0)}), Obj("child", 0)});
    CInstance* child = Spawn(1);
    child->alarm[0] = 2;
    HandleAlarm();
    EXPECT_EQ(child->alarm[0], 1);
    HandleAlarm();
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].self, child);
    EXPECT_EQ(g_runs[0].object, 0);
}

// Moments at steps 0, 5 and 10 run bodies 0, 1 and 2.
class Timelines : public Dispatch {
protected:
    void SetUp() override {
        Dispatch::SetUp();
        TimeLine_Init();
        ImageWriter& w = *(m_timelineImage = std::make_unique<ImageWriter>());
        WriteChunk_TMLN(w, {{true, "tl", {{0, 0}, {5, 1}, {10, 2}}}});
        Install(w);
        uint32_t length = 0;
        const uint8_t* payload = Payload("TMLN", &length);
        ASSERT_TRUE(TimeLine_Load(payload, length));
    }
    void TearDown() override {
        TimeLine_Free();
        Dispatch::TearDown();
    }
    CInstance* Running(float position, float speed, bool loop) {
        auto* inst = new CInstance(0, 0, 100000 + (int32_t)m_instances.size(), -1, false);
        m_instances.push_back(inst);
        room.activeInstances.InsertByDepth(inst);
        inst->timeline_index = 0;
        inst->timeline_running = 1;
        inst->timeline_position = position;
        inst->timeline_speed = speed;
        inst->timeline_loop = loop ? 1 : 0;
        return inst;
    }
    std::unique_ptr<ImageWriter> m_timelineImage;
};

TEST_F(Timelines, MomentsFireAsThePositionPassesThem) {
    struct Case {
        float position, speed;
        bool loop;
        int steps;
        std::vector<int32_t> momentTimes;  // in firing order
        float after;
    };
    const Case cases[] = {
        {0, 1, false, 12, {0, 5, 10}, 12},
        {0, 1, true, 12, {0, 5, 10, 0}, 1},  // past 10 it returns to 0
        {0, 2.5f, false, 5, {0, 5, 10}, 12.5f},
        {10, -1, false, 11, {10, 5, 0}, -1},
        {3, -2, true, 3, {0, 10}, 8},  // below 0 it returns to the last moment's time
        {4, 0, false, 3, {0}, 4},  // standing still: what lies between the previous position (0) and 4, once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " by " << c.speed << (c.loop ? " looping" : ""));
        g_runs.clear();
        CInstance* inst = Running(c.position, c.speed, c.loop);
        std::vector<int32_t> times;
        for (int s = 0; s < c.steps; ++s) HandleTimelines();
        for (const EventRun& r : g_runs) {
            EXPECT_EQ(r.self, inst);
            EXPECT_EQ(r.object, 0);
            times.push_back(r.number);
        }
        EXPECT_EQ(times, c.momentTimes);
        EXPECT_FLOAT_EQ(inst->timeline_position, c.after);
        inst->timeline_running = 0;
    }
}

TEST_F(Timelines, AMomentThatMovesThePositionKeepsItsMove) {
    CInstance* inst = Running(0, 1, false);
    g_bodyAction = [](int body, CInstance* self, CInstance*) {
        if (body == 0) self->timeline_position = 9;
    };
    HandleTimelines();
    EXPECT_EQ(inst->timeline_position, 9.0f);
    EXPECT_EQ(inst->timeline_previous, 0.0f);
    HandleTimelines();  // [9, 10): nothing
    HandleTimelines();  // [10, 11): the last moment
    EXPECT_EQ(Bodies(), (std::vector<int>{0, 2}));
}

TEST_F(Timelines, StoppedMissingAndInactiveTimelinesAreSkipped) {
    CInstance* stopped = Running(0, 1, false);
    stopped->timeline_running = 0;
    CInstance* missing = Running(0, 1, false);
    missing->timeline_index = 7;
    CInstance* asleep = Running(0, 1, false);
    asleep->deactivated = 1;
    HandleTimelines();
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(stopped->timeline_position, 0.0f);
    EXPECT_EQ(missing->timeline_position, 0.0f);
}

// Object 0: outside room -> body 0, boundary -> body 1. The room is 640 x 480.
TEST_F(Dispatch, OutsideRoomFiresOnceOnLeavingAndBoundaryEveryStep) {
    Load({Obj("walker", -100, {On(7, 0, 0), On(7, 1, 1)})});
    CInstance* inst = Spawn(0);
    struct Move {
        float x, y;
        std::vector<int> bodies;
    };
    const Move moves[] = {
        {10, 10, {}},   {640, 480, {}},  // the edges are inside
        {-5, 10, {0, 1}}, {-6, 10, {1}}, {700, 10, {1}},
        {20, 20, {}},   {20, 481, {0, 1}},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << m.x << ", " << m.y);
        g_runs.clear();
        inst->x = m.x;
        inst->y = m.y;
        HandleOther();
        EXPECT_EQ(Bodies(), m.bodies);
    }
}

TEST_F(Dispatch, OutsideViewFiresWhileOutsideAVisibleView) {
    Load({Obj("watcher", -100, {On(7, 41, 0)})});
    CInstance* inst = Spawn(0);
    room.viewsEnabled = true;
    RoomView& view = room.views[1];
    view.visible = 1;
    view.xview = 100;
    view.yview = 100;
    view.wview = 200;
    view.hview = 100;
    struct Case {
        float angle, x, y;
        bool outside;
    };
    const Case cases[] = {
        {0, 150, 150, false}, {0, 300, 200, false}, {0, 301, 150, true}, {0, 50, 150, true},
        // Turned a quarter: 100 wide and 200 tall around the centre (200, 150).
        {90, 200, 60, false}, {90, 120, 150, true}, {90, 200, 40, true},
        // Turned 45 degrees: the rectangle's corner region is outside the view.
        {45, 200, 150, false}, {45, 110, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << ": " << c.x << ", " << c.y);
        g_runs.clear();
        view.angle = c.angle;
        inst->x = c.x;
        inst->y = c.y;
        HandleOther();
        HandleOther();  // no latch: every step
        EXPECT_EQ(g_runs.size(), c.outside ? 2u : 0u);
    }
    g_runs.clear();
    view.visible = 0;
    HandleOther();
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(Dispatch, VersionTwoViewRegionsComeFromTheViewsCamera) {
    Load({Obj("watcher", -100, {On(7, 41, 0)})});
    CInstance* inst = Spawn(0);
    g_IsVersion2 = true;
    room.viewsEnabled = true;
    RoomView& view = room.views[1];
    view.visible = 1;
    view.cameraId = -1;
    // Without a camera the region is empty: everything is outside.
    inst->x = inst->y = 150;
    g_runs.clear();
    HandleOther();
    EXPECT_EQ(g_runs.size(), 1u);

    CCamera* camera = g_CameraManager.CreateCamera();
    view.cameraId = camera->GetID();
    view.xview = view.yview = 0;  // the record's own rectangle is not used
    struct Case {
        float angle, x, y;
        bool outside;
    };
    const Case cases[] = {
        {0, 150, 150, false}, {0, 299, 199, false}, {0, 302, 150, true}, {0, 50, 150, true},
        {90, 200, 60, false}, {90, 120, 150, true}, {90, 200, 40, true},
        {45, 200, 150, false}, {45, 110, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << ": " << c.x << ", " << c.y);
        // A dirty camera is rebuilt from its rectangle before its region is taken.
        camera->SetViewX(100);
        camera->SetViewY(100);
        camera->SetViewWidth(200);
        camera->SetViewHeight(100);
        camera->SetViewAngle(c.angle);
        camera->dirty = 1;
        g_runs.clear();
        inst->x = c.x;
        inst->y = c.y;
        HandleOther();
        EXPECT_EQ(g_runs.size(), c.outside ? 1u : 0u);
    }
    g_CameraManager.Clear();
    view.cameraId = -1;
    g_IsVersion2 = false;
}

// Object 0: key 'A' held/pressed/released -> 0/1/2; any key -> 3/4/5; no key held -> 6.
TEST_F(Dispatch, KeyboardEventsWithTheirAnyAndNoKeyVariants) {
    Load({Obj("keys", -100,
              {On(5, 65, 0), On(9, 65, 1), On(10, 65, 2), On(5, 1, 3), On(9, 1, 4), On(10, 1, 5), On(5, 0, 6)})});
    Spawn(0);
    HandleKeyboard();
    EXPECT_EQ(Bodies(), (std::vector<int>{6}));

    g_runs.clear();
    g_GameInput.keyPressed[65] = 1;  // pressed and released within the step
    g_GameInput.keyReleased[65] = 1;
    HandleKeyboard();
    EXPECT_EQ(Bodies(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    g_runs.clear();
    g_GameInput = GameInputState{};
    g_GameInput.keyHeld[65] = 1;
    g_GameInput.keyHeld[7] = 1;  // codes below 8 are not dispatched
    HandleKeyboard();
    EXPECT_EQ(Bodies(), (std::vector<int>{0, 3}));
}

// Object 0: global left (50) -> 0, global press (12) -> 1, global left press (53) -> 2,
// wheel up (60) -> 3.
TEST_F(Dispatch, GlobalMouseEventsOnlyWhileTheWindowIsVisible) {
    Load({Obj("clicker", -100, {On(6, 50, 0), On(6, 12, 1), On(6, 53, 2), On(6, 60, 3)})});
    Spawn(0);
    g_GameInput.buttonHeld[0] = 1;
    g_GameInput.buttonPressed[0] = 1;
    g_GameInput.wheelUp[0] = 1;
    g_GameInput.pointerX[0] = 33;
    g_GameInput.pointerY[0] = 44;
    HandleMouse();
    EXPECT_EQ(Bodies(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(MousePositionX, 33);
    EXPECT_EQ(MousePositionY, 44);

    g_runs.clear();
    g_WindowVisible = false;
    HandleMouse();
    EXPECT_TRUE(g_runs.empty());
}

JoystickReading g_stick{32767, 32767, 0};
bool FirstStickOnly(int32_t joystick, JoystickReading* reading) {
    if (joystick != 0) return false;
    *reading = g_stick;
    return true;
}

// Object 0: joystick 1 button 3 (23) -> 0, button 2 (22) -> 1, left (16) -> 2,
// joystick 2 button 3 (38) -> 3.
TEST_F(Dispatch, JoystickButtonsAndDirectionsAsMouseEvents) {
    Load({Obj("pad", -100, {On(6, 23, 0), On(6, 22, 1), On(6, 16, 2), On(6, 38, 3)})});
    Spawn(0);
    Joystick_SetReader(FirstStickOnly);
    g_stick = {32767, 32767, 1u << 2};
    HandleJoystick();
    EXPECT_EQ(Bodies(), (std::vector<int>{0}));
    EXPECT_EQ(JoystickPresence, 1u);

    g_runs.clear();
    g_stick = {100, 32767, 0};
    HandleJoystick();
    EXPECT_EQ(Bodies(), (std::vector<int>{2}));
}

// The host's reader: the test machine has no joystick, so the scan finds none.
TEST_F(Dispatch, TheHostReaderFindsNoJoystickWhereThereIsNone) {
    Load({Obj("pad", -100, {On(6, 23, 0)})});
    Spawn(0);
    HandleJoystick();
    EXPECT_EQ(JoystickPresence, 0u);
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(Dispatch, NoJoystickEventsWithoutHandlers) {
    Load({Obj("idle", -100, {On(6, 20, 0)})});  // button 0 does not count
    Spawn(0);
    Joystick_SetReader(FirstStickOnly);
    g_stick = {32767, 32767, 0xFF};
    HandleJoystick();
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(JoystickPresence, JOYSTICK_SCAN_DUE);  // not even scanned
}

// Input arrives as the window delivers it and is latched by the step's input
// update, so these see exactly what a running game sees.
class DispatchOfLatchedInput : public Dispatch {
protected:
    void SetUp() override {
        Dispatch::SetUp();
        IO_ResetKeyMap();
        IO_Update();  // the first latch of the process is spent on empty state
        g_GameInput = GameInputState{};
        g_WindowInput = WindowInputState{};
    }
    void TearDown() override {
        g_WindowInput = WindowInputState{};
        Dispatch::TearDown();
    }
    // One step's input update and dispatch of a stage.
    void Step(void (*stage)()) {
        g_runs.clear();
        IO_Update();
        stage();
    }
};

// Object 0: key 'A' held/pressed/released -> 0/1/2; any key -> 3/4/5; no key held -> 6.
TEST_F(DispatchOfLatchedInput, AKeyPressedAndReleasedWithinOneStepRaisesAllThreeAndTheAnyKeyEvents) {
    Load({Obj("keys", -100,
              {On(5, 65, 0), On(9, 65, 1), On(10, 65, 2), On(5, 1, 3), On(9, 1, 4), On(10, 1, 5), On(5, 0, 6)})});
    Spawn(0);
    Window_OnKeyDown('A', false);
    Window_OnKeyUp('A');
    Step(HandleKeyboard);
    EXPECT_EQ(Bodies(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    Step(HandleKeyboard);
    EXPECT_EQ(Bodies(), (std::vector<int>{6}));

    Window_OnKeyDown('A', false);
    Step(HandleKeyboard);
    EXPECT_EQ(Bodies(), (std::vector<int>{0, 1, 3, 4}));
    Window_OnKeyDown('A', true);  // auto-repeat: held, no second press
    Step(HandleKeyboard);
    EXPECT_EQ(Bodies(), (std::vector<int>{0, 3}));
    Window_OnKeyUp('A');
    Step(HandleKeyboard);
    EXPECT_EQ(Bodies(), (std::vector<int>{2, 6, 5}));  // no key held, then any key released
}

// Object 0: global left (50) -> 0, global press (12) -> 1, global left press
// (53) -> 2, wheel up (60) -> 3, global left release (56) -> 4, global
// release (13) -> 5, wheel down (61) -> 6.
TEST_F(DispatchOfLatchedInput, AHeldMouseButtonAndWheelTurns) {
    Load({Obj("clicker", -100,
              {On(6, 50, 0), On(6, 12, 1), On(6, 53, 2), On(6, 60, 3), On(6, 56, 4), On(6, 13, 5), On(6, 61, 6)})});
    Spawn(0);
    Window_OnMouseMove(12, 34);
    Window_OnMouseDown(1, 12, 34);
    Window_OnWheelUp();
    Step(HandleMouse);
    EXPECT_EQ(Bodies(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(MousePositionX, 12);
    EXPECT_EQ(MousePositionY, 34);
    Step(HandleMouse);  // still held; the wheel turn is over
    EXPECT_EQ(Bodies(), (std::vector<int>{0}));
    Window_OnMouseUp(1, 12, 34);
    Window_OnWheelDown();
    Step(HandleMouse);
    EXPECT_EQ(Bodies(), (std::vector<int>{5, 4, 6}));  // global release before global left release

    Window_OnMouseDown(1, 12, 34);
    g_WindowVisible = false;
    Step(HandleMouse);
    EXPECT_TRUE(g_runs.empty());
}

}  // namespace
