// Object, room and asset built-ins: scripts read and edit object definitions
// and room records at run time and look assets up by name.
#include "base/Error.h"
#include "base/Console.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Constant.h"
#include "code/Code_Function.h"
#include "code/Event_Class.h"
#include "graphics/Function_Texture.h"
#include "graphics/Shader_Main.h"
#include "object/Object_Lists.h"
#include "object/Object_Main.h"
#include "object/Path_Main.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Main.h"
#include "room/Room_Class.h"
#include "room/Room_Main.h"
#include "sound/Audio_Main.h"
#include "sound/Sound_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Font_Main.h"
#include "sprite/Function_Resource.h"
#include "sprite/Function_ResourceRows.h"
#include "sprite/Sprite_Main.h"

namespace {

// ---- Objects ----

ObjectDef* ObjectArg(RValue* args) { return Object_Data(ZZGetInt32(args, 0)); }

// The built-ins below share one shape: arguments are read by position from args, and the answer,
// if there is one, goes into result. The getters and existence tests write a result, while the
// object setters leave it untouched. Since argc is not consulted here, the argument counts in the
// registration rows at the end must cover the highest index a handler reads.
void F_ObjectExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ResourceResultBool(result, Object_Exists(ZZGetInt32(args, 0)));
}
void F_ObjectName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ResourceResultText(result, Object_Name(ZZGetInt32(args, 0)));
}

// A missing object answers -1 and raises no error. The mask, parent and depth getters follow the
// same convention.
void F_ObjectGetSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const ObjectDef* def = ObjectArg(args);
    SetReal(result, def ? def->sprite : -1);
}

// Shared by the solid, visible and persistent getters, which differ in the bit they test. The null
// test comes first, so a missing object reads as false and def->flags is not touched.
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

// -1 stands for a missing object but is also a depth that object_set_depth can store, so a script
// that must tell the two apart has to ask object_exists first.
void F_ObjectGetDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const ObjectDef* def = ObjectArg(args);
    SetReal(result, def ? def->depth : -1);
}

void F_ObjectGetMask(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const ObjectDef* def = ObjectArg(args);
    SetReal(result, def ? def->mask : -1);
}

void F_ObjectGetParent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const ObjectDef* def = ObjectArg(args);
    SetReal(result, def ? def->parent : -1);
}

void F_ObjectGetPhysics(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const ObjectDef* def = ObjectArg(args);
    ResourceResultBool(result, def && def->usesPhysics);
}

// Asks about argument 0: the answer is true when argument 1 is found among its ancestors. Swapping
// the two arguments asks the opposite question. A missing object 0 answers false.
void F_ObjectIsAncestor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ObjectDef* def = ObjectArg(args);
    ResourceResultBool(result, def && def->HasAncestor(ZZGetInt32(args, 1)));
}

void F_ObjectSetSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (ObjectDef* def = ObjectArg(args)) def->sprite = ZZGetInt32(args, 1);
}

// Turns one bit of the definition on or off and keeps the others, because the flags share one
// word. With flags 0x5 and bit 0x4, a false argument leaves 0x1 and a true one leaves 0x5. A
// missing object is ignored without an error.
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
void F_ObjectSetCollisions(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetObjectFlag(args, OBJECT_TAKES_PART_IN_COLLISIONS);
}

void F_ObjectSetDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (ObjectDef* def = ObjectArg(args)) def->depth = ZZGetInt32(args, 1);
}

void F_ObjectSetMask(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (ObjectDef* def = ObjectArg(args)) def->mask = ZZGetInt32(args, 1);
}

// Checks come first and the link changes last, so a refused call leaves the old parent in place.
// An object named as its own parent, or a missing object, returns silently; a missing parent and a
// cycle are reported.
void F_ObjectSetParent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t object = ZZGetInt32(args, 0);
    const int32_t parent = ZZGetInt32(args, 1);
    ObjectDef* def = Object_Data(object);
    if (object == parent || !def) return;
    // Any negative parent skips both checks, as there is no definition to look up.
    if (parent >= 0) {
        ObjectDef* parentDef = Object_Data(parent);
        if (!parentDef) {
            ShowRuntimeError("Setting a non-existing parent.", false);
            return;
        }
        // Say object 3 already descends from object 5. Making 3 the parent of 5 finds 5 among the
        // ancestors of 3 and is refused; otherwise following parents upward from either one would
        // never end.
        if (parentDef->HasAncestor(object)) {
            ShowRuntimeError("Creating a cycle in the parent relation.", false);
            return;
        }
    }
    // A negative parent unlinks the object as well, so inherited events stop.
    def->SetParent(parent);
    // Has to come after SetParent, so that the rebuild works from the new parent link and not from
    // the old one.
    ObjectLists_Build();
}

