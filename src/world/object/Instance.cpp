/*
 * Builds, binds, copies and tears down live instances. The constructor binds the new instance to
 * its definition through BindObject, then enters it in the object registry; the destructor
 * withdraws it from everything it joined. BindObject, Assign and the destructor all go through
 * LeaveObjectLists, so membership of the old object's lists ends before the object pointer is
 * replaced. A changed shape or position is only marked stale here, through bbox_dirty and
 * Collision_MarkMoved.
 */
#include "world/object/Instance.h"

#include <cmath>

#include "base/MemoryManager.h"
#include "code/CodeHooks.h"
#include "code/Variable_List.h"
#include "world/object/Collision.h"
#include "world/object/InstanceChange.h"
#include "code/EventState.h"
#include "world/object/Object_Main.h"
#include "world/physics/PhysicsObject.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "code/scriptobject/JS_Global.h"
#include "sprite/SkeletonInstance.h"
#include "sprite/Sprite_Main.h"
#include "base/RunFlags.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Main.h"

namespace {

// The nodes have no member initialisers, so this must run before BindObject, which can already
// report the instance to the collision code.
void ClearCollisionLinks(CInstance* instance, CollisionLink (&links)[3]) {
    for (CollisionLink& link : links) {
        link.instance = instance;
        link.next = &link;
        link.previous = &link;
        link.owner = nullptr;
    }
}

}  // namespace

// The destructor leaves it alone, so it counts constructions and not live instances.
uint64_t g_InstancesConstructed = 0;

// The alignas(64) on x makes alignof(CInstance) at least 64, which is why the alignment is passed
// on to the allocator.
void* CInstance::operator new(size_t size) { return MemAllocAligned(size, alignof(CInstance), __FILE__, __LINE__); }
void CInstance::operator delete(void* block) { MemFree(block); }

CInstance::CInstance(float px, float py, int newId, int objectIndex, bool addToObjectLists)
    : ZZObjectBase(g_LoadedImage.instanceVariableCount, INSTANCE_DEFAULT_KIND) {
    // Zeroed state: the member initialisers, then the links and the stamp.
    ClearCollisionLinks(this, collision_links);
    create_stamp = DispatchCounter;
    ++g_InstancesConstructed;

    BindObject(objectIndex, addToObjectLists);

    // Stored directly and not through SetPosition: BindObject has left bbox_dirty set on both of
    // its paths, so the box is worked out from this position later.
    x = xstart = xprevious = px;
    y = ystart = yprevious = py;
    id = newId;

    // Image fields are set after binding, so the frame is 0 whatever the sprite.
    image_index = 0;
    image_speed = 1;
    image_xscale = image_yscale = 1;
    image_angle = 0;
    image_alpha = 1;
    image_blend = 0xFFFFFF;
    // The array has no member initialiser; this loop gives it its first defined values.
    for (int32_t& a : alarm) a = -1;

    registry_index = ObjectRegistry_Add(this);
    if (VariableListMode()) AddBuiltinAccessors();
    // The collector's Sweep passes over objects of this kind even when they are unmarked, which
    // leaves their deletion to the room.
    object_kind = OBJECT_KIND_INSTANCE;
}

// The body calls neither InstanceList::Unlink nor InstanceMap::Delete, so leaving the room's list
// and the id map is a separate step.
CInstance::~CInstance() {
    delete physics_object;
    physics_object = nullptr;
    LeaveObjectLists();
    Skeleton_Retire(skeleton);
    skeleton = nullptr;
    ObjectRegistry_Remove(this);
    Collision_RemoveInstance(this);
    DeferredLists_Forget(this);
}

void CInstance::AddBuiltinAccessors() { JS_AddBuiltinAccessors(ObjectBaseOf(this)); }

// Both pointers are null afterwards, so a second call does nothing; the destructor can follow any
// earlier rebinding.
void CInstance::LeaveObjectLists() {
    // Changed this stage: still listed under the object it came from. That
    // one goes first, so the lists are left whole at each removal.
    if (change_from) change_from->RemoveInstance(this);
    change_from = nullptr;
    if (object) object->RemoveInstance(this);
    object = nullptr;
}

// Rebinding drops the old object first, so an index without a definition ends with object null and
// the previous sprite, mask and flags kept. Index 7 without a definition still stores 7 in
// object_index; only -1 is turned into 0.
void CInstance::BindObject(int objectIndex, bool addToObjectLists) {
    object_index = objectIndex;
    LeaveObjectLists();
    if (object_index == -1) object_index = 0;

    // Looked up under the index given, so -1 binds to no definition.
    ObjectDef* def = Object_Data(objectIndex);
    if (!def) {
        bbox_dirty = 1;  // an unbound instance computes its box on demand
        return;
    }
    object = def;
    if (addToObjectLists) def->AddInstance(this);

    mask_index = def->mask;
    depth = (float)def->depth;
    solid = (def->flags & OBJECT_SOLID) ? 1 : 0;
    visible = (def->flags & OBJECT_VISIBLE) ? 1 : 0;
    persistent = (def->flags & OBJECT_PERSISTENT) ? 1 : 0;
    SetSpriteIndex(def->sprite);

    // Mask and sprite may both have changed, so the old box no longer counts.
    bbox_dirty = 1;
    Collision_MarkMoved(this);
}

