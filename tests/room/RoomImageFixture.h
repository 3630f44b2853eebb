// A game of three rooms in play order, with a plain object and a persistent
// one, loaded as the running game. Event bodies and codes record each run.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "code/Code_Main.h"
#include "world/object/Event.h"
#include "world/object/InstanceList.h"
#include "object/ObjectImageFixture.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "code/GameHeader.h"
#include "run/Run_Room.h"

// Code bodies: object events run body 0 (ball) or 4 (keeper); body 1 is a
// placement's pre-create code, 2 its creation code, 3 a room's creation code.
constexpr uint32_t kBallEvents = 0, kPreCreateCode = 1, kCreationCode = 2, kRoomCode = 3, kKeeperEvents = 4;
constexpr int32_t kBall = 0, kKeeper = 1;
constexpr int32_t kFirstBall = 100001, kKeeperId = 100002, kSecondBall = 100010, kThirdBall = 100020;

inline ObjectRecord RoomObject(const char* name, uint32_t body, bool persistent) {
    ObjectRecord o;
    o.name = name;
    o.persistent = persistent;
    o.typeCount = 15;
    o.events = {{EVENT_PRE_CREATE, 0, body}, {EVENT_CREATE, 0, body}, {EVENT_CLEANUP, 0, body},
                {EVENT_OTHER, 2, body},      {EVENT_OTHER, 3, body},  {EVENT_OTHER, 4, body},
                {EVENT_OTHER, 5, body}};
    return o;
}

inline RoomInstancePlacement Place(int32_t object, int32_t id, int32_t x = 0, int32_t y = 0) {
    RoomInstancePlacement p;
    p.objectIndex = object;
    p.id = id;
    p.x = x;
    p.y = y;
    return p;
}

// One recorded run: body, self's id, event type and number (codes: -1, -1).
struct RoomRun {
    int body;
    int32_t id;
    int32_t type;
    int32_t number;
    bool operator==(const RoomRun&) const = default;
};

inline void PrintTo(const RoomRun& r, std::ostream* os) {
    *os << "{body " << r.body << ", id " << r.id << ", " << r.type << "/" << r.number << "}";
}

class RoomImage : public ObjectImage {
protected:
    void SetUp() override {
        ObjectImage::SetUp();
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        g_IsVersion2 = false;
        g_LoadedImage.bytecodeVersion = 17;
        ClearRuns();
        s_action = nullptr;
        // Ids are taken as the bodies run: an instance may be gone by the time
        // the runs are read.
        g_bodyAction = [](int body, CInstance* self, CInstance* other) {
            s_ids.push_back(self ? self->id : -1);
            if (s_action) s_action(body, self, other);
        };
    }
    void TearDown() override {
        Room_DeleteSavedCopies();
        PersistentInstances_Free();
        Room_Free();
        FreeOrder();
        g_InstanceMap.Clear(INSTANCE_KEEP);
        Code_Free();
        g_PendingRoomRequest = ROOM_REQUEST_NONE;
        s_action = nullptr;
        ObjectImage::TearDown();
    }

    // Room 0 "first": creation code; a ball with both codes, the keeper, and a
    // record without an object. Room 1 "second": persistent, one ball.
    // Room 2 "third": one ball and a tile. Slot 3 is empty.
    static std::vector<RoomRecord> ThreeRooms() {
        RoomRecord first;
        first.name = "first";
        first.caption = "The first";
        first.creationCode = (int32_t)kRoomCode;
        RoomInstancePlacement ball = Place(kBall, kFirstBall, 10, 20);
        ball.preCreateCode = (int32_t)kPreCreateCode;
        ball.creationCode = (int32_t)kCreationCode;
        ball.xscale = 2;
        ball.colour = 0x80FF0000u;
        first.instances = {ball, Place(kKeeper, kKeeperId), Place(-1, 100003)};

        RoomRecord second;
        second.name = "second";
        second.persistent = true;
        second.width = 1024;
        second.speed = 60;
        second.instances = {Place(kBall, kSecondBall, 5, 5)};

        RoomRecord third;
        third.name = "third";
        third.colour = 0x123456;
        third.flags = 0x1 | 0x4;
        third.views[0].visible = true;
        third.views[0].wport = 800;
        third.backgrounds[2].visible = true;
        third.backgrounds[2].hspeed = 2;
        third.instances = {Place(kBall, kThirdBall)};
        RoomTilePlacement tile;
        tile.id = 10000001;
        tile.depth = 100;
        tile.colour = 0x40ABCDEFu;
        third.tiles = {tile};

        RoomRecord empty;
        empty.present = false;
        return {first, second, third, empty};
    }

    // Writes the objects and rooms, loads them, and sets the order 0, 1, 2.
    void LoadGame(const std::vector<RoomRecord>& rooms = ThreeRooms(), std::vector<uint32_t> order = {0, 1, 2}) {
        m_owned = std::make_unique<ImageWriter>();
        WriteChunk_OBJT(*m_owned, {RoomObject("ball", kBallEvents, false), RoomObject("keeper", kKeeperEvents, true)},
                        17);
        WriteChunk_ROOM(*m_owned, rooms);
        Install(*m_owned);
        uint32_t length = 0;
        const uint8_t* objects = Payload("OBJT", &length);
        ASSERT_TRUE(Object_Load(objects, length));
        const uint8_t* payload = Payload("ROOM", &length);
        ASSERT_TRUE(Room_Load(payload, length, g_LoadedImage.data));
        SetOrder(order);
    }

    // The room order as the header reader keeps it.
    static void SetOrder(const std::vector<uint32_t>& order) {
        FreeOrder();
        g_GameHeader.roomOrderCount = (int32_t)order.size();
        g_GameHeader.roomOrder = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * (order.size() + 1)));
        memcpy(g_GameHeader.roomOrder, order.data(), 4 * order.size());
    }
    static void FreeOrder() {
        MEM_FREE(g_GameHeader.roomOrder);
        g_GameHeader.roomOrder = nullptr;
        g_GameHeader.roomOrderCount = 0;
    }

    // What the frame does with a room-index request.
    void CarryOutSwitch() {
        int32_t request = g_PendingRoomRequest;
        ASSERT_GE(request, 0);
        ClearRuns();
        SwitchRoom(request);
    }

    static void ClearRuns() {
        g_runs.clear();
        s_ids.clear();
    }
    static std::vector<RoomRun> Runs() {
        std::vector<RoomRun> runs;
        for (size_t i = 0; i < g_runs.size(); ++i) {
            const EventRun& r = g_runs[i];
            bool isCode = r.body == (int)kPreCreateCode || r.body == (int)kCreationCode || r.body == (int)kRoomCode;
            runs.push_back({r.body, s_ids[i], isCode ? -1 : r.type, isCode ? -1 : r.number});
        }
        return runs;
    }
    // Runs after each body is recorded.
    static inline std::function<void(int body, CInstance* self, CInstance* other)> s_action;
    static inline std::vector<int32_t> s_ids;

    static bool RanEvent(int32_t id, int32_t type, int32_t number) {
        for (const RoomRun& r : Runs())
            if (r.id == id && r.type == type && r.number == number) return true;
        return false;
    }
};
