/*
 * Plays a small written game through the room system: the template table and its order, the first
 * room's start, switches, persistent rooms and instances, restart and game end. After LoadGame and
 * StartFirstRoom, a goto or restart only leaves a request in g_PendingRoomRequest; CarryOutSwitch,
 * or RoomSpeedSync in the frame test, then acts on it. The outcome is read from g_pCurrentRoom,
 * from the instance map by way of Live, and from the log of event and code runs behind Runs and
 * RanEvent. Tests that go through built-ins register RoomBuiltinRows first and empty the function
 * table when they finish.
 */
#include <gtest/gtest.h>

#include "base/StandardRandom.h"
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "world/room/BuiltinTables.h"
#include "room/RoomImageFixture.h"
#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "world/object/Instance.h"
#include "world/physics/Physics_World.h"
#include "world/room/Function_Room.h"
#include "graphics/Camera.h"
#include "run/RunFixture.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_StartUp.h"
#include "support/ErrorTrap.h"

namespace {

using Rooms = RoomImage;

CInstance* Live(int32_t id) { return Instance_FindById(id); }

// Calls a registered built-in by name with real arguments.
double CallBuiltin(const char* name, std::vector<double> values = {}) {
    int index = -1;
    EXPECT_TRUE(Function_Find(name, &index)) << name;
    std::vector<RValue> args;
    for (double v : values) args.push_back(RValue::Real(v));
    // The pointers are gathered in a second pass because args may move its elements while it
    // grows, which would leave earlier pointers dangling.
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    Function_CallByIndex(nullptr, nullptr, result, (int)args.size(), index, pointers.data());
    return RValueToReal(result);
}

}  // namespace

// ---- The room table ----

TEST_F(Rooms, TemplatesCarryTheirEntriesSlotsAndRecords) {
    LoadGame();
    // The count includes the hole at index 3, so an index below Room_Count may still have no room.
    ASSERT_EQ(Room_Count(), 4);
    EXPECT_FALSE(Room_Exists(3));
    EXPECT_STREQ(Room_Name(3), "<undefined>");
    EXPECT_STREQ(Room_Name(99), "<undefined>");
    EXPECT_STREQ(Room_Name(2), "third");

    CRoom* first = Room_Data(0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->caption, "The first");
    EXPECT_STREQ(first->codeText, "");
    ASSERT_NE(first->creationCode, nullptr);
    EXPECT_EQ(first->creationCode->index, (int32_t)kRoomCode);
    ASSERT_TRUE(first->instanceRecords);
    ASSERT_EQ(first->instanceRecords->Count(), 3u);
    // The code fields now name registry entries of the codes.
    const RoomInstanceRecord* ball = first->instanceRecords->items[0];
    ASSERT_NE(Code_GetByIndex(ball->creationCode), nullptr);
    EXPECT_EQ(Code_GetByIndex(ball->creationCode)->index, (int32_t)kCreationCode);
    EXPECT_EQ(Code_GetByIndex(ball->preCreateCode)->index, (int32_t)kPreCreateCode);
    EXPECT_EQ(Code_GetByIndex(first->instanceRecords->items[1]->creationCode), nullptr);
    EXPECT_EQ(first->activeInstances.count, 0);  // templates are never played

    CRoom* second = Room_Data(1);
    EXPECT_EQ(second->persistent, 1);
    EXPECT_EQ(second->width, 1024);
    EXPECT_EQ(second->GetSpeed(), 60);
    EXPECT_EQ(second->creationCode, nullptr);

    CRoom* third = Room_Data(2);
    EXPECT_EQ(third->colour, 0x123456u);
    EXPECT_EQ(third->viewsEnabled, 1);
    EXPECT_EQ(third->clearDisplayBuffer, 0);  // bit 2 keeps the display buffer
    EXPECT_EQ(third->views[0].visible, 1);
    EXPECT_EQ(third->views[0].wport, 800);
    EXPECT_EQ(third->views[0].cameraId, -1);
    EXPECT_EQ(third->backgrounds[2].visible, 1);
    EXPECT_FLOAT_EQ(third->backgrounds[2].hspeed, 2.0f);
    EXPECT_EQ(third->backgrounds[2].blend, 0xFFFFFF);
    ASSERT_TRUE(third->tileRecords);
    EXPECT_EQ(third->tileRecords->Count(), 1u);
}

