// The asynchronous result queue and the event, alarm, variable, speed and
// debug-output built-ins, run against objects whose events are native bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Console.h"
#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "code/EventState.h"
#include "base/Timing.h"
#include "code/Variable_BuiltIn.h"
#include "world/object/InstanceList.h"
#include "base/DS_Map.h"
#include "base/DsMapBuilders.h"
#include "base/Support_Data_Structures.h"
#include "io/AsyncMap.h"
#include "io/HTTP_Request.h"
#include "world/object/Event.h"
#include "world/object/Function_Misc.h"
#include "object/ObjectImageFixture.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "run/Builtin_Order.h"
#include "run/Run_Async.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

namespace {

// Calls built-ins by name and posts records to the asynchronous queue, then checks what the event
// bodies of loaded objects saw. The fixture registers a single group of functions, sets a current
// room and clears the global state again after each test. A test loads objects, spawns instances
// and, where it matters, installs g_bodyAction to run inside each event body. Posted maps wait in
// g_AsyncRequests until HandleAsyncEvents raises their events on the test's own thread, with
// g_AsyncLoad naming the map for the length of the event.
constexpr int32_t EV_SYSTEM_EVENT = 75;
// Like the number above, this is used twice: as the event number a listener handles under
// EVENT_OTHER, and as the subtype a posted map carries. Delivery depends on the two being equal.
constexpr int32_t EV_STEAM = 69;

// The instance may be null for built-ins that need none, as the game speed and global variable
// tests do.
RValue Call(const char* name, CInstance* self, std::vector<RValue> values = {}) {
    return CallBuiltin(name, std::move(values), self);
}

// Most of what these tests touch is global, so SetUp and TearDown bracket each test with a known
// state: one registered group, no map being delivered, no queued records and a fresh speed timer.
class MiscFixture : public ObjectImage {
protected:
    CRoom room;
    // The "tag" of the map async_load named in each event (-1 when it named
    // none), and the handles themselves.
    std::vector<int32_t> loads;
    // Grows in step with loads. It is kept so that a test can ask, after delivery, whether the
    // maps are gone.
    std::vector<int32_t> handles;

    // The base fixture is set up first. The function table is then emptied before the group is
    // registered, so that its rows start at index 0.
    void SetUp() override {
        ObjectImage::SetUp();
        Function_Free();
        RegisterBuiltinGroup("Misc..");
        g_pCurrentRoom = &room;
        // The value -1 means that no map is being delivered, which is also what an event outside a
        // delivery must see.
        g_AsyncLoad = -1;
    }
    void TearDown() override {
        // Some tests leave unfinished records in the queue on purpose; without this they would
        // still be there for the next test.
        Async_FreePending();
        // The room is a member of the fixture and dies with it, so the global pointer must not
        // outlive the test.
        g_pCurrentRoom = nullptr;
        // game_set_speed writes to this global timer, so a speed set in one test would otherwise
        // carry over.
        g_FrameTiming.gameSpeed = GameSpeedTimer{};
        Function_Free();
        ObjectImage::TearDown();
    }
    // A failed load returns from here before the object lists are built.
    void Load(const std::vector<ObjectRecord>& objects) {
        ASSERT_TRUE(LoadObjects(objects));
        ObjectLists_Build();
    }
    // The tag has to be read inside the event body, because the map is freed as soon as its event
    // is over.
    void RecordAsyncLoads() {
        g_bodyAction = [this](int, CInstance*, CInstance*) {
            handles.push_back(g_AsyncLoad);
            loads.push_back(TagOf(g_AsyncLoad));
        };
    }
    static int32_t TagOf(int32_t handle) {
        // Held until the tag has been read, since the element pointer refers into the map and
        // another thread may be working on the table.
        DsMutexLock lock;
        CDS_Map* map = DsMap_Get(handle);
        // A missing map and a map without a tag both give -1, so a test's own tags must not be
        // negative.
        if (!map) return -1;
        const DsMapElement* tag = map->Find(RValue::String("tag"));
        return tag ? (int32_t)tag->value.val : -1;
    }
    // Posts a new map holding the tag, as a producer on any thread does.
    static int32_t PostTagged(int32_t tag, int32_t subtype) {
        // The returned handle is only a number to compare. When deliveries run at the same time,
        // the map may already have been delivered and freed before this returns.
        const int32_t map = AsyncMap_Create({{"tag", tag}});
        Async_PostDsMapEvent(map, subtype);
        return map;
    }
};

TEST_F(MiscFixture, TheGroupRegistersItsRowsInOrderAroundTheDateRows) {
    std::vector<std::string> names;
    for (int i = 0; i < g_Functions.count; ++i) names.push_back(g_Functions.entries[i].name);
    // The external rows come after the event rows (left out here by the
    // fixture's flags or not, they are checked with their library).
    auto externals = std::find(names.begin(), names.end(), "window_handle");
    ASSERT_NE(externals, names.end());
    // Drops whatever lies between the four event rows and window_handle, so the list below holds
    // for any number of external rows, including none.
    names.erase(names.begin() + 4, externals);
    const std::vector<std::string> head = {
        "event_inherited", "event_perform", "event_user", "event_perform_object", "window_handle", "window_device",
        "show_debug_message", "show_debug_overlay", "debug_event", "debug_get_callstack", "set_program_priority",
        "set_application_title", "alarm_set", "alarm_get", "variable_global_exists", "variable_global_get",
        "variable_global_set", "variable_instance_exists", "variable_instance_get", "variable_instance_set",
        "variable_instance_get_names", "clipboard_has_text", "clipboard_set_text", "clipboard_get_text",
        "date_current_datetime"};
    // Guards the range taken below and the reads counted from the end, which need at least this
    // many names.
    ASSERT_GE(names.size(), head.size() + 2);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + (long)head.size()), head);
    // Of the date rows only the first, at the end of the list above, and this last one are pinned;
    // the rows between are not compared here.
    EXPECT_EQ(names[names.size() - 3], "date_get_timezone");
    EXPECT_EQ(names[names.size() - 2], "game_set_speed");
    EXPECT_EQ(names.back(), "game_get_speed");
    // Read from the function table itself, because the copied names have had rows removed and no
    // longer share its indices.
    EXPECT_EQ(g_Functions.entries[g_Functions.count - 1].flag, 1);
}