void F_ObjectAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Object_Add());
}

// Existence is tested first so that a missing object gets its own error and an explicit 0.
// Otherwise the answer is whatever Object_Delete reports, turned into a boolean.
void F_ObjectDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t object = ZZGetInt32(args, 0);
    if (!Object_Exists(object)) {
        ShowRuntimeError("Trying to delete non-existing object.", false);
        SetReal(result, 0);
        return;
    }
    ResourceResultBool(result, Object_Delete(object));
}

void F_ObjectEventClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ObjectDef* def = ObjectArg(args);
    if (!def) return;
    // Arguments 1 and 2 together pick the event. When the definition has none for that pair,
    // nothing is cleared and the rebuild is skipped too. When there is one, it is emptied before
    // the lists are built, so they reflect the cleared state.
    if (CEvent* event = def->GetEvent(ZZGetInt32(args, 1), ZZGetInt32(args, 2))) {
        event->Clear();
        ObjectLists_Build();
    }
}

// Writes a notice to the console and does nothing else: no argument is read and no definition
// changes. Its row stays registered, so scripts that name the function still find it.
void F_ObjectEventAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_ReleaseConsole->Output("object_event_add :: deprecated function\n");
}

// ---- Rooms ----

CRoom* RoomArg(RValue* args) { return Room_Data(ZZGetInt32(args, 0)); }

// Slots 0 to 7; any other index (taken unsigned) has none.
template <typename Slot>
Slot* SlotArg(Slot (&slots)[ROOM_SLOT_COUNT], RValue* args) {
    // Argument 1 is the slot for backgrounds and views alike. The array arrives by reference with
    // its length in the type, so an array of another size would not compile and the bound cannot
    // drift away from it. Callers must test for null before they write.
    uint32_t index = ZZGetUint32(args, 1);
    return index < (uint32_t)ROOM_SLOT_COUNT ? &slots[index] : nullptr;
}

void F_RoomExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ResourceResultBool(result, Room_Exists(ZZGetInt32(args, 0)));
}

void F_RoomName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ResourceResultText(result, Room_Name(ZZGetInt32(args, 0)));
}

void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) room->width = ZZGetInt32(args, 1);
}

void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) room->height = ZZGetInt32(args, 1);
}

void F_RoomSetCaption(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) ReplaceText(room->caption, ZZGetString(args, 1));
}

// Flags in room records are stored as 1 or 0 here, whatever kind of true value the script passed.
// The background and view setters do the same.
void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) room->persistent = ZZGetBool(args, 1) ? 1 : 0;
}

void F_RoomSetCode(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) ReplaceText(room->codeText, ZZGetString(args, 1));
}

// Argument 1 is the colour and argument 2 decides whether it is shown. Both are stored in one
// call, so a script that wants to change one must pass the other again.
void F_RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) {
        room->colour = ZZGetUint32(args, 1);
        room->showColour = ZZGetBool(args, 2) ? 1 : 0;
    }
}

// Overwrites the slot from arguments 2 to 11 in one go, so a script cannot change a single
// property through this call. A missing room or a slot out of range leaves the record as it was
// and reports nothing.
void F_RoomSetBackground(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args);
    RoomBackground* slot = room ? SlotArg(room->backgrounds, args) : nullptr;
    if (!slot) return;
    slot->visible = ZZGetBool(args, 2) ? 1 : 0;
    slot->foreground = ZZGetBool(args, 3) ? 1 : 0;
    slot->index = ZZGetInt32(args, 4);
    slot->x = ZZGetFloat(args, 5);
    slot->y = ZZGetFloat(args, 6);
    slot->htiled = ZZGetBool(args, 7) ? 1 : 0;
    slot->vtiled = ZZGetBool(args, 8) ? 1 : 0;
    // No argument carries a scale, so both axes go back to 1 and any scale the slot held before is
    // lost.
    slot->xscale = slot->yscale = 1.0f;
    slot->hspeed = ZZGetFloat(args, 9);
    slot->vspeed = ZZGetFloat(args, 10);
    slot->alpha = ZZGetFloat(args, 11);
}

// Combines the room lookup (argument 0) with the slot lookup (argument 1) for the view and camera
// built-ins. Null covers both a missing room and a bad slot, and callers do not tell them apart.
RoomView* ViewArg(RValue* args) {
    CRoom* room = RoomArg(args);
    return room ? SlotArg(room->views, args) : nullptr;
}

// Reads four arguments in a row, beginning at first, because the port sits at different places in
// the two callers: 7 to 10 in room_set_view, 3 to 6 in room_set_viewport.
void SetPort(RoomView* view, RValue* args, int first) {
    view->xport = ZZGetInt32(args, first);
    view->yport = ZZGetInt32(args, first + 1);
    view->wport = ZZGetInt32(args, first + 2);
    view->hport = ZZGetInt32(args, first + 3);
}