TEST_F(Rooms, GravityBeyondTheIntegerRangeIsHeldToIt) {
    std::vector<RoomRecord> rooms = ThreeRooms();
    // A float beyond int32_t cannot be cast directly, as the result is undefined in C++, so the
    // load must clamp first. NaN becomes 0, and -2.75 is cut toward zero to -2, not floored to -3.
    rooms[0].gravityX = 1e30f;
    rooms[0].gravityY = -1e30f;
    rooms[1].gravityX = std::nanf("");
    rooms[1].gravityY = -2.75f;
    LoadGame(rooms);
    EXPECT_EQ(Room_Data(0)->gravityX, INT32_MAX);
    EXPECT_EQ(Room_Data(0)->gravityY, INT32_MIN);
    EXPECT_EQ(Room_Data(1)->gravityX, 0);
    EXPECT_EQ(Room_Data(1)->gravityY, -2);
}

TEST_F(Rooms, ARoomAskingForPhysicsGetsAWorldWithWholeGravity) {
    std::vector<RoomRecord> rooms = ThreeRooms();
    rooms[0].physics = true;
    rooms[0].gravityX = 0;
    // Gravity goes through the template's whole-number field, so 9.8 arrives in the world as 9.0.
    rooms[0].gravityY = 9.8f;
    rooms[0].pixelsToMetres = 0.25f;
    LoadGame(rooms);
    CPhysicsWorld* world = Room_Data(0)->physicsWorld;
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->scale, 0.25f);
    EXPECT_EQ(world->updateSpeed, Room_Data(0)->GetSpeed());
    EXPECT_EQ(world->world->GetGravity().y, 9.0f);
    EXPECT_EQ(Room_Data(1)->physicsWorld, nullptr);

    // A room filled from the template gets a world of its own.
    CRoom live;
    // The false leaves instance creation off; the physics world is built regardless.
    live.Assign(Room_Data(0), false);
    ASSERT_NE(live.physicsWorld, nullptr);
    EXPECT_NE(live.physicsWorld, world);
    EXPECT_EQ(live.physicsWorld->world->GetGravity().y, 9.0f);
}

TEST_F(Rooms, FindIsExactAndTheLowerIndexWins) {
    RoomRecord a, b, c;
    a.name = "Hall";
    b.name = "hall";
    c.name = "Hall";
    LoadGame({a, b, c}, {0, 1, 2});
    // "Hall" is there twice and gives 0, not 2. "<undefined>" is the name Room_Name gives for a
    // missing room, and finding it must fail.
    struct Case {
        const char* name;
        int expected;
    } cases[] = {{"Hall", 0}, {"hall", 1}, {"HALL", -1}, {"", -1}, {"<undefined>", -1}};
    for (const Case& c : cases) EXPECT_EQ(Room_Find(c.name), c.expected) << c.name;
}

