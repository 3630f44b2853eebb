#include "world/room/Room_Main.h"
#include "world/room/Room_IdCounters.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "world/object/GarbageCollector.h"
#include "world/object/InstanceList.h"
#include "world/room/Room_Class.h"
#include "code/GameHeader.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "code/InstanceTargets.h"
#include "code/ResourceTable.h"
#include "graphics/Camera.h"
#include "graphics/GR_Device.h"
#include "host/DisplayAdapters.h"
#include "window/Window_View.h"

CRoom* g_pCurrentRoom = nullptr;
int32_t g_CurrentRoomIndex = 0;
constexpr uint32_t START_INSTANCE_COUNTER = 100000;
constexpr uint32_t START_TILE_COUNTER = 10000000;
uint32_t g_LastInstanceID = START_INSTANCE_COUNTER;
uint32_t g_LastTileID = START_TILE_COUNTER;
int32_t g_StepCounter = 0;

bool Room_CurrentSpeed(int32_t* speed) {
    if (!g_pCurrentRoom) return false;
    *speed = g_pCurrentRoom->GetSpeed();
    return true;
}

namespace {

// The run's rooms by index, and their names kept beside them.
struct RoomTable {
    std::vector<CRoom*> rooms;
    std::vector<char*> names;
};
RoomTable g_RoomTable;

void FreeRooms() {
    for (CRoom* room : g_RoomTable.rooms) delete room;
    for (char* text : g_RoomTable.names) MemFree(text);
    g_RoomTable = RoomTable{};
}

// Appends a room named "__newroom<n>" at n; returns n.
int32_t AppendRoom(CRoom* room) {
    auto n = (int32_t)g_RoomTable.names.size();
    char text[32];
    snprintf(text, sizeof text, "__newroom%d", n);
    g_RoomTable.names.push_back(DuplicateString(text));
    if (g_RoomTable.rooms.size() < g_RoomTable.names.size()) g_RoomTable.rooms.resize(g_RoomTable.names.size(), nullptr);
    g_RoomTable.rooms[n] = room;
    return n;
}

}  // namespace