// ---- The asynchronous queue ----

TEST_F(MiscFixture, MapsPostedFromFourThreadsArriveInOrderAndNoneIsLost) {
    Load({Obj("listener", -1, {On(EVENT_OTHER, EV_SYSTEM_EVENT, 0)})});
    Spawn(0);
    RecordAsyncLoads();
    // The tag is thread * 1000 + post, so the number of posts must stay below 1000 for the two
    // parts to separate: 2017 is post 17 of thread 2.
    constexpr int kThreads = 4, kPosts = 250;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop changes it while the worker runs; the
        // counter is shared and therefore atomic.
        threads.emplace_back([t, &finished] {
            for (int i = 0; i < kPosts; ++i) PostTagged(t * 1000 + i, EV_SYSTEM_EVENT);
            // Raised only after the thread's last post, so the loop below keeps delivering until
            // all the posting is done.
            ++finished;
        });
    }
    // Deliveries run while the workers post.
    while (finished < kThreads) HandleAsyncEvents();
    for (auto& th : threads) th.join();
    // Picks up maps that were posted after the last pass of the loop had looked at the queue.
    HandleAsyncEvents();

    ASSERT_EQ(loads.size(), (size_t)(kThreads * kPosts));
    // Holds the next post number expected from each thread. Order is required only within a
    // thread, since the four may interleave in any way.
    int next[kThreads] = {};
    for (int32_t map : loads) {
        const int t = map / 1000;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(map % 1000, next[t]) << "thread " << t;
        // Continues from the number just seen, so a single lost map gives one failure and not one
        // for every map after it.
        next[t] = map % 1000 + 1;
    }
    EXPECT_EQ(g_AsyncLoad, -1);
    EXPECT_EQ(g_AsyncRequests.pending, nullptr);
    // Each map delivered was freed after its event (maps a test before this
    // one left in the table are not this test's).
    DsMutexLock lock;
    for (int32_t handle : handles) EXPECT_EQ(g_Ds.maps.Get(handle), nullptr) << handle;
}