TEST_F(Rooms, OrderNeighboursAndTheirBuiltins) {
    // The play order differs from the table order, so neighbours must come from the order list:
    // room 0 has 2 before it and 1 after it.
    LoadGame(ThreeRooms(), {2, 0, 1});
    RegisterBuiltins(RoomBuiltinRows());
    EXPECT_EQ(Room_First(), 2);
    EXPECT_EQ(Room_Last(), 1);
    struct Case {
        // Rooms 3, 42 and -1 are not in the order, so both neighbours are -1, the same answer as
        // at either end.
        int32_t room, previous, next;
    } cases[] = {{2, -1, 0}, {0, 2, 1}, {1, 0, -1}, {3, -1, -1}, {42, -1, -1}, {-1, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(CallBuiltin("room_previous", {(double)c.room}), c.previous);
        EXPECT_EQ(CallBuiltin("room_next", {(double)c.room}), c.next);
    }
    EXPECT_EQ(CallBuiltin("transition_exists", {1}), -1);
    Function_Free();
}

TEST_F(Rooms, AnOrderOfOneRoomHasNoNeighbours) {
    LoadGame(ThreeRooms(), {1});
    EXPECT_EQ(Room_Previous(1), -1);
    EXPECT_EQ(Room_Next(1), -1);
}

TEST_F(Rooms, AddDuplicateAndAssign) {
    LoadGame();
    int32_t added = Room_Add();
    // A new room goes to the end of the table; the hole at 3 is not filled, and the name is built
    // from the index.
    EXPECT_EQ(added, 4);
    EXPECT_STREQ(Room_Name(added), "__newroom4");
    EXPECT_EQ(Room_Data(added)->width, 640);
    EXPECT_EQ(Room_Data(added)->speed, 30);
    EXPECT_EQ(Room_Data(added)->record->speed, 30);

    EXPECT_EQ(Room_Duplicate(3), -1);
    int32_t copy = Room_Duplicate(0);
    ASSERT_EQ(copy, 5);
    EXPECT_STREQ(Room_Name(copy), "__newroom5");
    CRoom* duplicate = Room_Data(copy);
    EXPECT_EQ(duplicate->activeInstances.count, 0);  // no instances made
    ASSERT_TRUE(duplicate->instanceRecords);
    ASSERT_EQ(duplicate->instanceRecords->Count(), 3u);
    EXPECT_NE(duplicate->instanceRecords->items[0], Room_Data(0)->instanceRecords->items[0]);  // private copies
    EXPECT_EQ(duplicate->instanceRecords->items[0]->id, kFirstBall);
    EXPECT_STREQ(duplicate->caption, "The first");

    // The first argument is the room to fill, the second its source. A missing room on either side
    // gives false and leaves the target as it was.
    EXPECT_FALSE(Room_Assign(0, 9));
    EXPECT_FALSE(Room_Assign(3, 0));
    EXPECT_STREQ(Room_Data(0)->caption, "The first");
    ASSERT_TRUE(Room_Assign(added, 1));
    EXPECT_EQ(Room_Data(added)->width, 1024);
    EXPECT_EQ(Room_Data(added)->activeInstances.count, 1);  // creation on
    // Assigning a room to itself leaves a blank room.
    ASSERT_TRUE(Room_Assign(2, 2));
    EXPECT_EQ(Room_Data(2)->colour, 0xC0C0C0u);
    EXPECT_FALSE(Room_Data(2)->instanceRecords);
}

// ---- Room start ----

TEST_F(Rooms, FirstRoomRunsTheCreationSequenceThenGameStartCodeAndRoomStart) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    // Each entry is body, instance id, event type and event number, with -1, -1 for code run
    // outside an event. An instance finishes its pre-create event, pre-create code, create event
    // and creation code before the next one starts. Then both get event 2 (game start), the room's
    // own code runs, and event 4 (room start) comes last.
    std::vector<RoomRun> expected = {
        {0, kFirstBall, EVENT_PRE_CREATE, 0}, {1, kFirstBall, -1, -1}, {0, kFirstBall, EVENT_CREATE, 0},
        {2, kFirstBall, -1, -1},              {4, kKeeperId, EVENT_PRE_CREATE, 0}, {4, kKeeperId, EVENT_CREATE, 0},
        {0, kFirstBall, EVENT_OTHER, 2},      {4, kKeeperId, EVENT_OTHER, 2},      {3, 0, -1, -1},
        {0, kFirstBall, EVENT_OTHER, 4},      {4, kKeeperId, EVENT_OTHER, 4},
    };
    EXPECT_EQ(Runs(), expected);
    ASSERT_NE(g_pCurrentRoom, nullptr);
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    EXPECT_EQ(g_pCurrentRoom->activeInstances.count, 2);  // the record without an object made nothing
    EXPECT_TRUE(g_pCurrentRoom->createdIds.empty());
    CInstance* ball = Live(kFirstBall);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->create_done, 1);
    EXPECT_FLOAT_EQ(ball->x, 10);
    EXPECT_FLOAT_EQ(ball->y, 20);
    EXPECT_FLOAT_EQ(ball->image_xscale, 2);
    EXPECT_EQ(ball->image_blend, 0xFF0000u);
    // The top byte of the record's colour is 128, which gives the alpha, while the low 24 bits
    // give the blend.
    EXPECT_FLOAT_EQ(ball->image_alpha, 128.0f / 255.0f);
    EXPECT_EQ(Live(100003), nullptr);
    EXPECT_NE(Room_Data(0), g_pCurrentRoom);  // the live copy, not the template
}

