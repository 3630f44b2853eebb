// Room built-ins over the room records: scripts read and edit rooms at run
// time (size, caption, views, backgrounds, instances and tiles).
#include "world/room/Function_RoomResource.h"

#include "base/Error.h"
#include "base/Console.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "world/object/Object_Main.h"
#include "world/room/BuiltinTables.h"
#include "sprite/Function_Texture.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Function_ResourceRows.h"
#include "sprite/Sprite_Main.h"

namespace {

// ---- Rooms ----

CRoom* RoomArg(RValue* args) { return Room_Data(ZZGetInt32(args, 0)); }

// Slots 0 to 7; any other index (taken unsigned) has none.
template <typename Slot>
Slot* SlotArg(Slot (&slots)[ROOM_SLOT_COUNT], RValue* args) {
    // Argument 1 is the slot index for backgrounds and views alike. Taking the array by reference
    // with its length in the type makes the compiler refuse an array of another size, so the bound
    // tested here cannot drift from the array.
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
    // An unknown room id makes RoomArg give null, and the setter then does nothing and reports
    // nothing. The other setters built on RoomArg behave the same way.
    if (CRoom* room = RoomArg(args)) room->width = ZZGetInt32(args, 1);
}

void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) room->height = ZZGetInt32(args, 1);
}

void F_RoomSetCaption(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) ReplaceText(room->caption, ZZGetString(args, 1));
}

void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) room->persistent = ZZGetBool(args, 1) ? 1 : 0;
}

void F_RoomSetCode(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) ReplaceText(room->codeText, ZZGetString(args, 1));
}

void F_RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) {
        // The colour is stored even when argument 2 turns its display off, so it is still in the
        // record if the flag is set again.
        room->colour = ZZGetUint32(args, 1);
        room->showColour = ZZGetBool(args, 2) ? 1 : 0;
    }
}

void F_RoomSetBackground(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args);
    // The slot is looked up only once the room is known to exist. Both tests come before the first
    // write, so a bad room or slot leaves the background record wholly unchanged.
    RoomBackground* slot = room ? SlotArg(room->backgrounds, args) : nullptr;
    if (!slot) return;
    slot->visible = ZZGetBool(args, 2) ? 1 : 0;
    slot->foreground = ZZGetBool(args, 3) ? 1 : 0;
    slot->index = ZZGetInt32(args, 4);
    slot->x = ZZGetFloat(args, 5);
    slot->y = ZZGetFloat(args, 6);
    slot->htiled = ZZGetBool(args, 7) ? 1 : 0;
    slot->vtiled = ZZGetBool(args, 8) ? 1 : 0;
    // Scale is not among the twelve arguments, so it goes back to 1 here; otherwise a slot that
    // was scaled before would pass its old scale on to the new background.
    slot->xscale = slot->yscale = 1.0f;
    slot->hspeed = ZZGetFloat(args, 9);
    slot->vspeed = ZZGetFloat(args, 10);
    slot->alpha = ZZGetFloat(args, 11);
}

// Shared by the view, viewport and camera built-ins: argument 0 names the room and argument 1 the
// slot. Null covers both a missing room and a slot out of range, so callers have one case to test.
RoomView* ViewArg(RValue* args) {
    CRoom* room = RoomArg(args);
    return room ? SlotArg(room->views, args) : nullptr;
}

// Reads four consecutive arguments as whole numbers, starting at first. room_set_view passes 7,
// because its port follows the visible flag and the four view values; room_set_viewport passes 3,
// right after the flag.
void SetPort(RoomView* view, RValue* args, int first) {
    view->xport = ZZGetInt32(args, first);
    view->yport = ZZGetInt32(args, first + 1);
    view->wport = ZZGetInt32(args, first + 2);
    view->hport = ZZGetInt32(args, first + 3);
}

void F_RoomSetView(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RoomView* view = ViewArg(args);
    if (!view) return;
    // Arguments 3 to 6 are the view area, 7 to 10 the port, and 11 to 15 the borders, speeds and
    // object. The camera id of the slot is left as it was.
    view->visible = ZZGetBool(args, 2) ? 1 : 0;
    view->xview = ZZGetFloat(args, 3);
    view->yview = ZZGetFloat(args, 4);
    view->wview = ZZGetFloat(args, 5);
    view->hview = ZZGetFloat(args, 6);
    SetPort(view, args, 7);
    view->hborder = ZZGetInt32(args, 11);
    view->vborder = ZZGetInt32(args, 12);
    view->hspeed = ZZGetInt32(args, 13);
    view->vspeed = ZZGetInt32(args, 14);
    view->object = ZZGetInt32(args, 15);
}

void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RoomView* view = ViewArg(args);
    if (!view) return;
    // Touches the visible flag and the port alone; the view area, borders, speeds and object keep
    // their values.
    view->visible = ZZGetBool(args, 2) ? 1 : 0;
    SetPort(view, args, 3);
}

