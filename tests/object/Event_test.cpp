/*
 * Drives the event dispatcher with a small family of objects whose handlers record each run, then
 * checks which handler ran, for which instance and under what event state. LoadFamily installs the
 * objects, Spawn makes instances of them, and a dispatch call adds an EventRun to g_runs. A test
 * can set g_bodyAction to make a running handler dispatch again or change an object. The event
 * state, nesting depth, pending room request and error flags are globals, so the fixture resets
 * them around each test. Timeline moments use their own code table but are recorded in the same
 * way.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ObjectImageFixture.h"
#include "base/RunFlags.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Class.h"
#include "code/TimeLine_Main.h"
#include "world/object/Event.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "support/ErrorTrap.h"

namespace {

// Spawn takes an object's index in load order, so Spawn(2) makes a child and Spawn(3) a lone
// instance that inherits nothing.
class Events : public ObjectImage {
protected:
    void SetUp() override {
        ObjectImage::SetUp();
        // This is the idle state that ExpectStateRestored compares against, so the two must change
        // together.
        g_CurrentEvent.object = -1;
        g_CurrentEvent.type = 0;
        g_CurrentEvent.number = 0;
        g_EventNestingDepth = 0;
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
    }
    void TearDown() override {
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        // Tests point this at a CRoom local to the test body, which is gone by now, so it is
        // cleared before the base teardown runs.
        g_pCurrentRoom = nullptr;
        g_ErrorAbort = false;
        g_CodeExecutionEnabled = true;
        g_CurrentEvent.relative = false;
        g_VMRuntimeError = false;
        ObjectImage::TearDown();
    }
    // 0 grand (step 1, user event 0 -> 2), 1 parent (user event 0 -> 3),
    // 2 child (user event 0 -> 4), 3 lone (clean up 5, create 6, key press 188 -> 7).
    void LoadFamily() {
        // The second argument is the parent's index, negative for none: child (2) names 1, parent
        // (1) names 0, and the chain ends at grand. On takes the event type, its number and the
        // body number that shows up in EventRun.
        ASSERT_TRUE(LoadObjects({Obj("grand", -100, {On(3, 0, 1), On(7, 10, 2)}), Obj("parent", 0, {On(7, 10, 3)}),
                                 Obj("child", 1, {On(7, 10, 4)}),
                                 Obj("lone", -100, {On(12, 0, 5), On(0, 0, 6), On(9, 188, 7)})},
                                17));
    }
    // Checks the event and the depth only. The relative flag is left to the test that changes it.
    void ExpectStateRestored() {
        EXPECT_EQ(g_CurrentEvent.object, -1);
        EXPECT_EQ(g_CurrentEvent.type, 0);
        EXPECT_EQ(g_CurrentEvent.number, 0);
        EXPECT_EQ(g_EventNestingDepth, 0);
    }
    std::vector<int> Bodies() const {
        std::vector<int> bodies;
        for (const EventRun& r : g_runs) bodies.push_back(r.body);
        return bodies;
    }
};

TEST_F(Events, AnInheritedHandlerRunsWithTheAncestorAsEventObject) {
    LoadFamily();
    ObjectLists_Build();
    // The table index is the event type times 256, so step 0 is at 768. Parent and child count
    // there although only grand has the handler.
    ASSERT_EQ(g_EventObjectCount[3 * 256], 3u);  // the family, not the lone object
    CInstance* child = Spawn(2);
    CInstance* other = Spawn(3);
    // Object 2 has no step of its own, so the search goes 2, 1, 0 and finds body 1. The instance
    // stays the child while the event object becomes 0, the handler's owner.
    PerformEvent(child, other, 2, 3, 0);
    ASSERT_EQ(g_runs.size(), 1u);
    const EventRun& run = g_runs[0];
    EXPECT_EQ(run.body, 1);
    EXPECT_EQ(run.self, child);
    EXPECT_EQ(run.other, other);
    EXPECT_EQ(run.object, 0);
    EXPECT_EQ(run.type, 3);
    EXPECT_EQ(run.number, 0);
    EXPECT_EQ(run.depth, 1);
    ExpectStateRestored();
    // An event nobody handles runs nothing and leaves the state alone.
    PerformEvent(child, other, 2, 3, 1);
    EXPECT_EQ(g_runs.size(), 1u);
    ExpectStateRestored();
}

TEST_F(Events, InheritedCallsReachEachNextAncestorInTurn) {
    LoadFamily();
    // What event_inherited does: perform the running event for the parent
    // of the object whose handler is running.
    g_bodyAction = [](int, CInstance* self, CInstance* other) {
        // The next step up must start from the event object, not from the instance's own object.
        // The instance is a child at every level, so using its object would name parent each time
        // and never reach grand.
        ObjectDef* running = Object_Data(g_CurrentEvent.object);
        // Grand's parent is -100, which ends the chain here.
        if (running && running->parent >= 0)
            PerformEvent(self, other, running->parent, g_CurrentEvent.type, g_CurrentEvent.number);
    };
    CInstance* child = Spawn(2);
    PerformEvent(child, child, 2, 7, 10);
    // Each call is made from inside the previous handler, so the bodies run child first and the
    // depth grows from 1 to 3 instead of staying at 1.
    EXPECT_EQ(Bodies(), (std::vector<int>{4, 3, 2}));
    std::vector<int32_t> objects, depths;
    for (const EventRun& r : g_runs) {
        objects.push_back(r.object);
        depths.push_back(r.depth);
    }
    EXPECT_EQ(objects, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(depths, (std::vector<int32_t>{1, 2, 3}));
    ExpectStateRestored();
}

TEST_F(Events, The33rdNestedEventReportsTheRecursionAndEveryLevelUnwinds) {
    LoadFamily();
    CInstance* self = Spawn(3);
    std::vector<int32_t> objectsAfterReturn;
    g_bodyAction = [&](int, CInstance* s, CInstance* o) {
        // Nothing in this body stops the recursion: each create event starts another, and the
        // depth limit alone ends it.
        PerformEvent(s, o, 3, 0, 0);
        // Packs object and type into one number, 3 * 1000 + 0 = 3000. It is taken after the nested
        // call returns, so it shows what that call left behind.
        objectsAfterReturn.push_back(g_CurrentEvent.object * 1000 + g_CurrentEvent.type);
    };
    ErrorTrap trap;
    PerformEvent(self, self, 3, 0, 0);
    // The 33rd call reports the error and runs no body. The 32 bodies already running then each
    // return and add one entry, innermost first.
    EXPECT_EQ(g_runs.size(), 32u);
    EXPECT_EQ(g_runs.back().depth, 32);
    EXPECT_TRUE(trap.Says(
        "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting"));
    // Every level sees its own event state again once its nested call returns.
    EXPECT_EQ(objectsAfterReturn, std::vector<int32_t>(32, 3 * 1000 + 0));
    ExpectStateRestored();
}

TEST_F(Events, APendingRoomChangeFiltersEvents) {
    LoadFamily();
    CInstance* ordinary = Spawn(3);
    CInstance* kept = Spawn(3);
    kept->persistent = 1;
    CRoom room;
    struct Case {
        const char* what;
        CInstance* self;
        bool roomPersistent;
        int32_t type, subtype;
        bool runs;
    };
    // With a room change pending, step and key press are dropped for an ordinary instance in an
    // ordinary room. Persistence of either the instance or the room lets a step through, and
    // create and clean up pass without it.
    const Case cases[] = {
        {"step, ordinary", ordinary, false, 3, 0, false},
        {"step, persistent instance", kept, false, 3, 0, true},
        {"step, persistent room", ordinary, true, 3, 0, true},
        {"create, ordinary", ordinary, false, 0, 0, true},
        {"clean up, ordinary", ordinary, false, 12, 0, true},
        {"key press, ordinary", ordinary, false, 9, 188, false},
    };
    // Object 3 has create, clean up and key press; step comes from object 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_runs.clear();
        room.persistent = c.roomPersistent;
        g_pCurrentRoom = &room;
        // Set again for each case, so that no case depends on what the one before it left.
        g_PendingRoomRequest = 2;
        int32_t objectIndex = c.type == 3 ? 0 : 3;
        PerformEventFiltered(c.self, c.self, objectIndex, c.type, c.subtype);
        EXPECT_EQ(!g_runs.empty(), c.runs);
    }
    // No change pending: the key press above 128 fires.
    g_runs.clear();
    g_PendingRoomRequest = ROOM_REQUEST_NONE;
    PerformEventOn(ordinary, ordinary, 9, 188);
    EXPECT_EQ(Bodies(), (std::vector<int>{7}));
    // A null instance runs nothing, so the count stays at the one run from the call before.
    PerformEventOn(nullptr, ordinary, 9, 188);
    EXPECT_EQ(g_runs.size(), 1u);
    // While a script error is being reported clean up is held back.
    g_ErrorAbort = true;
    PerformEventFiltered(ordinary, ordinary, 3, 12, 0);
    EXPECT_EQ(g_runs.size(), 1u);
}

TEST_F(Events, PerformEventAllSkipsDestroyedAndDeactivatedInstances) {
    LoadFamily();
    CInstance* a = Spawn(3);
    CInstance* b = Spawn(3);
    CInstance* c = Spawn(3);
    CInstance* d = Spawn(3);
    // The instances are linked by hand as a, b, c, d, with the two to be skipped in the middle.
    // Reaching d shows that the walk goes on past them.
    a->next = b;
    b->next = c;
    c->next = d;
    b->destroyed = 1;
    c->deactivated = 1;
    CRoom room;
    room.activeInstances.head = a;
    g_pCurrentRoom = &room;
    PerformEventAll(0, 0);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].self, a);
    EXPECT_EQ(g_runs[1].self, d);
    g_runs.clear();
    g_PendingRoomRequest = ROOM_REQUEST_END_GAME;
    // Ending the game stops the create event too, although create passes the filter for a pending
    // change to room 2.
    PerformEventAll(0, 0);
    EXPECT_TRUE(g_runs.empty());
    a->next = b->next = c->next = nullptr;
    room.activeInstances.head = nullptr;  // the fixture owns the instances
}

int32_t g_scriptSawType = 0, g_scriptSawNumber = 0, g_scriptSawObject = 0;
// Scripts do not go through RecordingBody, so this one copies the event state into globals for the
// test to read.
RValue& MomentScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_scriptSawType = g_CurrentEvent.type;
    g_scriptSawNumber = g_CurrentEvent.number;
    g_scriptSawObject = g_CurrentEvent.object;
    return result;
}

// The position in this table matters: the moment written below refers to entry 0 and the script to
// entry 1. The script's signature differs from the table's routine type, so its pointer must be
// cast back to TNativeScriptRoutine before it is called.
NativeEntry g_timelineTable[] = {
    {"kvl_Timeline_tl_0", RecordingBody<0>},
    {"kvl_Script_scr_moment",
     reinterpret_cast<TNativeRoutine>(reinterpret_cast<void (*)()>(static_cast<TNativeScriptRoutine>(MomentScript)))},
};

TEST_F(Events, TimelineMomentsRunEventsAndScriptsUnderTheMomentEventType) {
    UseCodeTable(g_timelineTable, 2);
    TimeLine_Init();
    ImageWriter w;
    WriteChunk_SCPT(w, {{true, "scr_moment", 1}});
    WriteChunk_TMLN(w, {{true, "tl_first", {}}, {true, "tl", {{10, 0}}}});
    Install(w);
    uint32_t length = 0;
    const uint8_t* payload = Payload("SCPT", &length);
    // The scripts are loaded and prepared before the timelines, because the moment added below
    // refers to script 0.
    ASSERT_TRUE(Script_Load(payload, length));
    ASSERT_TRUE(Script_Prepare());
    payload = Payload("TMLN", &length);
    ASSERT_TRUE(TimeLine_Load(payload, length));
    TimeLine_Data(1)->AddScriptMoment(20, 0);  // entry 0 * 2 + 1: odd

    // A made-up non-null address with no instance behind it. It works only while the calls below
    // pass the pointer along without reading through it.
    CInstance* self = reinterpret_cast<CInstance*>(0x1000);
    PerformTimelineMoment(self, self, 1, 0);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].type, EVENT_TYPE_TIMELINE_MOMENT);
    // The event number is the moment's step, 10, not its index 0, and the event object is the
    // timeline's index.
    EXPECT_EQ(g_runs[0].number, 10);
    EXPECT_EQ(g_runs[0].object, 1);
    // A moment does not raise the nesting depth, whereas a handler run by PerformEvent at the top
    // level sees 1.
    EXPECT_EQ(g_runs[0].depth, 0);

    PerformTimelineMoment(self, self, 1, 1);
    EXPECT_EQ(g_scriptSawType, 100000);
    EXPECT_EQ(g_scriptSawNumber, 20);
    EXPECT_EQ(g_scriptSawObject, 1);
    ExpectStateRestored();

    g_runs.clear();
    // Zero is a pending request too, distinct from ROOM_REQUEST_NONE, and it holds the moment
    // back.
    g_PendingRoomRequest = 0;
    PerformTimelineMoment(self, self, 1, 0);
    EXPECT_TRUE(g_runs.empty());
    PerformTimelineMoment(self, self, 7, 0);  // no such timeline
    TimeLine_Free();
    Script_Free();
}

// A pass looks each object's handler up once, but an event that changes an
// object's parent part way through is seen by the instances after it.
TEST_F(Events, AnEventPassSeesAParentChangedByAnEarlierEvent) {
    LoadFamily();
    ObjectLists_Build();
    CInstance* first = Spawn(2);
    CInstance* second = Spawn(2);
    CInstance* ofParent = Spawn(1);
    // The child's step is inherited from grand; the first run moves the
    // child under lone, which has no step.
    g_bodyAction = [](int body, CInstance*, CInstance*) {
        // The run is recorded before this action is called, so a size of 1 means the first run.
        // Later runs leave the parent alone.
        if (body == 1 && g_runs.size() == 1) Object_Data(2)->SetParent(3);
    };
    EventPass pass(EVENT_STEP, 0);
    // First finds grand's step through 2, 1, 0. Second then searches from lone and finds none,
    // while ofParent still goes 1, 0, which makes two runs in all.
    for (CInstance* instance : {first, second, ofParent}) pass.PerformOn(instance);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].self, first);
    EXPECT_EQ(g_runs[1].self, ofParent);
    EXPECT_EQ(g_runs[1].object, 0);
    ExpectStateRestored();
}

// The dispatch and a pass run a handler the same way: the event set, the
// action-relative and runtime-error flags cleared during the run, the state
// back afterwards, and nothing at all while code execution is off.
TEST_F(Events, TheDispatchAndAPassRunAHandlerAlike) {
    LoadFamily();
    ObjectLists_Build();
    CInstance* child = Spawn(2);
    std::vector<bool> flagsSeen;
    g_bodyAction = [&](int, CInstance*, CInstance*) {
        flagsSeen.push_back(g_CurrentEvent.relative);
        flagsSeen.push_back(g_VMRuntimeError);
    };
    for (bool enabled : {true, false}) {
        g_CodeExecutionEnabled = enabled;
        // Both flags are raised before each round, so a handler that sees false proves they were
        // cleared for its run.
        g_CurrentEvent.relative = true;
        g_VMRuntimeError = true;
        PerformEvent(child, child, 2, EVENT_STEP, 0);
        {
            // The pass has its own scope, so it is gone before the state is checked.
            EventPass pass(EVENT_STEP, 0);
            pass.PerformOn(child);
            pass.PerformOn(child);
        }
        EXPECT_TRUE(g_CurrentEvent.relative);
        // Unlike the relative flag, the runtime-error flag is not put back: it stays false after a
        // run, and stays true when execution is off because nothing touched it.
        EXPECT_EQ(g_VMRuntimeError, !enabled);
        ExpectStateRestored();
    }
    g_CodeExecutionEnabled = true;
    // One run from the dispatch and two from the pass. Each adds two flags, hence the six false
    // values below.
    ASSERT_EQ(g_runs.size(), 3u);  // none while execution was off
    for (const EventRun& run : g_runs) {
        EXPECT_EQ(run.object, 0);
        EXPECT_EQ(run.type, EVENT_STEP);
        EXPECT_EQ(run.depth, 1);
    }
    EXPECT_EQ(flagsSeen, std::vector<bool>(6, false));
}

}  // namespace
