/*
 * Runs the instance commands in a bare room holding two loaded objects, whose event handlers are
 * numbered bodies rather than scripts. Each run event is recorded in g_runs, so a test clears that
 * list, issues a command and compares the bodies and selves in order; g_bodyAction lets it act
 * from inside an event. Events run at once, but bookkeeping lags behind: UpdateActiveLists moves
 * changed instances between object lists, and the room's DeleteMarkedInstances removes those
 * marked destroyed. The last test reaches the commands through the registered built-ins, with
 * script values as arguments.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "world/object/Event.h"
#include "world/object/Function_Game.h"
#include "world/object/InstanceChange.h"
#include "world/object/Instance_Command.h"
#include "object/ObjectImageFixture.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "run/Builtin_Order.h"
#include "run/Run_Event.h"
#include "run/Run_Step.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

namespace {

// Objects whose event tables reach the pre-create type.
ObjectRecord Full(ObjectRecord o) {
    // Fifteen types cover the indices 0 to 14. The record arrives by value, so the caller's own
    // copy keeps its count.
    o.typeCount = 15;
    return o;
}

// Object 0 "spark": pre-create -> 0, create -> 1, destroy -> 2, clean up -> 3,
// step -> 4. Object 1 "ember": pre-create -> 5, create -> 6, step -> 7.
class InstanceCommands : public ObjectImage {
protected:
    // Owned here and merely pointed to by g_pCurrentRoom, so that pointer has to be cleared when
    // the room goes.
    std::unique_ptr<CRoom> room;

    // The room has to be current before a command runs, since the commands create into it. Lists
    // deferred by an earlier test are emptied as well, because they are global state.
    void SetUp() override {
        ObjectImage::SetUp();
        room = std::make_unique<CRoom>();
        g_pCurrentRoom = room.get();
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        g_IsVersion2 = false;
        ResetDeferredLists();
        // The next instance gets 100001, the id that the tests below spell out.
        SetLastInstanceID(100000);
        ASSERT_TRUE(LoadObjects({Full(Obj("spark", -100,
                                     {On(EVENT_PRE_CREATE, 0, 0), On(EVENT_CREATE, 0, 1), On(EVENT_DESTROY, 0, 2),
                                      On(EVENT_CLEANUP, 0, 3), On(EVENT_STEP, 0, 4)})),
                                 Full(Obj("ember", -100,
                                     {On(EVENT_PRE_CREATE, 0, 5), On(EVENT_CREATE, 0, 6), On(EVENT_STEP, 0, 7)}))}));
        ObjectLists_Build();
    }
    void TearDown() override {
        // Emptied while the instances still exist, so that no pending entry outlives the instance
        // it was queued for.
        ResetDeferredLists();
        room.reset();  // its instances go before their objects
        g_pCurrentRoom = nullptr;
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        ObjectImage::TearDown();
    }

    static std::vector<int> Bodies() { return RecordedBodies(); }
    static std::vector<CInstance*> Selves() { return RecordedSelves(); }
    // Walks the room's linked list from its head without looking at the destroyed mark, so an
    // instance shows up here until the sweep unlinks it.
    std::vector<CInstance*> RoomOrder() const {
        std::vector<CInstance*> order;
        for (CInstance* i = room->activeInstances.head; i; i = i->next) order.push_back(i);
        return order;
    }
    CLayer* AddLayer(int32_t id, int32_t depth, const char* name) {
        // A layer as a room entry gives it: its own id, a name it does not own.
        CLayer* layer = Layer_NewLayer();
        layer->id = id;
        layer->depth = depth;
        // The cast just fits the field's type. The text must outlive the layer, which holds for
        // the string literals passed in.
        layer->name = const_cast<char*>(name);
        Layer_Insert(room.get(), layer);
        return layer;
    }
};

TEST_F(InstanceCommands, CreationEntersTheRoomThenRunsPreCreateAndCreate) {
    CInstance* made = Command_Create(0, 10, 20);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->id, 100001);
    EXPECT_FLOAT_EQ(made->x, 10);
    EXPECT_FLOAT_EQ(made->y, 20);
    EXPECT_EQ(made->create_done, 1);
    // Body 0 is spark's pre-create event and body 1 its create event; both run inside
    // Command_Create, before it returns.
    ASSERT_EQ(Bodies(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Selves(), (std::vector<CInstance*>{made, made}));
    EXPECT_EQ(g_runs[0].type, EVENT_PRE_CREATE);
    EXPECT_EQ(g_runs[1].type, EVENT_CREATE);
    EXPECT_EQ(RoomOrder(), (std::vector<CInstance*>{made}));
    EXPECT_EQ(Instance_FindById(100001), made);
    // A created instance joins its object's list at once, unlike a changed one, which waits for
    // UpdateActiveLists.
    EXPECT_EQ(Object_Data(0)->instances.count, 1);

    CInstance* deep = Command_CreateDepth(1, 0, 0, -50);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->id, 100002);
    EXPECT_FLOAT_EQ(deep->depth, -50);
    EXPECT_EQ(RoomOrder(), (std::vector<CInstance*>{deep, made}));  // ascending depth
}

TEST_F(InstanceCommands, CreationOnALayerByIdOrByNameAndItsFailures) {
    AddLayer(7, 300, "Ground");
    CInstance* byId = Command_CreateLayer(0, 1, 2, 7);
    ASSERT_NE(byId, nullptr);
    // The depth is the layer's 300, as the call itself passes no depth.
    EXPECT_FLOAT_EQ(byId->depth, 300);
    EXPECT_EQ(byId->layer, 7);
    // Layer names match without regard to case, so "gROUND" finds "Ground".
    CInstance* byName = Command_CreateLayerByName(1, 1, 2, "gROUND");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->layer, 7);

    ErrorTrap trap;
    // Drops the creation events of the two successful calls, so the empty check below speaks for
    // the failed ones.
    g_runs.clear();
    EXPECT_EQ(Command_CreateLayer(0, 0, 0, 8), nullptr);  // printed, not an error
    EXPECT_FALSE(trap.Raised());
    EXPECT_EQ(Command_CreateLayerByName(0, 0, 0, "sky"), nullptr);
    EXPECT_TRUE(trap.Says("instance_create_layer :: specified layer \"sky\" does not exist"));
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_QUIT);  // fatal
    EXPECT_TRUE(g_runs.empty());
    // Still the two instances made above: neither failure left one behind.
    EXPECT_EQ(room->activeInstances.count, 2);
}

TEST_F(InstanceCommands, CreatingAMissingObjectReportsAndMakesNothing) {
    ErrorTrap trap;
    EXPECT_EQ(Command_Create(9, 0, 0), nullptr);
    EXPECT_TRUE(trap.Says("Creating instance for non-existing object: 9"));
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE);  // not fatal
    EXPECT_EQ(Command_CreateDepth(-1, 0, 0, 0), nullptr);
    EXPECT_TRUE(trap.Says("Creating instance for non-existing object: -1"));
    EXPECT_EQ(room->activeInstances.count, 0);
    // The object is checked before an id is drawn, so a failed creation leaves no gap in the
    // numbering.
    EXPECT_EQ(g_LastInstanceID, 100000u);  // no id taken
}

TEST_F(InstanceCommands, DestructionRunsItsEventsOnceAndOnlyMarks) {
    CInstance* made = Command_Create(0, 0, 0);
    g_runs.clear();
    Command_Destroy(made);
    // The instance is already marked, so this second call runs no events: bodies 2 and 3 appear
    // once each.
    Command_Destroy(made);
    ASSERT_EQ(Bodies(), (std::vector<int>{2, 3}));
    EXPECT_EQ(g_runs[1].type, EVENT_CLEANUP);
    EXPECT_EQ(made->destroyed, 1);
    EXPECT_EQ(RoomOrder(), (std::vector<CInstance*>{made}));  // until the room's sweep
    // The sweep takes the instance out of the room, its object's list and the id lookup together.
    room->DeleteMarkedInstances();
    EXPECT_TRUE(RoomOrder().empty());
    EXPECT_EQ(Object_Data(0)->instances.count, 0);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
}

TEST_F(InstanceCommands, AnInstanceDestroyedInItsCreateEventIsStillReturned) {
    g_bodyAction = [](int body, CInstance* self, CInstance*) {
        // Body 1 is the create event, so the destruction happens while Command_Create is still at
        // work.
        if (body == 1) Command_Destroy(self);
    };
    CInstance* made = Command_Create(0, 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->destroyed, 1);
    // The destroy and clean-up events run nested in the create event. The returned pointer stays
    // usable because destruction marks the instance and leaves freeing to the sweep.
    EXPECT_EQ(Bodies(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(InstanceCommands, ChangingRunsBothObjectsEventsAndMovesListsAfterTheStage) {
    CInstance* made = Command_Create(0, 5, 6);
    // A value that neither object sets, to show that the change carries the instance's state over.
    made->alarm[3] = 9;
    g_runs.clear();
    Command_ChangeInstance(made, 0, true);  // its own object: nothing
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(g_InstanceChangeCount, 0);

    Command_ChangeInstance(made, 1, true);
    // The old object's destroy and clean-up events (2, 3) come before the new one's pre-create and
    // create (5, 6). The instance survives them: it keeps its id, position and alarms and isn't
    // marked destroyed.
    EXPECT_EQ(Bodies(), (std::vector<int>{2, 3, 5, 6}));
    EXPECT_EQ(made->object_index, 1);
    EXPECT_EQ(made->id, 100001);
    EXPECT_FLOAT_EQ(made->x, 5);
    EXPECT_EQ(made->alarm[3], 9);
    EXPECT_EQ(made->destroyed, 0);
    EXPECT_EQ(Object_Data(0)->instances.count, 1);  // lists change later
    UpdateActiveLists();
    EXPECT_EQ(Object_Data(0)->instances.count, 0);
    EXPECT_EQ(Object_Data(1)->instances.count, 1);

    g_runs.clear();
    HandleStep(0);
    // After the move the step event is ember's body 7, not spark's body 4.
    EXPECT_EQ(Bodies(), (std::vector<int>{7}));
}

TEST_F(InstanceCommands, ChangingWithoutEventsAndBackWithinOneStage) {
    CInstance* made = Command_Create(0, 0, 0);
    g_runs.clear();
    Command_ChangeInstance(made, 1, false);
    Command_ChangeInstance(made, 0, false);
    EXPECT_TRUE(g_runs.empty());
    // Two changes of one instance share a single pending entry, so the update doesn't enter it in
    // a list twice.
    EXPECT_EQ(g_InstanceChangeCount, 1);
    UpdateActiveLists();
    EXPECT_EQ(Object_Data(0)->instances.count, 1);
    EXPECT_EQ(Object_Data(1)->instances.count, 0);
    EXPECT_EQ(RoomOrder(), (std::vector<CInstance*>{made}));
}

// The clean-up event that follows is the new object's, which has none.
TEST_F(InstanceCommands, ChangingAnInstanceBeingDestroyedRunsOnlyTheNewCreateEvents) {
    CInstance* made = Command_Create(0, 0, 0);
    g_runs.clear();
    g_bodyAction = [](int body, CInstance* self, CInstance*) {
        if (body == 2) Command_ChangeInstance(self, 1, true);
    };
    Command_Destroy(made);
    // Spark's destroy event (2) performs the change, which runs ember's 5 and 6 but doesn't start
    // spark's destroy and clean-up events a second time.
    EXPECT_EQ(Bodies(), (std::vector<int>{2, 5, 6}));
    // The change doesn't revive the instance; its destruction carries on.
    EXPECT_EQ(made->destroyed, 1);
}

TEST_F(InstanceCommands, ChangingIntoAMissingObjectChangesNothing) {
    ErrorTrap trap;
    CInstance* made = Command_Create(0, 0, 0);
    g_runs.clear();
    Command_ChangeInstance(made, 12, true);
    EXPECT_TRUE(trap.Says("Asking to change into non-existing object: 12"));
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE);
    // The target is checked before the events and the index, so the instance stays a spark.
    EXPECT_EQ(made->object_index, 0);
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(InstanceCommands, AnInstanceDeletedBeforeItsChangeAppliesLeavesNoTrace) {
    CInstance* made = Command_Create(0, 0, 0);
    Command_ChangeInstance(made, 1, false);
    // Removing the instance must also withdraw its pending change. Otherwise the update at the end
    // would work on an instance that is gone.
    room->RemoveInstance(made);
    EXPECT_EQ(g_InstanceChangeCount, 0);
    EXPECT_EQ(PendingCreates.count, 0);
    EXPECT_EQ(Object_Data(0)->instances.count, 0);
    EXPECT_EQ(Object_Data(1)->instances.count, 0);
    UpdateActiveLists();
}

TEST_F(InstanceCommands, DestroyingDuringItsOwnStepIsSafeAndNewInstancesWaitForTheNextPass) {
    CInstance* a = Command_Create(0, 0, 0);
    CInstance* b = Command_Create(0, 0, 0);
    CInstance* c = Command_Create(0, 0, 0);
    CInstance* made = nullptr;
    g_runs.clear();
    g_bodyAction = [&](int body, CInstance* self, CInstance*) {
        // The events started by the commands below come through this action too; without the
        // return they would destroy and create again.
        if (body != 4) return;
        Command_Destroy(self);
        // True for one step event, so exactly one new instance is made.
        if (self == a) {
            Command_Destroy(b);  // not yet visited: the walk passes over it
            made = Command_Create(0, 0, 0);
        }
    };
    HandleStep(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Selves(), (std::vector<CInstance*>{a, a, a, b, b, made, made, c, c, c}));
    // Reads as a's step, destroy and clean-up (4, 2, 3), b's destroy and clean-up (2, 3), the new
    // instance's creation (0, 1), then c's 4, 2, 3. No 4 belongs to b or to the new instance.
    EXPECT_EQ(Bodies(), (std::vector<int>{4, 2, 3, 2, 3, 0, 1, 4, 2, 3}));
    UpdateActiveLists();
    room->DeleteMarkedInstances();
    EXPECT_EQ(RoomOrder(), (std::vector<CInstance*>{made}));
    g_runs.clear();
    // Without the action the survivor can step without destroying itself.
    g_bodyAction = nullptr;
    HandleStep(0);
    EXPECT_EQ(Selves(), (std::vector<CInstance*>{made}));
}

TEST_F(InstanceCommands, SnapRoundsHalvesToEven) {
    struct Case {
        float x, hsnap, expected;
    };
    // 24 / 16 is 1.5 and rounds to 2, giving 32; 40 / 16 is 2.5 and also rounds to 2, giving 32. 8
    // / 16 is 0.5 and rounds to 0. A step of zero or less leaves that axis alone.
    const Case cases[] = {{23.9f, 16, 16}, {24, 16, 32}, {8, 16, 0}, {40, 16, 32}, {-8, 16, 0},
                          {23.9f, 0, 23.9f}, {23.9f, -4, 23.9f}, {5, 2, 4}, {7, 2, 8}};
    CInstance* made = Command_Create(0, 0, 0);
    for (const Case& c : cases) {
        made->SetPosition(c.x, 3);
        Command_Snap(made, c.hsnap, 0);
        EXPECT_FLOAT_EQ(made->x, c.expected) << c.x << " on " << c.hsnap;
        EXPECT_FLOAT_EQ(made->y, 3);
    }
    made->SetPosition(1, 10);
    Command_Snap(made, 0, 4);
    EXPECT_FLOAT_EQ(made->x, 1);
    // 10 / 4 is 2.5, which rounds to 2, giving 8.
    EXPECT_FLOAT_EQ(made->y, 8);
}

TEST_F(InstanceCommands, WrapMovesOnlyInstancesHeadingOutOfTheRoom) {
    struct Case {
        float x, hspeed, expected;
    };
    // The room is 640 wide: -10 going left becomes 630, and 650 going right becomes 10. At -10 an
    // instance that stands still or moves right stays, as does one at 639, which is still inside.
    const Case cases[] = {{-10, -1, 630}, {640, 1, 0}, {650, 2, 10}, {-10, 1, -10}, {-10, 0, -10}, {639, 1, 639}};
    CInstance* made = Command_Create(0, 0, 0);
    for (const Case& c : cases) {
        // The y of -5 lies outside as well, to show that a horizontal wrap leaves it alone.
        made->SetPosition(c.x, -5);
        made->SetHSpeed(c.hspeed);
        made->SetVSpeed(0);
        Command_Wrap(made, true, false);
        EXPECT_FLOAT_EQ(made->x, c.expected) << c.x << " at " << c.hspeed;
        EXPECT_FLOAT_EQ(made->y, -5);
    }
    made->SetPosition(0, 480);
    made->SetHSpeed(0);
    made->SetVSpeed(3);
    Command_Wrap(made, false, true);
    EXPECT_FLOAT_EQ(made->y, 0);
}

TEST_F(InstanceCommands, MoveTowardsAPointKeepsTheGivenSpeed) {
    CInstance* made = Command_Create(0, 1, 1);
    Command_MoveTowardsPoint(made, 4, -3, 10);
    EXPECT_FLOAT_EQ(made->speed, 10);
    // From (1, 1) to (4, -3) is (3, -4), of length 5. Scaled to speed 10 that gives (6, -8).
    EXPECT_NEAR(made->hspeed, 6, 1e-4);
    EXPECT_NEAR(made->vspeed, -8, 1e-4);
}

// Calls a registered routine the way a script would, with the same instance as self and other. The
// arguments come by value because the routine takes a mutable array.
RValue CallBuiltin(const char* name, CInstance* self, std::vector<RValue> args) {
    const TRoutine routine = RoutineNamed(name);
    RValue result;
    result.kind = VALUE_UNDEFINED;
    routine(result, self, self, (int)args.size(), args.data());
    return result;
}

RValue Real(double d) {
    RValue v;
    v.kind = VALUE_REAL;
    v.val = d;
    return v;
}

TEST_F(InstanceCommands, TheBuiltinsAnswerIdsAndDestroyTheirTargets) {
    RegisterBuiltinGroup("Game..");
    CInstance* caller = Command_Create(0, 0, 0);
    // The caller took 100001, so this instance gets 100002.
    EXPECT_EQ(CallBuiltin("instance_create", caller, {Real(1), Real(2), Real(1)}).val, 100002);
    EXPECT_EQ(CallBuiltin("instance_create", caller, {Real(1), Real(2), Real(5)}).val, -1);
    // A missing layer answers -4, whereas the missing object above answers -1.
    EXPECT_EQ(CallBuiltin("instance_create_layer", caller, {Real(1), Real(2), Real(3), Real(1)}).val, -4);

    caller->SetPosition(-1, 0);
    CallBuiltin("move_wrap", caller, {Real(1), Real(0), Real(0)});
    // -1 + 640 is 639. The test gives the caller no speed, so the built-in, unlike Command_Wrap
    // above, doesn't ask for a heading.
    EXPECT_FLOAT_EQ(caller->x, 639);

    g_runs.clear();
    const RValue copy = CallBuiltin("instance_copy", caller, {Real(1)});
    CInstance* twin = Instance_FindById((int32_t)copy.val);
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin, caller);
    EXPECT_FLOAT_EQ(twin->x, 639);
    // The argument 1 asks for events, so the copy runs spark's pre-create and create.
    EXPECT_EQ(Bodies(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Object_Data(0)->instances.count, 2);

    // Without perf only the clean-up event runs; the default target is the caller.
    g_runs.clear();
    // The target 0 is spark's object index, so both the caller and its twin are destroyed, and
    // body 3 runs twice.
    CallBuiltin("instance_destroy", caller, {Real(0), Real(0)});
    EXPECT_EQ(Bodies(), (std::vector<int>{3, 3}));
    EXPECT_TRUE(caller->destroyed && twin->destroyed);
    g_runs.clear();
    CInstance* ember = Instance_FindById(100002);
    CallBuiltin("instance_destroy", ember, {});
    EXPECT_TRUE(ember->destroyed);
    EXPECT_TRUE(g_runs.empty());  // the ember has no destroy events
    Function_Free();
}

}  // namespace
