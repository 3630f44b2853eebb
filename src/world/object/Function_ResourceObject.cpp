// Object and asset built-ins: scripts read and edit object definitions at
// run time and look assets up by name.
#include "base/Error.h"

#include "world/object/BuiltinTables.h"
#include "base/Console.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Constant.h"
#include "code/Code_Function.h"
#include "code/Event_Class.h"
#include "sprite/Function_Texture.h"
#include "graphics/Shader_Main.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "world/object/Path_Main.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sound/Audio_Main.h"
#include "sound/Sound_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Font_Main.h"
#include "world/object/Collision.h"
#include "world/object/Function_Path.h"
#include "world/object/Function_ResourceObject.h"
#include "world/room/Function_RoomResource.h"
#include "world/object/Instance.h"
#include "sprite/Function_ResourceRows.h"
#include "sprite/Sprite_Main.h"

namespace {

// ---- Objects ----

ObjectDef* ObjectArg(RValue* args) { return Object_Data(ZZGetInt32(args, 0)); }

// Asks Object_Exists directly, so a missing object is a plain false and no definition is fetched.
void F_ObjectExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ResourceResultBool(result, Object_Exists(ZZGetInt32(args, 0)));
}
// Registered as both object_name and object_get_name, so a change here affects the two script
// names alike.
void F_ObjectName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ResourceResultText(result, Object_Name(ZZGetInt32(args, 0)));
}

// Gives -1 for a missing object. A script can store that same value with object_set_sprite, so -1
// alone does not prove that the object is missing.
void F_ObjectGetSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const ObjectDef* def = ObjectArg(args);
    SetReal(result, def ? def->sprite : -1);
}

// Shared by the solid, visible and persistent getters. The masked value is compared with 0 to get
// a real boolean: flags 6 with bit 4 leaves 4, which becomes true, while flags 2 with bit 4 leaves
// 0, which becomes false. A missing object also reads as false.
void ObjectFlag(RValue& result, RValue* args, uint32_t bit) {
    const ObjectDef* def = ObjectArg(args);
    ResourceResultBool(result, def && (def->flags & bit) != 0);
}

void F_ObjectGetSolid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ObjectFlag(result, args, OBJECT_SOLID);
}
void F_ObjectGetVisible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ObjectFlag(result, args, OBJECT_VISIBLE);
}
void F_ObjectGetPersistent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ObjectFlag(result, args, OBJECT_PERSISTENT);
}

void F_ObjectGetDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const ObjectDef* def = ObjectArg(args);
    SetReal(result, def ? def->depth : -1);
}

void F_ObjectGetMask(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const ObjectDef* def = ObjectArg(args);
    SetReal(result, def ? def->mask : -1);
}

// A negative parent means that the object has none, so a missing object and an object without a
// parent can look alike to the script.
void F_ObjectGetParent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const ObjectDef* def = ObjectArg(args);
    SetReal(result, def ? def->parent : -1);
}

// Physics use is a field of its own and not a bit in flags, which is why this does not go through
// ObjectFlag.
void F_ObjectGetPhysics(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const ObjectDef* def = ObjectArg(args);
    ResourceResultBool(result, def && def->usesPhysics);
}

// The second index is not checked for existence. It is only handed to HasAncestor, and not even
// read when the first object is missing.
void F_ObjectIsAncestor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ObjectDef* def = ObjectArg(args);
    ResourceResultBool(result, def && def->HasAncestor(ZZGetInt32(args, 1)));
}

// Changes the definition and nothing else: no instance is visited here and the object lists are
// not rebuilt.
void F_ObjectSetSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (ObjectDef* def = ObjectArg(args)) def->sprite = ZZGetInt32(args, 1);
}

// Switches one bit and leaves its neighbours alone. With flags 6 and bit 4, true keeps 6 and false
// gives 2. A missing object is ignored without a message.
void SetObjectFlag(RValue* args, uint32_t bit) {
    ObjectDef* def = ObjectArg(args);
    if (!def) return;
    if (ZZGetBool(args, 1)) def->flags |= bit;
    else def->flags &= ~bit;
}