TEST_F(Rooms, AnInstanceDestroyedInItsCreateEventStillGetsItsCreationCode) {
    LoadGame();
    s_action = [](int body, CInstance* self, CInstance*) {
        // Setting destroyed only marks the instance. Removal waits for a sweep after the creation
        // sequence, so the creation code still runs as the fourth entry.
        if (body == 0 && self && self->id == kFirstBall && g_CurrentEvent.type == EVENT_CREATE) self->destroyed = 1;
    };
    ASSERT_TRUE(StartFirstRoom());
    std::vector<RoomRun> runs = Runs();
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[3], (RoomRun{2, kFirstBall, -1, -1}));
    EXPECT_EQ(Live(kFirstBall), nullptr);  // swept before game start
    EXPECT_FALSE(RanEvent(kFirstBall, EVENT_OTHER, 2));
}

TEST_F(Rooms, AGotoDuringTheFirstRoomsStartSwitchesBeforeTheFirstFrame) {
    LoadGame();
    RegisterBuiltins(RoomBuiltinRows());
    s_action = [](int body, CInstance*, CInstance*) {
        // The request is made while StartFirstRoom is still running, and that call carries it out
        // before it returns, so no CarryOutSwitch follows here.
        if (body == (int)kRoomCode) Command_GotoRoom(2);
    };
    ASSERT_TRUE(StartFirstRoom());
    EXPECT_EQ(g_CurrentRoomIndex, 2);
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE);
    EXPECT_NE(Live(kThirdBall), nullptr);
    EXPECT_EQ(Live(kFirstBall), nullptr);
    Function_Free();
}

// ---- Switching rooms ----

TEST_F(Rooms, GotoNextEndsTheRoomAndCarriesThePersistentInstance) {
    LoadGame();
    RegisterBuiltins(RoomBuiltinRows());
    ASSERT_TRUE(StartFirstRoom());
    // The changed position tells the carried instance from one built anew from its record.
    Live(kKeeperId)->x = 77;
    CallBuiltin("room_goto_next");
    // A plain goto stores the target's room index; quit, end and restart use the ROOM_REQUEST_
    // values instead.
    EXPECT_EQ(g_PendingRoomRequest, 1);
    CarryOutSwitch();

    EXPECT_TRUE(RanEvent(kFirstBall, EVENT_OTHER, 5));
    EXPECT_TRUE(RanEvent(kKeeperId, EVENT_OTHER, 5));
    EXPECT_EQ(SavedRoom(0), nullptr);  // not persistent: its live copy is gone
    EXPECT_EQ(g_CurrentRoomIndex, 1);
    EXPECT_EQ(Live(kFirstBall), nullptr);
    CInstance* keeper = Live(kKeeperId);
    ASSERT_NE(keeper, nullptr);
    EXPECT_FLOAT_EQ(keeper->x, 77);
    EXPECT_EQ(keeper->carried_over, 1);
    // The log holds only what ran in this switch, so the create event from the first room's start
    // is not found. A carried instance gets room start but neither create nor game start.
    EXPECT_FALSE(RanEvent(kKeeperId, EVENT_CREATE, 0));
    EXPECT_TRUE(RanEvent(kSecondBall, EVENT_CREATE, 0));
    EXPECT_TRUE(RanEvent(kKeeperId, EVENT_OTHER, 4));
    EXPECT_FALSE(RanEvent(kKeeperId, EVENT_OTHER, 2));  // no game start on a switch
    EXPECT_EQ(PersistentInstances_Count(), 0);
    Function_Free();
}

