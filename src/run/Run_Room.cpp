#include "run/Run_Room.h"
#include "run/Korvane_Main.h"
#include "base/Profiler.h"

#include <cstdlib>
#include <vector>

#include "base/Console.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "code/Code_Main.h"
#include "code/Option.h"
#include "world/object/Event.h"
#include "world/object/Instance.h"
#include "world/object/InstanceChange.h"
#include "world/object/InstanceList.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "platform/Extension_Main.h"
#include "graphics/Camera.h"
#include "debug/Debugger.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "code/GameHeader.h"
#include "code/GlobalInit.h"
#include "window/Input.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_StartUp.h"
#include "run/LoadGame.h"
#include "run/Run_Frame.h"
#include "window/VirtualKey.h"
#include "window/GameWindow.h"
#include "sprite/Particle_Main.h"

namespace {

// The live room of every index that is current or persistent.
std::vector<CRoom*> g_SavedRooms;
// Copies of persistent instances on their way to the next room; owned here.
std::vector<CInstance*> g_PersistentInstances;

constexpr int32_t OTHER_GAME_START = 2;
constexpr int32_t OTHER_GAME_END = 3;
constexpr int32_t OTHER_ROOM_START = 4;
constexpr int32_t OTHER_ROOM_END = 5;

void DeleteSavedRooms() {
    for (CRoom*& room : g_SavedRooms) {
        delete room;
        room = nullptr;
    }
    g_SavedRooms.clear();
}

// Copies still held are deleted: nothing else owns them.
void DropPersistentInstances() {
    for (CInstance* copy : g_PersistentInstances) delete copy;
    g_PersistentInstances.clear();
}

void DeleteMarked(CRoom* room) {
    if (room) room->DeleteMarkedInstances();
}

// Instances a kept room sets aside while another room is current.
bool SetAsideWhileKept(const CInstance* instance) {
    return !instance->destroyed && !instance->deactivated && !instance->persistent;
}

// A kept room becomes current again: the instances it set aside rejoin their
// objects and the map (the others never left, and must not be entered twice).
void RejoinKeptRoom(CRoom* room) {
    room->activeInstances.ForEach([](CInstance* instance) {
        if (!SetAsideWhileKept(instance)) return;
        if (instance->object) instance->object->AddInstance(instance);
        g_InstanceMap.Insert(instance->id, instance);
    });
}

// Persistent instances carried from the room left behind, in list order.
void MergePersistentInstances(CRoom* room) {
    for (CInstance* copy : g_PersistentInstances) {
        CInstance* target = nullptr;
        for (CInstance* instance = room->activeInstances.head; instance; instance = instance->next) {
            if (instance->id == copy->id) {
                target = instance;
                break;
            }
        }
        if (target) {
            target->Assign(copy, true);
        } else {
            target = new CInstance(copy->x, copy->y, copy->id, copy->object_index, false);
            if (g_IsVersion2) target->depth = copy->depth;
            target->Assign(copy, true);
            room->activeInstances.InsertByDepth(target);
            g_InstanceMap.Insert(target->id, target);
            target->layer = -1;
            Layer_PlaceInstance(room, target);
        }
        target->RecreatePhysicsBody(room);
        target->carried_over = 1;
        delete copy;
    }
    g_PersistentInstances.clear();
    g_PersistentInstances.shrink_to_fit();
}

// Pre-create event and code, create event and creation code of the room's
// placed instances, in record order.
void RunCreationSequence(CRoom* room) {
    for (int32_t id : room->createdIds) {
        CInstance* instance = g_InstanceMap.Find(id);
        if (!instance) continue;
        if (instance->carried_over) {
            instance->carried_over = 0;
            continue;
        }
        if (instance->destroyed) continue;
        RValue result;
        PerformEventFiltered(instance, instance, instance->object_index, EVENT_PRE_CREATE, 0);
        if (instance->precreate_code) Code_Execute(instance, instance, instance->precreate_code, &result);
        PerformEventFiltered(instance, instance, instance->object_index, EVENT_CREATE, 0);
        if (instance->creation_code) Code_Execute(instance, instance, instance->creation_code, &result);
        instance->create_done = 1;
    }
    room->createdIds.clear();
    room->createdIds.shrink_to_fit();
}

void RunRoomCreationCode(CRoom* room) {
    RValue result;
    if (VariableListMode() && g_pGlobalObject) {
        auto* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
        Code_Execute(global, global, room->creationCode, &result);
    } else {
        auto* blank = new CInstance(0, 0, 0, 0, false);
        Code_Execute(blank, blank, room->creationCode, &result);
        delete blank;
    }
}

// The room's persistent instances travel on as copies; the originals go.
void CarryPersistentInstances(CRoom* room) {
    DropPersistentInstances();
    g_PersistentInstances.reserve(10);
    room->activeInstances.ForEach([](CInstance* instance) {
        if (instance->destroyed || instance->deactivated || !instance->persistent) return;
        auto* copy = new CInstance(instance->x, instance->y, instance->id, instance->object_index, false);
        copy->Assign(instance, false);
        g_PersistentInstances.push_back(copy);
        instance->destroyed = 1;
    });
}

// A persistent room stays, its instances out of their objects' lists and the map.
void SetAsideKeptRoom(CRoom* room) {
    room->activeInstances.ForEach([room](CInstance* instance) {
        if (!SetAsideWhileKept(instance)) return;
        if (instance->object) instance->object->RemoveInstance(instance);
        Layer_RemoveInstance(room, instance);
        if (g_InstanceMap.Find(instance->id) == instance) g_InstanceMap.Delete(instance->id);
    });
}


}  // namespace