TEST_F(MiscFixture, AsyncLoadNamesTheMapOnlyDuringItsEvent) {
    Load({Obj("listener", -1, {On(EVENT_OTHER, EV_SYSTEM_EVENT, 0), On(EVENT_OTHER, EV_STEAM, 1),
                               On(EVENT_STEP, 0, 2)})});
    CInstance* self = Spawn(0);
    RecordAsyncLoads();
    PostTagged(5, EV_SYSTEM_EVENT);
    PostTagged(6, EV_STEAM);
    const int32_t unraised = PostTagged(7, 65);  // no such event: nothing is raised
    HandleAsyncEvents();
    EXPECT_EQ(loads, (std::vector<int32_t>{5, 6}));
    // Each map lives only during its event, the unraised one included.
    for (int32_t handle : handles) EXPECT_EQ(DsMap_Get(handle), nullptr);
    EXPECT_EQ(DsMap_Get(unraised), nullptr);
    EXPECT_EQ(g_runs[0].body, 0);
    EXPECT_EQ(g_runs[1].body, 1);
    // The step event runs outside any delivery, so the same recording body now notes -1.
    PerformEvent(self, self, 0, EVENT_STEP, 0);
    EXPECT_EQ(loads.back(), -1);
    EXPECT_EQ(g_AsyncRequests.pending, nullptr);
}

TEST_F(MiscFixture, ARecordNotAppendedIsDeliveredFirst) {
    Load({Obj("listener", -1, {On(EVENT_OTHER, EV_SYSTEM_EVENT, 0)})});
    Spawn(0);
    RecordAsyncLoads();
    PostTagged(1, EV_SYSTEM_EVENT);
    // This record is built by hand, with the same kind of map and subtype that a post would carry.
    auto* data = new AsyncEventData{AsyncMap_Create({{"tag", 2}}), EV_SYSTEM_EVENT, -1};
    // The last argument is false, so the record is put in front of the queue: tag 2 is delivered
    // before tag 1 although 1 was posted earlier. The function passed before the data deletes the
    // event data, which the record does not know the type of.
    auto* first = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncEvent_Completion,
                                       [](HTTP_REQ_CONTEXT* r) { delete static_cast<AsyncEventData*>(r->user_data); },
                                       data, false);
    // No transfer runs behind this record, so its state is set by hand; a record that is not done
    // would stay in the queue.
    first->state = HTTP_REQ_STATE_DONE;
    // A record that is not finished stays.
    auto* pending = new HTTP_REQ_CONTEXT("http://example.invalid/", 16, nullptr, nullptr, nullptr, true);
    HandleAsyncEvents();
    EXPECT_EQ(loads, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(g_AsyncRequests.pending, pending);
    // Index 15 is the last byte of the 16 asked for, so this also shows that the buffer has its
    // full size.
    EXPECT_EQ(pending->buffer[15], 0xFF);
    // The id counter has moved exactly one past the newest record.
    EXPECT_EQ(pending->id, g_AsyncRequests.nextId - 1);
}

TEST_F(MiscFixture, ResponseHeadersFillTheRecordsOwnMap) {
    auto* request = new HTTP_REQ_CONTEXT("http://example.invalid/", 0, nullptr, nullptr, nullptr, false);
    // Two entries are expected from these lines. The status line and X-Odd have no colon followed
    // by a space and are skipped, X-Pair is split at its first such place only, and the second
    // Content-Type does not replace the first.
    request->ParseHeaders("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Odd:no-space\r\n"
                          "X-Pair: a: b\r\nContent-Type: again\r\n\r\n");
    DsMutexLock lock;
    CDS_Map* map = DsMap_Get(request->map);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 2);
    auto text = [&](const char* key) {
        const DsMapElement* e = map->Find(RValue::String(key));
        // The marker keeps a missing or non-string entry apart from a header whose value is empty.
        return e && e->value.Kind() == VALUE_STRING ? std::string(ValueStringText(e->value)) : std::string("<none>");
    };
    EXPECT_EQ(text("Content-Type"), "text/plain");  // the first value stays
    EXPECT_EQ(text("X-Pair"), "a: b");
    // The handle is copied first because freeing the queue deletes the record that holds it.
    const int32_t own = request->map;
    Async_FreePending();
    EXPECT_EQ(DsMap_Get(own), nullptr);
}