TEST_F(Rooms, APersistentRoomKeepsItsInstancesAndSkipsCreationOnReturn) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    Command_GotoRoom(1);
    CarryOutSwitch();
    Live(kSecondBall)->x = 55;
    // The pointer is kept to show that the same room object comes back, not a copy rebuilt from
    // the template.
    CRoom* kept = g_pCurrentRoom;

    Command_GotoNextRoom();
    CarryOutSwitch();
    EXPECT_EQ(SavedRoom(1), kept);
    EXPECT_EQ(Live(kSecondBall), nullptr);  // out of the map while away
    EXPECT_EQ(kept->activeInstances.count, 1);
    EXPECT_EQ(Object_Data(kBall)->instances.count, 1);  // only the third room's ball

    Command_GotoPreviousRoom();
    CarryOutSwitch();
    EXPECT_EQ(g_pCurrentRoom, kept);
    CInstance* ball = Live(kSecondBall);
    ASSERT_NE(ball, nullptr);
    EXPECT_FLOAT_EQ(ball->x, 55);
    EXPECT_FALSE(RanEvent(kSecondBall, EVENT_CREATE, 0));
    EXPECT_FALSE(RanEvent(kSecondBall, EVENT_PRE_CREATE, 0));
    EXPECT_TRUE(RanEvent(kSecondBall, EVENT_OTHER, 4));
    EXPECT_EQ(Object_Data(kBall)->instances.count, 1);  // rejoined once
}

TEST_F(Rooms, RestartRoomRebuildsItAndThePlacedKeeperTakesTheCarriedState) {
    LoadGame();
    RegisterBuiltins(RoomBuiltinRows());
    ASSERT_TRUE(StartFirstRoom());
    Live(kKeeperId)->x = 33;
    Live(kFirstBall)->x = 99;
    CallBuiltin("room_restart");
    // A room restart is a request for the current room's own index, so 0 is a real request and not
    // the idle value.
    EXPECT_EQ(g_PendingRoomRequest, 0);
    CarryOutSwitch();
    EXPECT_FLOAT_EQ(Live(kFirstBall)->x, 10);  // fresh from its record
    EXPECT_TRUE(RanEvent(kFirstBall, EVENT_CREATE, 0));
    EXPECT_FLOAT_EQ(Live(kKeeperId)->x, 33);
    EXPECT_FALSE(RanEvent(kKeeperId, EVENT_CREATE, 0));
    EXPECT_EQ(Live(kKeeperId)->carried_over, 0);  // cleared by the creation sequence
    // The carried keeper and the one placed by the record have the same id, and they end up as one
    // instance: ball and keeper make 2.
    EXPECT_EQ(g_pCurrentRoom->activeInstances.count, 2);
    Function_Free();
}

TEST_F(Rooms, RequestsBeyondTheOrderAreFatal) {
    LoadGame();
    ErrorTrap trap;
    ASSERT_TRUE(StartFirstRoom());
    struct Case {
        void (*request)();
        const char* message;
    } cases[] = {
        {Command_GotoPreviousRoom, "Moving to previous room before the first room."},
        {[] { Command_GotoRoom(7); }, "Unexisting room number: 7"},
        {[] { Command_GotoRoom(3); }, "Unexisting room number: 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        trap.Reset();
        c.request();
        EXPECT_TRUE(trap.Says(c.message));
        EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_QUIT);
    }
    trap.Reset();
    // A later request replaces the pending quit, which lets the test move on to room 2, the last
    // in the order.
    Command_GotoRoom(2);
    CarryOutSwitch();
    Command_GotoNextRoom();
    EXPECT_TRUE(trap.Says("Moving to next room after the last room."));
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_QUIT);
}