// ---- Start of the run ----

void StartRunning() {
    if (!g_RunState) {
        g_RunState = true;
        StartFirstRoom();
    }
    g_RunState = true;
    g_Paused = false;
    EnterMainLoop();
    if (DebuggerWaitsForFirstRoom()) {
        DebuggerSetPaused(true);
        g_ThirdConsole->Output("...Waiting for debugger to connect...\n");
    }
}

void EnterMainLoop() {
    if (!g_GameHeader.noDebug) g_Profiler.Init(g_RunSwitches.profileDumpFile, g_RunSwitches.profileDumpPeriod, g_GameFilePath);
    FrameLoop_ResetTiming();
    PumpMessages();
    g_DebugConsole->Output("**********************************.\n");
    g_DebugConsole->Output("Entering main loop.\n");
    g_DebugConsole->Output("**********************************.\n");
}

bool StartFirstRoom() {
    ObjectLists_Build();
    g_ScoreBoard.score = 0;
    g_ScoreBoard.lives = -1;
    g_CursorSprite = -1;
    g_FrameCounter = 0;
    g_TransitionKind = 0;
    if (!Extension_RunInitFunctions()) return false;
    Window_SetCursor(g_Options.showCursor ? 0 : -1);
    DeleteSavedRooms();
    g_SavedRooms.assign((size_t)Room_Count(), nullptr);
    DropPersistentInstances();

    // A debugger asked to be in place first: it lets the game go later.
    if (!DebuggerWaitsForFirstRoom()) EnterFirstRoom();
    return true;
}

void EnterFirstRoom() {
    int32_t first = Room_First();
    g_PendingRoomRequest = ROOM_REQUEST_NONE;  // a game without rooms has nothing to enter
    // Headless, nobody could ever end a game that has no room: end it now.
    if (first < 0 && g_RunSwitches.exitAfterFirstRoomCreation) g_PendingRoomRequest = ROOM_REQUEST_END_GAME;
    if (first >= 0) {
        g_PendingRoomRequest = first;
        StartRoom(first, true);
        if (g_PendingRoomRequest >= 0) SwitchRoom(g_PendingRoomRequest);
    }
    MemPrintTotal();
}

// ---- Room start, switch and end ----

