/*
 * Carries out requests to create, destroy, change and move instances. The creation commands hand
 * CreateWith a small function that gets the instance from g_pCurrentRoom; CreateWith makes its
 * checks before that call and runs the events after it. An object change has two halves:
 * ChangeObject replaces the instance's fields at once and keeps the old object in change_from, and
 * ApplyObjectChange later uses that record to move the instance between the objects' lists and
 * re-sort it by depth.
 */
#include "world/object/Instance_Command.h"

#include <cmath>
#include <cstdio>

#include "base/Console.h"
#include "base/Error.h"
#include "base/RunFlags.h"
#include "code/GameHeader.h"
#include "world/object/Collision.h"
#include "world/object/Event.h"
#include "world/object/Instance.h"
#include "world/object/InstanceChange.h"
#include "world/object/Object_Main.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

constexpr size_t MESSAGE_BUFFER_SIZE = 512;

void ReportMissingObject(const char* prefix, int32_t objectIndex) {
    ShowRuntimeError(Command_MakeMessage(prefix, objectIndex), false);
}

// Pre-create, then create, as events of the new instance on itself.
void RunCreateEvents(CInstance* instance) {
    PerformEventOn(instance, instance, EVENT_PRE_CREATE, 0);
    PerformEventOn(instance, instance, EVENT_CREATE, 0);
    // Set after both events have returned, so code running inside them still finds the earlier
    // value.
    instance->create_done = 1;
}

void RunDestroyEvents(CInstance* instance) {
    PerformEventOn(instance, instance, EVENT_DESTROY, 0);
    PerformEventOn(instance, instance, EVENT_CLEANUP, 0);
}

// The common frame of the creation commands: the object must exist and a
// room must be running; make() asks the room for the instance.
template <typename Make>
CInstance* CreateWith(int32_t objectIndex, Make&& make) {
    // Tested before the room, so a wrong index is reported even when no room is running; a missing
    // room gives null without a message.
    if (!Object_Exists(objectIndex)) {
        ReportMissingObject("Creating instance for non-existing object: ", objectIndex);
        return nullptr;
    }
    if (!g_pCurrentRoom) return nullptr;
    CInstance* instance = make(*g_pCurrentRoom);
    if (!instance) return nullptr;
    // make() has finished by now, so a layer, speed or direction it sets is in place when the
    // events run.
    RunCreateEvents(instance);
    return instance;
}

// Round to nearest with halves to even (the default rounding mode).
float SnapTo(float value, float snap) {
    // Written as a negated test so that NaN, like zero and negative snaps, leaves the value alone;
    // the division below then has a positive divisor.
    if (!(snap > 0)) return value;
    // With a snap of 16, 24 gives 1.5, rounds to 2 and returns 32; 40 gives 2.5, also rounds to 2
    // and returns 32.
    return (float)(std::nearbyint((double)value / snap) * snap);
}

}  // namespace

const char* Command_MakeMessage(const char* prefix, int32_t number) {
    static char buffer[MESSAGE_BUFFER_SIZE];
    snprintf(buffer, sizeof buffer, "%s%d", prefix ? prefix : "", number);
    return buffer;
}

CInstance* Command_Create(int32_t objectIndex, float x, float y) {
    return CreateWith(objectIndex, [&](CRoom& room) { return room.CreateInstance(x, y, objectIndex); });
}

CInstance* Command_CreateMoving(int32_t objectIndex, float x, float y, float speed, float direction) {
    return CreateWith(objectIndex, [&](CRoom& room) {
        CInstance* instance = room.CreateInstance(x, y, objectIndex);
        if (instance) {
            instance->SetSpeed(speed);
            instance->SetDirection(direction);
        }
        return instance;
    });
}

CInstance* Command_CreateDepth(int32_t objectIndex, float x, float y, int32_t depth) {
    return CreateWith(objectIndex, [&](CRoom& room) { return room.CreateInstanceDepth(x, y, depth, objectIndex); });
}

CInstance* Command_CreateLayer(int32_t objectIndex, float x, float y, int32_t layerId) {
    return CreateWith(objectIndex, [&](CRoom& room) -> CInstance* {
        CLayer* layer = Layer_FindById(&room, layerId);
        if (!layer) {
            g_ReleaseConsole->Output("Specified layer does not exist\n");
            return nullptr;
        }
        return room.CreateInstanceLayer(x, y, layer, objectIndex);
    });
}

CInstance* Command_CreateLayerByName(int32_t objectIndex, float x, float y, const char* layerName) {
    return CreateWith(objectIndex, [&](CRoom& room) -> CInstance* {
        CLayer* layer = Layer_FindByName(&room, layerName);
        if (!layer) {
            char message[MESSAGE_BUFFER_SIZE];
            snprintf(message, sizeof message, "instance_create_layer :: specified layer \"%s\" does not exist",
                     layerName ? layerName : "");
            ShowRuntimeError(message, true);
            return nullptr;
        }
        return room.CreateInstanceLayer(x, y, layer, objectIndex);
    });
}