TEST_F(MiscFixture, AProgressReportNamesTheTransferEveryStep) {
    Load({Obj("listener", -1, {On(EVENT_OTHER, 62, 0)})});
    Spawn(0);
    std::vector<std::string> seen;
    // The fields are read during the event and kept as text, because the map does not outlast it.
    g_bodyAction = [&](int, CInstance*, CInstance*) {
        DsMutexLock lock;
        CDS_Map* map = DsMap_Get(g_AsyncLoad);
        ASSERT_NE(map, nullptr);
        auto num = [&](const char* key) { return map->Find(RValue::String(key))->value.val; };
        seen.push_back(std::string(ValueStringText(map->Find(RValue::String("url"))->value)) + " " +
                       std::to_string((int)num("id")) + " " + std::to_string((int)num("status")) + " " +
                       std::to_string((int)num("contentLength")) + " " + std::to_string((int)num("sizeDownloaded")));
    };
    auto* transfer = new HTTP_REQ_CONTEXT("http://example.invalid/a", 0, AsyncEvent_Completion, nullptr, nullptr, false);
    // A record in this state raises an event at each pass but stays queued, unlike one that is
    // done.
    transfer->state = HTTP_REQ_STATE_PROGRESS;
    transfer->content_length = 100;
    transfer->received = 40;
    HandleAsyncEvents();
    transfer->received = 70;
    HandleAsyncEvents();
    const std::string id = std::to_string(transfer->id);
    // Each pass reports the count at that moment, 40 and then 70 of 100, with the status at 1
    // while the transfer goes on.
    EXPECT_EQ(seen, (std::vector<std::string>{"http://example.invalid/a " + id + " 1 100 40",
                                              "http://example.invalid/a " + id + " 1 100 70"}));
    EXPECT_EQ(g_AsyncRequests.pending, transfer);
}

// ---- Events ----

TEST_F(MiscFixture, EventUserRunsTheOtherEventTenHigher) {
    // The only handler is number 13, so event_user with 3 must arrive at 10 + 3 or nothing is
    // recorded.
    Load({Obj("obj", -1, {On(EVENT_OTHER, 13, 0)})});
    CInstance* self = Spawn(0);
    Call("event_user", self, {RValue::Real(3)});
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].number, 13);
}

TEST_F(MiscFixture, EventInheritedClimbsThroughTwoParents) {
    // 0 grandparent, 1 parent, 2 child: each step handler but the first
    // calls event_inherited.
    Load({Obj("grand", -1, {On(EVENT_STEP, 0, 0)}), Obj("parent", 0, {On(EVENT_STEP, 0, 1)}),
          Obj("child", 1, {On(EVENT_STEP, 0, 2)}), Obj("orphan", -1, {On(EVENT_STEP, 0, 3)})});
    // The second call has to climb from the object whose handler is running, not from the
    // instance's own object. Starting from the child again would find the parent's handler each
    // time and never reach the grandparent. Body 0 ends the chain.
    g_bodyAction = [](int body, CInstance* self, CInstance*) {
        if (body != 0) Call("event_inherited", self);
    };
    CInstance* child = Spawn(2);
    PerformEvent(child, child, 2, EVENT_STEP, 0);
    std::vector<int> bodies;
    for (const EventRun& r : g_runs) bodies.push_back(r.body);
    EXPECT_EQ(bodies, (std::vector<int>{2, 1, 0}));

    // Cleared so that the count below covers the orphan alone.
    g_runs.clear();
    CInstance* orphan = Spawn(3);
    PerformEvent(orphan, orphan, 3, EVENT_STEP, 0);
    EXPECT_EQ(g_runs.size(), 1u);  // no parent: nothing more
}

TEST_F(MiscFixture, EventPerformObjectRunsAnotherObjectsHandlerOnSelf) {
    Load({Obj("a", -1, {On(EVENT_STEP, 0, 0)}), Obj("b", -1, {On(EVENT_STEP, 0, 1)})});
    CInstance* self = Spawn(0);
    Call("event_perform_object", self, {RValue::Real(1), RValue::Real(EVENT_STEP), RValue::Real(0)});
    // Performed after the borrowed handler, this must run the instance's own handler again, so
    // naming another object has no lasting effect on self.
    Call("event_perform", self, {RValue::Real(EVENT_STEP), RValue::Real(0)});
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].body, 1);
    EXPECT_EQ(g_runs[0].self, self);
    EXPECT_EQ(g_runs[1].body, 0);
}

// ---- Alarms and game speed ----

TEST_F(MiscFixture, AlarmsOutsideTheTwelveAreIgnored) {
    Load({Obj("a", -1)});
    CInstance* self = Spawn(0);
    // Index 11 is the last of the twelve, which run from 0 to 11.
    Call("alarm_set", self, {RValue::Real(11), RValue::Real(4)});
    Call("alarm_set", self, {RValue::Real(12), RValue::Real(9)});
    EXPECT_EQ(Call("alarm_get", self, {RValue::Real(11)}).val, 4);
    EXPECT_EQ(Call("alarm_get", self, {RValue::Real(12)}).val, -1);
    // Alarm 0 is still unset, so index 12 was not wrapped round to the start.
    EXPECT_EQ(self->alarm[0], -1);
}