void F_RoomGetViewport(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The zeros are the answer for a missing room or slot, so a script gets an array of five
    // numbers in either case. The order is visible, x, y, width, height, the same as
    // room_set_viewport takes them after room and slot.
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

void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const RoomView* view = ViewArg(args);
    // A missing room or slot gives -1, which a script cannot tell from a stored camera id of -1.
    SetReal(result, view ? view->cameraId : -1);
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (RoomView* view = ViewArg(args)) view->cameraId = ZZGetInt32(args, 2);
}

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, Room_Add()); }

void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int32_t index = ZZGetInt32(args, 0);
    SetReal(result, Room_Exists(index) ? Room_Duplicate(index) : -1);
}

void F_RoomAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The ids are not checked beforehand; failure is learned from what Room_Assign returns.
    if (!Room_Assign(ZZGetInt32(args, 0), ZZGetInt32(args, 1))) ShowRuntimeError("Error assigning a room.", false);
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args);
    // The script gives x, y and then the object; the result is whatever AddInstance returns, or -1
    // for an unknown room.
    SetReal(result, room ? room->AddInstance(ZZGetFloat(args, 1), ZZGetFloat(args, 2), ZZGetInt32(args, 3)) : -1);
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) room->ClearInstances();
}

// Common part of the two tile built-ins, which agree on arguments 0 to 8 and differ in where scale
// and colour come from. The background is tested before the room, so when both are missing the
// background is reported; a missing room alone gives -1 without a message.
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
    // Unscaled and fully opaque white, the same value Room_TileColour gives for an alpha of 1.
    AddTile(result, args, 1.0f, 1.0f, 0xFFFFFFFFu);
}

void F_RoomTileAddExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    AddTile(result, args, ZZGetFloat(args, 9), ZZGetFloat(args, 10), Room_TileColour(ZZGetReal(args, 11)));
}

void F_RoomTileClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args)) room->ClearTiles();
}

}  // namespace

uint32_t Room_TileColour(double alpha) {
    // Held to the range before scaling, since the alpha has one byte: an alpha of 2 would give
    // 510, and the shift by 24 would drop its top bit and leave 254.
    alpha = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
    // For an alpha of 0.5 the product 127.5 is cut to 127 (0x7F), and the colour becomes
    // 0x7FFFFFFF.
    return ((uint32_t)(alpha * 255.0) << 24) | 0xFFFFFFu;
}

std::span<const BuiltinRow> RoomResourceBuiltinRows() {
    // The third value is the number of arguments, and it must cover the highest index a function
    // reads, because the functions here do not look at argc: room_set_background reads up to index
    // 11 and is listed with 12. Some functions stand under two names, such as the color and colour
    // spellings. The rows with a BuiltinWhen value are tied to one version: room_set_view to the
    // first, the viewport and camera functions to the second.
    static const BuiltinRow rows[] = {
        {"room_name", F_RoomName, 1, 0},
        {"room_exists", F_RoomExists, 1, 0},
        {"room_get_name", F_RoomName, 1, 0},
        {"room_set_width", F_RoomSetWidth, 2, 1},
        {"room_set_height", F_RoomSetHeight, 2, 1},
        {"room_set_caption", F_RoomSetCaption, 2, 1},
        {"room_set_persistent", F_RoomSetPersistent, 2, 1},
        {"room_set_code", F_RoomSetCode, 2, 1},
        {"room_set_background_color", F_RoomSetBackgroundColour, 3, 1},
        {"room_set_background_colour", F_RoomSetBackgroundColour, 3, 1},
        {"room_set_background", F_RoomSetBackground, 12, 1},
        {"room_set_view", F_RoomSetView, 16, 1, BuiltinWhen::Version1},
        {"room_set_viewport", F_RoomSetViewport, 7, 1, BuiltinWhen::Version2},
        {"room_get_viewport", F_RoomGetViewport, 2, 1, BuiltinWhen::Version2},
        {"room_set_view_enabled", F_RoomSetViewEnabled, 2, 1},
        {"room_add", F_RoomAdd, 0, 1},
        {"room_duplicate", F_RoomDuplicate, 1, 1},
        {"room_assign", F_RoomAssign, 2, 1},
        {"room_instance_add", F_RoomInstanceAdd, 4, 1},
        {"room_instance_clear", F_RoomInstanceClear, 1, 1},
        {"room_tile_add", F_RoomTileAdd, 9, 1},
        {"room_tile_add_ext", F_RoomTileAddExt, 12, 1},
        {"room_tile_clear", F_RoomTileClear, 1, 1},
        {"room_get_camera", F_RoomGetCamera, 2, 1, BuiltinWhen::Version2},
        {"room_set_camera", F_RoomSetCamera, 3, 1, BuiltinWhen::Version2},
    };
    return rows;
}