void F_ObjectSetSolid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetObjectFlag(args, OBJECT_SOLID);
}
void F_ObjectSetVisible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetObjectFlag(args, OBJECT_VISIBLE);
}
void F_ObjectSetPersistent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetObjectFlag(args, OBJECT_PERSISTENT);
}
// This flag can be set by scripts but has no getter among the rows below, unlike solid, visible
// and persistent.
void F_ObjectSetCollisions(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetObjectFlag(args, OBJECT_TAKES_PART_IN_COLLISIONS);
}

// Depth is stored as a 32-bit integer, so a fractional argument does not survive. This built-in
// and its getter are registered under the BuiltinWhen::Version1 condition.
void F_ObjectSetDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (ObjectDef* def = ObjectArg(args)) def->depth = ZZGetInt32(args, 1);
}

void F_ObjectSetMask(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (ObjectDef* def = ObjectArg(args)) def->mask = ZZGetInt32(args, 1);
}

// Relinks an object in the parent tree. The checks must come before SetParent, because code that
// walks up the parents relies on the chain coming to an end.
void F_ObjectSetParent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t object = ZZGetInt32(args, 0);
    const int32_t parent = ZZGetInt32(args, 1);
    ObjectDef* def = Object_Data(object);
    // Making an object its own parent would be a loop of one, so it is dropped here without a
    // message, as is a missing object. A missing parent is reported below instead.
    if (object == parent || !def) return;
    // Only a real index needs the existence and cycle checks. A negative value goes straight on to
    // the unlinking.
    if (parent >= 0) {
        ObjectDef* parentDef = Object_Data(parent);
        if (!parentDef) {
            ShowRuntimeError("Setting a non-existing parent.", false);
            return;
        }
        // Suppose object 5 already descends from 3, and a script asks to make 5 the parent of 3.
        // The new parent 5 has 3 as an ancestor, so the link would close the loop 3, 5, 3 and is
        // refused with the old parent left in place.
        if (parentDef->HasAncestor(object)) {
            ShowRuntimeError("Creating a cycle in the parent relation.", false);
            return;
        }
    }
    // A negative parent unlinks the object as well, so inherited events stop.
    def->SetParent(parent);
    // The object lists have to match the new parent relation, so they are rebuilt after the link
    // has changed, not before.
    ObjectLists_Build();
}

void F_ObjectAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Object_Add());
}

// Checks existence first so that the script gets an error and 0. Otherwise the boolean outcome of
// Object_Delete is the result.
void F_ObjectDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t object = ZZGetInt32(args, 0);
    if (!Object_Exists(object)) {
        ShowRuntimeError("Trying to delete non-existing object.", false);
        SetReal(result, 0);
        return;
    }
    ResourceResultBool(result, Object_Delete(object));
}

// Arguments 1 and 2 select the event. The CEvent is emptied in place rather than removed, and the
// lists are rebuilt only when an event was found, since otherwise nothing has changed.
void F_ObjectEventClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ObjectDef* def = ObjectArg(args);
    if (!def) return;
    if (CEvent* event = def->GetEvent(ZZGetInt32(args, 1), ZZGetInt32(args, 2))) {
        event->Clear();
        ObjectLists_Build();
    }
}

// Only prints a notice. No event is added and the result stays as it was, but the row in the table
// keeps the name known to scripts.
void F_ObjectEventAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_ReleaseConsole->Output("object_event_add :: deprecated function\n");
}

// ---- Assets by name ----

void F_AssetGetIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The lookup fills a local value first, and the result is released just before that value is
    // moved in. The script therefore receives whatever Code_Constant_Resolve left in it, with no
    // separate handling of an unknown name here.
    RValue found;
    Code_Constant_Resolve(ZZGetString(args, 0), found);
    FreeRValue(result);
    MoveRValue(result, found);
}