TEST_F(MiscFixture, GameSpeedConversions) {
    ErrorTrap trap;
    // The second argument chooses the unit: 0 is frames per second and 1 is microseconds per
    // frame. A speed of 60 therefore reads back as 1000000 / 60, about 16666.67, and 20000
    // microseconds as 50 frames.
    Call("game_set_speed", nullptr, {RValue::Real(60), RValue::Real(0)});
    EXPECT_DOUBLE_EQ(Call("game_get_speed", nullptr, {RValue::Real(1)}).val, 1000000.0 / 60);
    EXPECT_DOUBLE_EQ(Call("game_get_speed", nullptr, {RValue::Real(0)}).val, 60);
    Call("game_set_speed", nullptr, {RValue::Real(20000), RValue::Real(1)});
    EXPECT_DOUBLE_EQ(Call("game_get_speed", nullptr, {RValue::Real(0)}).val, 50);
    // There is no unit 2, so the call changes nothing and the speed stays at 50.
    Call("game_set_speed", nullptr, {RValue::Real(30), RValue::Real(2)});
    EXPECT_DOUBLE_EQ(g_FrameTiming.gameSpeed.FixedFPS, 50);
    // A negative speed is reported and also leaves the 50 in place.
    Call("game_set_speed", nullptr, {RValue::Real(-1), RValue::Real(0)});
    EXPECT_TRUE(trap.Says("game_set_speed() - game time can't run backwards"));
    EXPECT_DOUBLE_EQ(g_FrameTiming.gameSpeed.FixedFPS, 50);
    Call("game_set_speed", nullptr, {RValue::Real(0), RValue::Real(1)});
    EXPECT_EQ(g_FrameTiming.gameSpeed.FixedFPS, 0);  // measured time
    EXPECT_EQ(Call("game_get_speed", nullptr, {RValue::Real(0)}).val, 0);
}

// ---- Variables by name ----

TEST_F(MiscFixture, VariablesByNameOnInstancesAndGlobals) {
    Variable_BuiltIn_Init();
    Load({Obj("a", -1)});
    CInstance* self = Spawn(0);
    // Lookups by id go through this map, so the instance is entered by hand and taken out again at
    // the end.
    g_InstanceMap.Insert(self->id, self);
    self->x = 12;
    RValue x = Call("variable_instance_get", self, {RValue::Real(self->id), RValue::String("x")});
    EXPECT_EQ(x.val, 12);
    Call("variable_instance_set", self, {RValue::Real(self->id), RValue::String("y"), RValue::Real(7)});
    EXPECT_EQ(self->y, 7.0f);
    EXPECT_EQ(Call("variable_instance_get", self, {RValue::Real(self->id), RValue::String("no_such")}).Kind(),
              (uint32_t)VALUE_UNDEFINED);
    // The value -1 is not taken as the calling instance here, even though self is passed.
    EXPECT_EQ(Call("variable_instance_get", self, {RValue::Real(-1), RValue::String("x")}).Kind(),
              (uint32_t)VALUE_UNDEFINED);
    // Here 0 is an object index and not an instance id; it finds the instance spawned from that
    // object.
    EXPECT_TRUE(Call("variable_instance_exists", self, {RValue::Real(0), RValue::String("x")}).val != 0);
    // Globals are a separate set of names: x is undefined there although the instance has a
    // built-in x, and setting the global to 99 leaves the instance's 12 alone.
    EXPECT_EQ(Call("variable_global_get", nullptr, {RValue::String("x")}).Kind(), (uint32_t)VALUE_UNDEFINED);
    Call("variable_global_set", nullptr, {RValue::String("x"), RValue::Real(99)});
    EXPECT_EQ(self->x, 12.0f);
    g_InstanceMap.Delete(self->id);
    Variable_Free();
}

// ---- Debug output ----

TEST_F(MiscFixture, ShowDebugMessageFromACreateEventReachesTheOutputFile) {
    // A writable array is needed because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/korvane-output-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/output.log";
    Console_SetOutputFile(path.c_str());
    Load({Obj("a", -1, {On(EVENT_CREATE, 0, 0)})});
    g_bodyAction = [](int, CInstance* self, CInstance*) {
        Call("show_debug_message", self, {RValue::String("hello from create")});
        Call("show_debug_message", self, {RValue::Real(1.5)});
    };
    CInstance* self = Spawn(0);
    PerformEvent(self, self, 0, EVENT_CREATE, 0);
    // The output file is let go before it is read back, and before the folder that holds it is
    // removed.
    Console_SetOutputFile(nullptr);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "hello from create\n1.50\n");  // the text form of a number
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}

}  // namespace