void F_RoomSetView(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RoomView* view = ViewArg(args);
    if (!view) return;
    view->visible = ZZGetBool(args, 2) ? 1 : 0;
    view->xview = ZZGetFloat(args, 3);
    view->yview = ZZGetFloat(args, 4);
    view->wview = ZZGetFloat(args, 5);
    view->hview = ZZGetFloat(args, 6);
    // The port fills arguments 7 to 10, which is why the borders resume at 11. Moving either block
    // means renumbering what follows it.
    SetPort(view, args, 7);
    view->hborder = ZZGetInt32(args, 11);
    view->vborder = ZZGetInt32(args, 12);
    view->hspeed = ZZGetInt32(args, 13);
    view->vspeed = ZZGetInt32(args, 14);
    view->object = ZZGetInt32(args, 15);
}

// Changes visibility and the port alone. The view rectangle, borders, speeds, followed object and
// camera of the slot keep their values.
void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RoomView* view = ViewArg(args);
    if (!view) return;
    view->visible = ZZGetBool(args, 2) ? 1 : 0;
    SetPort(view, args, 3);
}

void F_RoomGetViewport(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The zeros are the answer for a missing room or slot, so a script gets an array of five
    // entries in every case: visible flag, x, y, width, height.
    double values[5] = {0, 0, 0, 0, 0};
    if (const RoomView* view = ViewArg(args)) {
        values[0] = view->visible ? 1 : 0;
        values[1] = view->xport;
        values[2] = view->yport;
        values[3] = view->wport;
        values[4] = view->hport;
    }
    CreateRealArray(result, 5, values);
}

void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) room->viewsEnabled = ZZGetBool(args, 1) ? 1 : 0;
}

// -1 means that the room or the view slot does not exist, and is also what comes back if that
// value was stored with room_set_camera.
void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const RoomView* view = ViewArg(args);
    SetReal(result, view ? view->cameraId : -1);
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (RoomView* view = ViewArg(args)) view->cameraId = ZZGetInt32(args, 2);
}

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, Room_Add()); }

void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int32_t index = ZZGetInt32(args, 0);
    // Existence is checked before the copy is asked for, so a missing source gives -1 and
    // Room_Duplicate is not called.
    SetReal(result, Room_Exists(index) ? Room_Duplicate(index) : -1);
}

// Makes no lookup of its own: both indices go to Room_Assign, and its false return is what turns
// into the error.
void F_RoomAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (!Room_Assign(ZZGetInt32(args, 0), ZZGetInt32(args, 1))) ShowRuntimeError("Error assigning a room.", false);
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args);
    SetReal(result, room ? room->AddInstance(ZZGetFloat(args, 1), ZZGetFloat(args, 2), ZZGetInt32(args, 3)) : -1);
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) room->ClearInstances();
}

// Shared by both tile built-ins. The background is checked before the room, so when both are
// missing the background error is shown; a missing room alone gives -1 with no message. Arguments
// 1 to 8 sit at the same positions in both, while scale and colour come from the caller because
// the shorter form has no arguments for them.
void AddTile(RValue& result, RValue* args, float xscale, float yscale, uint32_t colour) {
    if (!Background_Exists(ZZGetInt32(args, 1))) {
        ShowRuntimeError("Background does not exist.", false);
        SetReal(result, -1);
        return;
    }
    CRoom* room = RoomArg(args);
    if (!room) {
        SetReal(result, -1);
        return;
    }
    SetReal(result, room->AddTile(ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4),
                                  ZZGetInt32(args, 5), ZZGetInt32(args, 6), ZZGetInt32(args, 7), ZZGetInt32(args, 8),
                                  xscale, yscale, colour));
}

void F_RoomTileAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Scale 1 and all bits set give an unscaled, opaque white tile, the same colour
    // Room_TileColour returns for alpha 1.
    AddTile(result, args, 1.0f, 1.0f, 0xFFFFFFFFu);
}

void F_RoomTileAddExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    AddTile(result, args, ZZGetFloat(args, 9), ZZGetFloat(args, 10), Room_TileColour(ZZGetReal(args, 11)));
}

void F_RoomTileClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) room->ClearTiles();
}


// ---- Assets by name ----

void F_AssetGetIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The lookup writes into a local value first. Then result is freed, and after that the found
    // value is moved in; moving before freeing would discard the new value instead of the old one.
    RValue found;
    Code_Constant_Resolve(ZZGetString(args, 0), found);
    FreeRValue(result);
    MoveRValue(result, found);
}