TEST_F(Rooms, GameEndAndRestartRequestsAndTheRestartSequence) {
    LoadGame();
    RegisterBuiltins(RoomBuiltinRows());
    ASSERT_TRUE(StartFirstRoom());
    CallBuiltin("game_end");
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_END_GAME);
    CallBuiltin("game_restart");
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_RESTART_GAME);

    Command_GotoRoom(1);
    CarryOutSwitch();
    // A persistent room's live copy is already among the saved rooms while it is being played, not
    // just after it is left.
    ASSERT_NE(SavedRoom(1), nullptr);
    // The frame carries out a restart: the game ends, then starts afresh.
    ClearRuns();
    EndGame();
    EXPECT_TRUE(RanEvent(kKeeperId, EVENT_CLEANUP, 0));
    EXPECT_TRUE(RanEvent(kKeeperId, EVENT_OTHER, 3));
    EXPECT_TRUE(RanEvent(kSecondBall, EVENT_OTHER, 3));
    EXPECT_EQ(g_pCurrentRoom, nullptr);
    EXPECT_EQ(SavedRoom(1), nullptr);  // kept rooms are deleted
    ClearRuns();
    ASSERT_TRUE(StartFirstRoom());
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    EXPECT_TRUE(RanEvent(kKeeperId, EVENT_CREATE, 0));  // the carried copy was dropped
    EXPECT_TRUE(RanEvent(kFirstBall, EVENT_OTHER, 2));
    EXPECT_EQ(PersistentInstances_Count(), 0);
    Function_Free();
}

TEST_F(Rooms, ReplacingATemplateLeavesItsLiveCopyIntact) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    ASSERT_TRUE(Room_Assign(0, 2));
    // The live room must not depend on the template's own storage, since Room_Assign has just
    // replaced that; the restart is what picks up the new content.
    EXPECT_EQ(g_pCurrentRoom->instanceRecords->Count(), 3u);  // still the old records
    Command_RestartRoom();
    CarryOutSwitch();
    EXPECT_EQ(g_pCurrentRoom->colour, 0x123456u);
    EXPECT_NE(Live(kThirdBall), nullptr);
    EXPECT_EQ(Live(kFirstBall), nullptr);
}

TEST_F(Rooms, RuntimeTilesComeFromTheTileRecords) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    Command_GotoRoom(2);
    CarryOutSwitch();
    ASSERT_EQ(g_pCurrentRoom->tileCount, 1);
    const RoomTile& tile = g_pCurrentRoom->tiles[0];
    EXPECT_EQ(tile.id, 10000001);
    EXPECT_FLOAT_EQ(tile.depth, 100);
    EXPECT_EQ(tile.blend, 0xABCDEF);
    EXPECT_FLOAT_EQ(tile.alpha, 64.0f / 255.0f);
    EXPECT_EQ(tile.visible, 1);
    g_pCurrentRoom->backgrounds[2].visible = 0;
    g_pCurrentRoom->ScrollBackgrounds();
    EXPECT_FLOAT_EQ(g_pCurrentRoom->backgrounds[2].x, 2);  // scrolls while invisible too
}

TEST_F(Rooms, DeactivatedInstancesMoveBetweenTheLists) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    CInstance* ball = Live(kFirstBall);
    ball->deactivated = 1;
    // The flag alone moves nothing; UpdateActivation relinks the instance between the room's two
    // lists and takes it out of its object's list or puts it back.
    g_pCurrentRoom->UpdateActivation();
    EXPECT_EQ(g_pCurrentRoom->inactiveInstances.head, ball);
    EXPECT_EQ(g_pCurrentRoom->activeInstances.count, 1);
    EXPECT_EQ(Object_Data(kBall)->instances.count, 0);
    ball->deactivated = 0;
    g_pCurrentRoom->UpdateActivation();
    EXPECT_EQ(g_pCurrentRoom->inactiveInstances.count, 0);
    EXPECT_EQ(g_pCurrentRoom->activeInstances.count, 2);
    EXPECT_EQ(Object_Data(kBall)->instances.count, 1);
}

TEST_F(Rooms, AnInstanceMarkedWhileDeactivatedGoesOnceItIsActiveAgain) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    CInstance* ball = Live(kFirstBall);
    g_pCurrentRoom->DeleteMarkedInstances();  // nothing marked: it stays
    EXPECT_EQ(Live(kFirstBall), ball);
    ball->deactivated = 1;
    g_pCurrentRoom->UpdateActivation();
    // DeleteMarkedInstances works on the active list, so a mark on a deactivated instance stays
    // pending and is not lost.
    ball->destroyed = 1;
    g_pCurrentRoom->DeleteMarkedInstances();  // not in the active list yet
    EXPECT_EQ(g_pCurrentRoom->inactiveInstances.head, ball);
    ball->deactivated = 0;
    g_pCurrentRoom->UpdateActivation();
    g_pCurrentRoom->DeleteMarkedInstances();
    EXPECT_EQ(Live(kFirstBall), nullptr);
    EXPECT_EQ(g_pCurrentRoom->activeInstances.count, 1);
}