// The release comes before the reading, so other must be a different instance; the first check in
// Assign sees to that.
void CInstance::CopyPropertyMap(const CInstance* other) {
    if (!other->property_map) return;
    // The copy keeps its slot count: its variables stay where the saved-game
    // record and the named lookups look for them.
    ReleasePropertyMap();
    const PropertyMap* source = other->property_map;
    for (int32_t i = 0; i < source->m_size; ++i) {
        const PropertyMap::Slot& entry = source->m_slots[i];
        if (!PropertyMap::InUse(entry)) continue;
        RValue* cell = FindOrCreateSlot(entry.key);
        *cell = *entry.value;  // strings and arrays by reference
    }
}

// The layer update is handed the instance and not the flag, so the flag has to be stored first.
void CInstance::SetDeactivated(bool flag) {
    deactivated = flag ? 1 : 0;
    if (g_IsVersion2) Layer_UpdateInstanceActivation(g_pCurrentRoom, this);
}

// Copies the state but not the ties: the room list links, sort_depth, the registry index, the
// collision links, create_stamp and physics_object stay this instance's own.
void CInstance::Assign(CInstance* other, bool addToObjectLists) {
    // Copying onto itself would first drop the definition it copies back.
    if (other == this) return;
    LeaveObjectLists();
    carried_over = 0;

    // Both instances now carry the same id; g_InstanceMap is not changed here.
    id = other->id;
    sprite_index = other->sprite_index;
    image_index = other->image_index;
    image_speed = other->image_speed;
    image_xscale = other->image_xscale;
    image_yscale = other->image_yscale;
    image_angle = other->image_angle;
    image_alpha = other->image_alpha;
    image_blend = other->image_blend;
    mask_index = other->mask_index;
    depth = other->depth;
    precise_collision = other->precise_collision;
    x = other->x;
    y = other->y;
    xstart = other->xstart;
    ystart = other->ystart;
    xprevious = other->xprevious;
    yprevious = other->yprevious;
    // Speed, direction and both components are copied as they stand. The setters would derive one
    // pair from the other, and rounding could then make the copy differ from its source.
    direction = other->direction;
    speed = other->speed;
    friction = other->friction;
    gravity_direction = other->gravity_direction;
    gravity = other->gravity;
    hspeed = other->hspeed;
    vspeed = other->vspeed;
    bbox_dirty = other->bbox_dirty;
    if (bbox_dirty) Collision_MarkMoved(this);
    bbox_left = other->bbox_left;
    bbox_top = other->bbox_top;
    bbox_right = other->bbox_right;
    bbox_bottom = other->bbox_bottom;
    visible = other->visible;
    solid = other->solid;
    persistent = other->persistent;
    object_index = other->object_index;
    object = other->object;
    // Joining needs the new object pointer, so it comes after the copy of it; without
    // addToObjectLists the instance refers to the object but is not added to its lists here.
    if (addToObjectLists && object) object->AddInstance(this);

    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i) alarm[i] = other->alarm[i];
    if (variable_list && other->variable_list) variable_list->Assign(*other->variable_list);

    CopyPropertyMap(other);

    // This assignment goes through DestroyedMark, so copying a set mark also advances MarksSet and
    // a room watching that count notices.
    destroyed = other->destroyed;
    deactivated = other->deactivated;
    path_index = other->path_index;
    path_position = other->path_position;
    path_positionprevious = other->path_positionprevious;
    path_speed = other->path_speed;
    path_scale = other->path_scale;
    path_orientation = other->path_orientation;
    path_endaction = other->path_endaction;
    timeline_index = other->timeline_index;
    timeline_previous = other->timeline_previous;
    timeline_position = other->timeline_position;
    timeline_speed = other->timeline_speed;
    timeline_running = other->timeline_running;
    timeline_loop = other->timeline_loop;
    creation_code = other->creation_code;
    precreate_code = other->precreate_code;
    outside_room = other->outside_room;

    if (other->skeleton) {
        Skeleton_Retire(skeleton);
        // A separate skeleton is made because each instance retires its own in the destructor; a
        // shared pointer would be retired twice.
        skeleton = new CSkeletonInstance(nullptr);
        skeleton->CopyFrom(*other->skeleton);
    }
    layer = other->layer;
}