void F_AssetGetType(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* name = ZZGetString(args, 0);
    struct Kind {
        int (*find)(const char*);
        int type;
    };
    // The order settles ties: the first finder that returns 0 or more wins. A name used by both a
    // sprite and a room gives 1, because sprites are asked before rooms. Sounds have two finders
    // that report the same type, 2. The order is not that of the type numbers, so sorting the
    // table would change answers for shared names.
    static const Kind kinds[] = {
        {Object_Find, 0}, {Sprite_Find, 1}, {Sound_Find, 2},   {Audio_Find, 2},    {Background_Find, 4},
        {Path_Find, 5},   {Font_Find, 7},   {TimeLine_Find, 8}, {Script_Find, 6}, {Room_Find, 3},
        {Shader_Find, 10},
    };
    int type = -1;
    // A null name never reaches the finders and gives -1, the same answer as a name that none of
    // them knows.
    if (name) {
        for (const Kind& kind : kinds) {
            if (kind.find(name) >= 0) {
                type = kind.type;
                break;
            }
        }
    }
    SetReal(result, type);
}

}  // namespace

uint32_t Room_TileColour(double alpha) {
    alpha = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
    return ((uint32_t)(alpha * 255.0) << 24) | 0xFFFFFFu;
}

// Ties script names to the room handlers, with the argument count as the third value. Two handlers
// have two names each: room_name with room_get_name, and the color and colour spellings.
void RegisterRoomResourceRows() {
    Function_Add("room_name", F_RoomName, 1, 0);
    Function_Add("room_exists", F_RoomExists, 1, 0);
    Function_Add("room_get_name", F_RoomName, 1, 0);
    Function_Add("room_set_width", F_RoomSetWidth, 2, 1);
    Function_Add("room_set_height", F_RoomSetHeight, 2, 1);
    Function_Add("room_set_caption", F_RoomSetCaption, 2, 1);
    Function_Add("room_set_persistent", F_RoomSetPersistent, 2, 1);
    Function_Add("room_set_code", F_RoomSetCode, 2, 1);
    Function_Add("room_set_background_color", F_RoomSetBackgroundColour, 3, 1);
    Function_Add("room_set_background_colour", F_RoomSetBackgroundColour, 3, 1);
    Function_Add("room_set_background", F_RoomSetBackground, 12, 1);
    // The version is read while registering, so it must be settled before this runs. Older data
    // gets the 16-argument room_set_view; version-2 data gets the viewport pair here and the
    // camera pair at the end instead.
    if (!ResourceRows_Version2()) {
        Function_Add("room_set_view", F_RoomSetView, 16, 1);
    } else {
        Function_Add("room_set_viewport", F_RoomSetViewport, 7, 1);
        Function_Add("room_get_viewport", F_RoomGetViewport, 2, 1);
    }
    Function_Add("room_set_view_enabled", F_RoomSetViewEnabled, 2, 1);
    Function_Add("room_add", F_RoomAdd, 0, 1);
    Function_Add("room_duplicate", F_RoomDuplicate, 1, 1);
    Function_Add("room_assign", F_RoomAssign, 2, 1);
    Function_Add("room_instance_add", F_RoomInstanceAdd, 4, 1);
    Function_Add("room_instance_clear", F_RoomInstanceClear, 1, 1);
    Function_Add("room_tile_add", F_RoomTileAdd, 9, 1);
    Function_Add("room_tile_add_ext", F_RoomTileAddExt, 12, 1);
    Function_Add("room_tile_clear", F_RoomTileClear, 1, 1);
    if (ResourceRows_Version2()) {
        Function_Add("room_get_camera", F_RoomGetCamera, 2, 1);
        Function_Add("room_set_camera", F_RoomSetCamera, 3, 1);
    }
}


void RegisterObjectResourceRows() {
    AddResourceRows({
        {"object_name", F_ObjectName, 1, 0},
        {"object_exists", F_ObjectExists, 1, 0},
        {"object_get_name", F_ObjectName, 1, 0},
        {"object_get_sprite", F_ObjectGetSprite, 1, 0},
        {"object_get_solid", F_ObjectGetSolid, 1, 0},
        {"object_get_visible", F_ObjectGetVisible, 1, 0},
    });
    // Depth can be read and set per object with older data alone. Version-2 data gets neither row,
    // though the other object functions are added for both.
    if (!ResourceRows_Version2()) {
        AddResourceRows({
            {"object_get_depth", F_ObjectGetDepth, 1, 0},
            {"object_set_depth", F_ObjectSetDepth, 2, 1},
        });
    }
    AddResourceRows({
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
    });
}

// Both lookups take a single name. Their results differ in kind: asset_get_index hands back the
// resolved value itself, asset_get_type a small number for the kind of asset, or -1.
void RegisterAssetResourceRows() {
    AddResourceRows({
        {"asset_get_index", F_AssetGetIndex, 1, 1},
        {"asset_get_type", F_AssetGetType, 1, 1},
    });
}