void F_AssetGetType(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The name can be null, which is why the search below is guarded and the type then stays -1.
    const char* name = ZZGetString(args, 0);
    struct Kind {
        int (*find)(const char*);
        int type;
    };
    // The order decides the answer when kinds share a name, because the first match wins: an
    // object and a script both called door give 0, not 6. The two sound lookups, Sound_Find and
    // Audio_Find, both report 2. The type numbers do not follow the order of the rows.
    static const Kind kinds[] = {
        {Object_Find, 0}, {Sprite_Find, 1}, {Sound_Find, 2},   {Audio_Find, 2},    {Background_Find, 4},
        {Path_Find, 5},   {Font_Find, 7},   {TimeLine_Find, 8}, {Script_Find, 6}, {Room_Find, 3},
        {Shader_Find, 10},
    };
    int type = -1;
    if (name) {
        for (const Kind& kind : kinds) {
            // Index 0 is a valid asset, so the test is for not negative rather than for non-zero.
            if (kind.find(name) >= 0) {
                type = kind.type;
                break;
            }
        }
    }
    SetReal(result, type);
}

}  // namespace

namespace {

// The next pointer is read after the visit, so the visitor must not unlink, move or free the
// instance it is given.
template <typename Visit>
void EachInstance(InstanceList& list, Visit visit) {
    for (CInstance* instance = list.head; instance; instance = instance->next) visit(instance);
}

}  // namespace

// To be called after a sprite has been edited, because boxes computed from its old shape no longer
// fit.
void Sprite_RefreshInstances(int32_t sprite) {
    // Without a current room there are no instance lists to walk.
    if (!g_pCurrentRoom) return;
    auto refresh = [sprite](CInstance* instance) {
        if (instance->sprite_index != sprite) return;
        // The flag is set before Collision_MarkMoved, so whatever that call looks at already sees
        // the box as out of date.
        instance->bbox_dirty = 1;
        Collision_MarkMoved(instance);
    };
    // Deactivated instances are in a separate list and need the same treatment, or they would come
    // back later with a box from before the edit.
    EachInstance(g_pCurrentRoom->activeInstances, refresh);
    EachInstance(g_pCurrentRoom->inactiveInstances, refresh);
}

// The depth rows carry an extra condition, BuiltinWhen::Version1, and the others leave that field
// at its default. The handlers here read args without looking at argc, so each argument count must
// cover the highest index that its handler uses.
std::span<const BuiltinRow> ResourceObjectBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"object_name", F_ObjectName, 1, 0},
        {"object_exists", F_ObjectExists, 1, 0},
        {"object_get_name", F_ObjectName, 1, 0},
        {"object_get_sprite", F_ObjectGetSprite, 1, 0},
        {"object_get_solid", F_ObjectGetSolid, 1, 0},
        {"object_get_visible", F_ObjectGetVisible, 1, 0},
        {"object_get_depth", F_ObjectGetDepth, 1, 0, BuiltinWhen::Version1},
        {"object_set_depth", F_ObjectSetDepth, 2, 1, BuiltinWhen::Version1},
        {"object_get_persistent", F_ObjectGetPersistent, 1, 0},
        {"object_get_mask", F_ObjectGetMask, 1, 0},
        {"object_get_parent", F_ObjectGetParent, 1, 0},
        {"object_get_physics", F_ObjectGetPhysics, 1, 0},
        {"object_is_ancestor", F_ObjectIsAncestor, 2, 0},
        {"object_set_sprite", F_ObjectSetSprite, 2, 1},
        {"object_set_solid", F_ObjectSetSolid, 2, 1},
        {"object_set_visible", F_ObjectSetVisible, 2, 1},
        {"object_set_persistent", F_ObjectSetPersistent, 2, 1},
        {"object_set_mask", F_ObjectSetMask, 2, 1},
        {"object_set_parent", F_ObjectSetParent, 2, 1},
        {"object_set_collisions", F_ObjectSetCollisions, 2, 1},
        {"object_add", F_ObjectAdd, 0, 1},
        {"object_delete", F_ObjectDelete, 1, 1},
        {"object_event_clear", F_ObjectEventClear, 3, 1},
        {"object_event_add", F_ObjectEventAdd, 4, 1},
        {"asset_get_index", F_AssetGetIndex, 1, 1},
        {"asset_get_type", F_AssetGetType, 1, 1},
    };
    return rows;
}