TEST_F(Rooms, VersionTwoViewsGetCamerasAndTheLiveCopyClonesThem) {
    g_IsVersion2 = true;
    g_CameraManager.Clear();
    // Loading makes the template's cameras, so the version flag and the cleared manager have to
    // come first.
    LoadGame();
    int32_t templateCamera = Room_Data(2)->views[0].cameraId;
    EXPECT_GE(templateCamera, 0);
    ASSERT_TRUE(StartFirstRoom());
    Command_GotoRoom(2);
    CarryOutSwitch();
    int32_t liveCamera = g_pCurrentRoom->views[0].cameraId;
    // The live view gets a camera of its own with a later id, so moving it in play leaves the
    // template's camera alone.
    EXPECT_GT(liveCamera, templateCamera);
    ASSERT_NE(g_CameraManager.GetCamera(liveCamera), nullptr);
    EXPECT_FLOAT_EQ(g_CameraManager.GetCamera(liveCamera)->viewWidth, 640);
    Room_DeleteSavedCopies();
    // Live copies and templates each have cameras; once both are gone along with the script
    // instance, a count of 0 shows none was left behind.
    Room_Free();
    g_CameraManager.DestroyScriptInstance();
    EXPECT_EQ(g_CameraManager.Count(), 0);
    g_IsVersion2 = false;
}

TEST_F(Rooms, HeadlessEndsTheProcessAfterTheFirstRoomsCreationCode) {
    LoadGame();
    // The threadsafe style runs the test binary again for the child instead of only forking, so
    // the child builds its state from the start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Handlers given to on_exit run in reverse order of registration, so this one goes first and
    // _exit skips the rest. If the switch were ignored, StartFirstRoom would return and status 3
    // would fail the check for 0.
    EXPECT_EXIT(
        {
            // The exit status passes on untouched, without the leak check of
            // a process that ends mid-game.
            on_exit([](int status, void*) { _exit(status); }, nullptr);
            g_RunSwitches.exitAfterFirstRoomCreation = true;
            StartFirstRoom();
            _exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Through the frame ----

TEST_F(Rooms, TheFrameCarriesOutRequestsAndARestartReseeds) {
    LoadGame();
    RegisterBuiltins(RoomBuiltinRows());
    FakeClock clock;
    // The loop is given a pointer to this local clock, so the test has to take it back with
    // nullptr before the clock goes out of scope.
    FrameClock_Use(&clock);
    FrameLoop_ResetTiming();
    ASSERT_TRUE(StartFirstRoom());
    g_RunState = true;

    CallBuiltin("room_goto_next");
    RoomSpeedSync();
    EXPECT_EQ(g_CurrentRoomIndex, 1);
    EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE);

    // Moves the generator off its seed, so that a restart without reseeding would give a different
    // number below.
    StandardRandom_Next();
    ClearRuns();
    CallBuiltin("game_restart");
    RoomSpeedSync();
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    EXPECT_TRUE(RanEvent(kKeeperId, EVENT_OTHER, 3));  // game end
    EXPECT_TRUE(RanEvent(kFirstBall, EVENT_OTHER, 2));  // game start again
    EXPECT_EQ(SavedRoom(1), nullptr);
    const int32_t afterRestart = StandardRandom_Next();
    // Seeding by hand and drawing once must repeat afterRestart, which holds if the restart
    // reseeded and nothing has drawn since.
    StandardRandom_Seed(STANDARD_RANDOM_SEED);
    EXPECT_EQ(afterRestart, StandardRandom_Next());

    CallBuiltin("game_end");
    // The end request does not exit the process; carrying it out clears g_RunState.
    RoomSpeedSync();
    EXPECT_FALSE(g_RunState);
    g_RunState = false;
    FrameClock_Use(nullptr);
    Function_Free();
}