void StartRoom(int32_t roomIndex, bool gameStart) {
    g_PendingRoomRequest = ROOM_REQUEST_NONE;
    if (gameStart) IO_Clear();
    Effect_ClearSystems();

    if (roomIndex < 0) return;
    if (g_SavedRooms.size() < (size_t)roomIndex + 1) g_SavedRooms.resize((size_t)roomIndex + 1, nullptr);
    g_CurrentRoomIndex = roomIndex;
    CRoom* room = g_SavedRooms[roomIndex];
    bool fresh = room == nullptr;
    if (fresh) {
        room = new CRoom;
        g_SavedRooms[roomIndex] = room;
        room->Assign(Room_Data(roomIndex), true);
    } else {
        RejoinKeptRoom(room);
    }
    g_pCurrentRoom = room;

    if (g_IsVersion2) {
        g_CameraManager.CreateScriptInstance();
        Layer_RoomStart(room);
        ParticleSystem_RoomStart();
    }
    SetWindowSizeForRoom();
    MergePersistentInstances(room);
    if (fresh) RunCreationSequence(room);
    room->DeleteMarkedInstances();
    DropPersistentInstances();

    if (gameStart) {
        PerformEventAll(EVENT_OTHER, OTHER_GAME_START);
        DeleteMarked(g_pCurrentRoom);
    }
    if (fresh && room->creationCode) {
        RunRoomCreationCode(room);
        // A game that an error ended in the creation code ends the usual way,
        // which fails the run, rather than passing it here.
        if (g_RunSwitches.exitAfterFirstRoomCreation && !g_ErrorAborting) exit(0);
    }
    PerformEventAll(EVENT_OTHER, OTHER_ROOM_START);
    DeleteMarked(g_pCurrentRoom);
}

void SwitchRoom(int32_t roomIndex) {
    MemLogEvent("SwitchRoom to %s", Room_Name(roomIndex));
    DebuggerAddTag(DEBUGGER_TAG_GAME, "Room switch from %s to %s", Room_Name(g_CurrentRoomIndex), Room_Name(roomIndex));
    EndRoom(false);
    StartRoom(roomIndex, false);
}

void EndRoom(bool gameEnd) {
    Layer_RoomEnd(g_pCurrentRoom);
    if (g_IsVersion2) g_CameraManager.DestroyScriptInstance();
    CRoom* room = g_pCurrentRoom;
    if (!room) return;

    room->DeleteMarkedInstances();
    int32_t request = g_PendingRoomRequest;
    g_PendingRoomRequest = ROOM_REQUEST_NONE;
    PerformEventAll(EVENT_OTHER, OTHER_ROOM_END);
    room->DeleteMarkedInstances();
    if (gameEnd) {
        room->CleanUpPersistent();
        PerformEventAll(EVENT_OTHER, OTHER_GAME_END);
        room->DeleteMarkedInstances();
    }
    g_PendingRoomRequest = request;
    if (g_IsVersion2) ParticleSystem_RoomEnd();

    CarryPersistentInstances(room);
    room->DeleteMarkedInstances();

    if (room->persistent) {
        SetAsideKeptRoom(room);
    } else {
        CRoom* saved = SavedRoom(g_CurrentRoomIndex);
        if (saved) {
            g_SavedRooms[g_CurrentRoomIndex] = nullptr;
            delete saved;
        }
        // The current-room pointer must not outlive the room it names.
        if (saved == room) g_pCurrentRoom = nullptr;
    }
    g_InstanceActivateCount = 0;
    VirtualKey_DeleteAll();
}

void Room_DeleteSavedCopies() {
    g_pCurrentRoom = nullptr;
    DeleteSavedRooms();
    // The instances that run the layers' and the cameras' scripts belong to
    // the rooms: kept past them, they would hold objects of a game gone.
    Layer_DeleteScriptInstance();
    g_CameraManager.DestroyScriptInstance();
}

void PersistentInstances_Free() { DropPersistentInstances(); }

CRoom* SavedRoom(int32_t roomIndex) {
    if (roomIndex < 0 || (size_t)roomIndex >= g_SavedRooms.size()) return nullptr;
    return g_SavedRooms[roomIndex];
}

std::vector<CRoom*>& SavedRoomTable() { return g_SavedRooms; }

int32_t PersistentInstances_Count() { return (int32_t)g_PersistentInstances.size(); }

void Room_VisitKeptInstances(void (*visit)(CInstance* instance, void* context), void* context) {
    auto visitList = [&](const InstanceList& list) {
        for (CInstance* instance = list.head; instance; instance = instance->next) visit(instance, context);
    };
    for (CRoom* room : g_SavedRooms) {
        if (!room || room == g_pCurrentRoom) continue;
        visitList(room->activeInstances);
        visitList(room->inactiveInstances);
    }
    for (CInstance* instance : g_PersistentInstances) visit(instance, context);
}

// ---- Room requests ----