namespace {

// The largest id the counter hands out: INT32_MAX stays unclaimed, so a saved
// game's counter always lies below it.
constexpr uint32_t LAST_COUNTED_INSTANCE_ID = INT32_MAX - 1;

// Once the counter has reached the largest id, new ids come from the longest
// run of ids that nothing holds, [next, end), found again when it is used up.
// Ids stay 32-bit, as values, instance records and saved games keep them.
struct ReusedInstanceIds {
    bool active = false;
    int64_t next = 0, end = 0;
};
ReusedInstanceIds s_reusedIds;

// Every id an instance or a room's instance record holds, sorted: the
// instances by id, those of the kept rooms and on their way to the next room,
// and the records of every room, which make their instances again.
std::vector<int32_t> InstanceIdsHeld() {
    std::vector<int32_t> ids;
    HashIterator<CInstance> it;
    g_InstanceMap.Table().GetIterator(&it);
    for (HashNode<CInstance>* n = it.current; n; it.Next(), n = it.current) ids.push_back(n->key);
    if (g_pCurrentRoom) {
        for (const InstanceList* list : {&g_pCurrentRoom->activeInstances, &g_pCurrentRoom->inactiveInstances})
            for (const CInstance* i = list->head; i; i = i->next) ids.push_back(i->id);
    }
    if (g_KeptInstanceWalk) {
        g_KeptInstanceWalk(
            [](CInstance* instance, void* context) { static_cast<std::vector<int32_t>*>(context)->push_back(instance->id); },
            &ids);
    }
    for (const CRoom* room : g_RoomTable.rooms) {
        if (!room || !room->instanceRecords) continue;
        for (const RoomInstanceRecord* record : room->instanceRecords->items) ids.push_back(record->id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Takes the longest run of free ids from the first instance id on.
void FindFreeInstanceIds() {
    const std::vector<int32_t> held = InstanceIdsHeld();
    int64_t from = FIRST_INSTANCE_ID, bestFrom = 0, bestEnd = 0;
    auto consider = [&](int64_t end) {
        if (end - from > bestEnd - bestFrom) bestFrom = from, bestEnd = end;
    };
    for (int32_t id : held) {
        if (id < from) continue;
        consider(id);
        from = int64_t(id) + 1;
    }
    consider(int64_t(LAST_COUNTED_INSTANCE_ID) + 1);
    s_reusedIds = {true, bestFrom, bestEnd};
}

}  // namespace

void SetLastInstanceID(uint32_t id) {
    g_LastInstanceID = id;
    s_reusedIds = {};
}
void SetLastTileID(uint32_t id) { g_LastTileID = id; }

int32_t Room_NextInstanceID() {
    if (!s_reusedIds.active && g_LastInstanceID < LAST_COUNTED_INSTANCE_ID) return (int32_t)++g_LastInstanceID;
    // The counter stays at the top, so a saved game's counter still covers
    // every id in use.
    g_LastInstanceID = LAST_COUNTED_INSTANCE_ID;
    if (!s_reusedIds.active || s_reusedIds.next >= s_reusedIds.end) FindFreeInstanceIds();
    // Two thousand million instances at once cannot be held in memory.
    if (s_reusedIds.next >= s_reusedIds.end) ZZError("No instance id is free");
    return (int32_t)s_reusedIds.next++;
}

int32_t Room_NextTileID() { return (int32_t)++g_LastTileID; }

void Room_ResetIdCounters() {
    g_LastInstanceID = START_INSTANCE_COUNTER;
    g_LastTileID = START_TILE_COUNTER;
    s_reusedIds = {};
}

void Room_CoverInstanceID(int32_t id) {
    // The largest id stays unclaimed: the next one would wrap.
    if (id > int32_t(g_LastInstanceID) && id < INT32_MAX) g_LastInstanceID = uint32_t(id);
}

void Room_Init() { FreeRooms(); }

bool Room_Load(const uint8_t* payload, uint32_t length, uint8_t* imageStart) {
    if (length < 4 || !IsWADPointer(payload)) return false;
    uint32_t count = 0;
    std::memcpy(&count, payload, 4);
    if (4ull + 4ull * count > length) return false;
    FreeRooms();
    g_RoomTable.rooms.assign(count, nullptr);
    g_RoomTable.names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        std::memcpy(&at, payload + 4 + 4 * i, 4);
        if (at == 0) continue;
        if (at % 4 != 0 || (uint64_t)at + ROOM_ENTRY_SIZE > GameImage_Size()) return false;
        auto* entry = reinterpret_cast<RoomEntry*>(imageStart + at);
        auto* room = new CRoom;
        g_RoomTable.rooms[i] = room;
        if (!room->Load(entry, imageStart)) return false;
        g_RoomTable.names[i] = DuplicateString(room->name);
        if (room->instanceRecords)
            for (const RoomInstanceRecord* placed : room->instanceRecords->items) Room_CoverInstanceID(placed->id);
    }
    return true;
}

bool Room_Prepare() { return true; }

namespace {

// The names are kept beside the rooms; a room past their end has none.
struct RoomSlots {
    static int32_t Size() { return int32_t(g_RoomTable.rooms.size()); }
    static CRoom* At(int32_t index) { return g_RoomTable.rooms[size_t(index)]; }
    static const char* NameAt(int32_t index) {
        return size_t(index) < g_RoomTable.names.size() ? g_RoomTable.names[size_t(index)] : nullptr;
    }
};
using Rooms = ResourceTable<RoomSlots>;

}  // namespace

int32_t Room_Count() { return Rooms::Count(); }
bool Room_Exists(int32_t index) { return Rooms::Exists(index); }
CRoom* Room_Data(int32_t index) { return Rooms::Get(index); }
const char* Room_Name(int32_t index) { return Rooms::Name(index); }
int32_t Room_Find(const char* name) { return Rooms::Find(name); }

// The room order is read with the header, which keeps it.
int32_t Room_First() {
    const GameHeader& header = g_GameHeader;
    return header.roomOrderCount > 0 ? header.roomOrder[0] : -1;
}
int32_t Room_Last() {
    const GameHeader& header = g_GameHeader;
    return header.roomOrderCount > 0 ? header.roomOrder[header.roomOrderCount - 1] : -1;
}

// A room the order does not list has no neighbours.
int32_t Room_Previous(int32_t index) {
    int32_t count = g_GameHeader.roomOrderCount;
    if (count < 2) return -1;
    for (int32_t i = 1; i < count; ++i) {
        if (g_GameHeader.roomOrder[i] == index) return g_GameHeader.roomOrder[i - 1];
    }
    return -1;
}

int32_t Room_Next(int32_t index) {
    int32_t count = g_GameHeader.roomOrderCount;
    if (count < 2) return -1;
    for (int32_t i = count - 2; i >= 0; --i) {
        if (g_GameHeader.roomOrder[i] == index) return g_GameHeader.roomOrder[i + 1];
    }
    return -1;
}

int32_t Room_Add() {
    auto* room = new CRoom;
    room->CreateBlankRecord();
    return AppendRoom(room);
}

int32_t Room_Duplicate(int32_t index) {
    CRoom* source = Room_Data(index);
    if (!source) return -1;
    auto* room = new CRoom;
    int32_t n = AppendRoom(room);
    room->ownsRecords = 1;
    room->Assign(source, false);
    return n;
}

bool Room_Assign(int32_t a, int32_t b) {
    if (!Room_Exists(a) || !Room_Exists(b)) return false;
    delete g_RoomTable.rooms[a];
    g_RoomTable.rooms[a] = new CRoom;
    g_RoomTable.rooms[a]->Assign(Room_Data(b), true);
    return true;
}

void Room_Free() {
    g_pCurrentRoom = nullptr;
    FreeRooms();
    // The window's view rectangles are the freed rooms' views: no pointer
    // position is mapped through them any more.
    for (int32_t slot = 0; slot < VIEW_RECT_SLOTS; ++slot) Window_ClearViewRect(slot);
    // The cameras are the game's views: the next game's ids start from 0.
    g_CameraManager.Clear();
    g_DefaultCameraId = -1;
    g_StepCounter = 0;
    // The counters belong to the game's rooms: the next game starts afresh.
    Room_ResetIdCounters();
}

// ---- The window size of a room ----

void Room_WindowSize(const CRoom& room, int* width, int* height) {
    int w = room.width, h = room.height;
    if (room.viewsEnabled) {
        w = h = 8;
        for (const RoomView& view : room.views) {
            if (!view.visible) continue;
            w = std::max(w, view.xport + view.wport);
            h = std::max(h, view.yport + view.hport);
        }
    }
    int screenWidth, screenHeight;
    Host_PrimaryScreenSize(&screenWidth, &screenHeight);
    *width = std::min(w, screenWidth);
    *height = std::min(h, screenHeight);
}

void SetWindowSizeForRoom() {
    if (!g_pCurrentRoom) return;
    int width = 0, height = 0;
    Room_WindowSize(*g_pCurrentRoom, &width, &height);
    if (width != g_DeviceState.backBufferWidth || height != g_DeviceState.backBufferHeight)
        GR_SetScreenSize(width, height);
}