void Command_Destroy(CInstance* instance) {
    if (!instance || instance->destroy_started) return;
    // Set before the events run: if one of them destroys this instance again, that call returns at
    // the test above instead of recursing.
    instance->destroy_started = 1;
    RunDestroyEvents(instance);
    // The room deletes it at its next sweep; until then every pass skips it.
    instance->destroyed = 1;
}

void Command_ChangeInstance(CInstance* instance, int32_t objectIndex, bool performEvents) {
    if (!instance) return;
    if (!Object_Exists(objectIndex)) {
        ReportMissingObject("Asking to change into non-existing object: ", objectIndex);
        return;
    }
    if (objectIndex == instance->object_index) return;
    // Must come before ChangeObject, which replaces the old object. destroy_started is not set
    // here, so a later Command_Destroy still runs its events on the changed instance.
    if (performEvents && !instance->destroy_started) RunDestroyEvents(instance);
    instance->ChangeObject(objectIndex);
    if (performEvents) {
        PerformEventOn(instance, instance, EVENT_PRE_CREATE, 0);
        PerformEventOn(instance, instance, EVENT_CREATE, 0);
    }
}

void CInstance::ChangeObject(int32_t objectIndex) {
    ObjectChanges_Add(this);
    object_index = objectIndex;
    // A second change within one stage keeps the lists of the first one's origin.
    if (!change_from) change_from = object;
    // change_from has to take the old pointer before this line overwrites it. After changes from A
    // to B to C in one stage it still holds A, so ApplyObjectChange removes the instance from A
    // and adds it to C.
    object = Object_Data(objectIndex);
    if (!object) return;
    mask_index = object->mask;
    if (!g_IsVersion2) depth = (float)object->depth;
    solid = (object->flags & OBJECT_SOLID) ? 1 : 0;
    visible = (object->flags & OBJECT_VISIBLE) ? 1 : 0;
    persistent = (object->flags & OBJECT_PERSISTENT) ? 1 : 0;
    SetSpriteIndex(object->sprite);
    if (!g_IsVersion2) PendingCreates.AddUnique(this);
    // Follows the new object and sprite because CreatePhysicsBody reads both, and makes no body
    // when the sprite does not exist.
    RecreatePhysicsBody(g_pCurrentRoom);
    bbox_dirty = 1;
    Collision_MarkMoved(this);
}

void CInstance::ApplyObjectChange() {
    object_change_queued = 0;
    if (change_from) {
        change_from->RemoveInstance(this);
        change_from = nullptr;
    }
    // A deactivated instance rejoins its object's lists when it is activated.
    if (deactivated) return;
    if (object) object->AddInstance(this);
    if (!g_pCurrentRoom) return;
    InstanceList& active = g_pCurrentRoom->activeInstances;
    // Tests whether the instance is in the active list: the head has no previous link, so it is
    // compared separately. An instance outside the list is not inserted.
    if (previous || active.head == this) {
        active.Unlink(this);
        active.InsertByDepth(this);
    }
}

void Command_SetSprite(CInstance* instance, int32_t spriteIndex) {
    if (!instance) return;
    if (!Sprite_Data(spriteIndex)) {
        ShowRuntimeError(Command_MakeMessage("Setting instance to non-existing sprite: ", spriteIndex), false);
        return;
    }
    instance->SetSpriteIndex(spriteIndex);
}

void Command_Snap(CInstance* instance, float hsnap, float vsnap) {
    if (!instance) return;
    instance->SetPosition(SnapTo(instance->x, hsnap), SnapTo(instance->y, vsnap));
}

void Command_Wrap(CInstance* instance, bool horizontal, bool vertical) {
    if (!instance || !g_pCurrentRoom) return;
    float w = 0, h = 0;
    if (const CSprite* sprite = Sprite_Data(instance->sprite_index)) {
        w = (float)sprite->width * instance->image_xscale;
        h = (float)sprite->height * instance->image_yscale;
    }
    const auto roomW = (float)g_pCurrentRoom->width, roomH = (float)g_pCurrentRoom->height;
    if (horizontal) {
        // Testing hspeed as well keeps a wrapped instance from being sent straight back. In a room
        // 640 wide, a 32 wide sprite at x -5 moving left goes to 640 - 5 + 32 = 667, beyond the
        // right edge, and travels in from there.
        if (instance->hspeed < 0 && instance->x < 0) instance->SetPosition(roomW + instance->x + w, instance->y);
        else if (instance->hspeed > 0 && instance->x >= roomW) instance->SetPosition(instance->x - roomW - w, instance->y);
    }
    if (vertical) {
        if (instance->vspeed < 0 && instance->y < 0) instance->SetPosition(instance->x, roomH + instance->y + h);
        else if (instance->vspeed > 0 && instance->y >= roomH) instance->SetPosition(instance->x, instance->y - roomH - h);
    }
}

void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed) {
    if (!instance) return;
    // The offsets serve to set the direction; SetSpeed then rescales them. From (0, 0) towards (3,
    // 4) the components become 3 and 4 with speed 5, and a requested speed of 10 turns them into 6
    // and 8.
    instance->SetHSpeed(x - instance->x);
    instance->SetVSpeed(y - instance->y);
    instance->SetSpeed(speed);
}
