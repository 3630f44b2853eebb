/*
 * Lets scripts read, change, add, find and delete the tiles of the current room. Functions for one
 * tile turn the script's tile id into a pointer into the room's tile array through NamedTile and
 * then read or write the record in place. Functions for a whole depth pass their arguments to the
 * room's own methods. An id names a tile to scripts, while an array index serves within one call,
 * so results are turned back into ids before they are returned.
 */
#include "world/room/BuiltinTables.h"

#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sprite/Background_Main.h"

namespace {

constexpr char TILE_MISSING[] = "Tile does not exist.";

// The tile the first argument names in the current room; reports and gives
// null when there is none.
RoomTile* NamedTile(int argc, RValue* args) {
    // Having no current room is treated like an unknown id, so callers have one failure to handle
    // and the script sees one message.
    CRoom* room = g_pCurrentRoom;
    const int32_t index = room ? room->FindTile(ArgInt32(argc, args, 0)) : -1;
    if (index < 0) {
        ShowRuntimeError(TILE_MISSING, false);
        return nullptr;
    }
    // Points into the room's array and is not a copy, which is how the setters take effect. Do not
    // keep it across a call that adds or removes tiles.
    return &room->tiles[index];
}

// One body serves the thirteen getters of single fields; the field is a template argument, and
// auto lets it be a whole number or a float. The value goes out as a double.
template <auto Field>
void F_TileGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const RoomTile* tile = NamedTile(argc, args);
    // A missing tile has been reported by NamedTile by now and reads as 0.
    SetReal(result, tile ? double(tile->*Field) : 0.0);
}

void F_TileSetVisible(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The count is tested before the argument is read, so a call without the second argument hides
    // the tile.
    if (RoomTile* t = NamedTile(argc, args)) t->visible = argc > 1 && ZZGetBool(args, 1);
}
void F_TileSetBackground(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (RoomTile* t = NamedTile(argc, args)) t->background = ArgInt32(argc, args, 1);
}
void F_TileSetRegion(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RoomTile* t = NamedTile(argc, args);
    if (!t) return;
    // The four values pick the part of the background the tile shows; its place in the room is set
    // separately by tile_set_position.
    t->left = ArgInt32(argc, args, 1);
    t->top = ArgInt32(argc, args, 2);
    t->width = ArgInt32(argc, args, 3);
    t->height = ArgInt32(argc, args, 4);
}
void F_TileSetPosition(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RoomTile* t = NamedTile(argc, args);
    if (!t) return;
    t->x = ArgFloat(argc, args, 1);
    t->y = ArgFloat(argc, args, 2);
}
void F_TileSetDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The depth is also what groups tiles for the functions that work by depth, so this moves the
    // tile from one group to another.
    if (RoomTile* t = NamedTile(argc, args)) t->depth = ArgFloat(argc, args, 1);
}
void F_TileSetScale(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RoomTile* t = NamedTile(argc, args);
    if (!t) return;
    t->xscale = ArgFloat(argc, args, 1);
    t->yscale = ArgFloat(argc, args, 2);
}
void F_TileSetBlend(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (RoomTile* t = NamedTile(argc, args)) t->blend = ArgInt32(argc, args, 1);
}
void F_TileSetAlpha(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (RoomTile* t = NamedTile(argc, args)) t->alpha = ArgFloat(argc, args, 1);
}

void F_TileAdd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t background = ArgInt32(argc, args, 0);
    // Checked before the room, so a bad background is reported and gives -1 even when no room is
    // current.
    if (!Background_Exists(background)) {
        ShowRuntimeError("Background does not exist.", false);
        SetReal(result, -1);
        return;
    }
    if (!g_pCurrentRoom) return;
    // Starts from zeros, so the fields with no argument need values of their own below: a scale,
    // alpha and visible flag left at 0 would give a tile that cannot be seen.
    RoomTile tile{};
    tile.background = background;
    tile.left = ArgInt32(argc, args, 1);
    tile.top = ArgInt32(argc, args, 2);
    tile.width = ArgInt32(argc, args, 3);
    tile.height = ArgInt32(argc, args, 4);
    tile.x = ArgFloat(argc, args, 5);
    tile.y = ArgFloat(argc, args, 6);
    tile.depth = ArgFloat(argc, args, 7);
    tile.xscale = tile.yscale = 1;
    tile.blend = 0xFFFFFF;
    tile.alpha = 1;
    tile.visible = 1;
    const int32_t index = g_pCurrentRoom->AppendTile(tile);
    // The id is read from the array entry at the index AppendTile returned, since the local tile
    // was never given one here.
    SetReal(result, g_pCurrentRoom->tiles[index].id);
}

void F_TileDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Subtracting the start of the array turns the pointer back into an index; this holds because
    // NamedTile points into this same array.
    if (RoomTile* t = NamedTile(argc, args)) g_pCurrentRoom->RemoveTileAt(int32_t(t - g_pCurrentRoom->tiles));
}

void F_TileExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Asks FindTile directly instead of NamedTile, because a missing tile is an ordinary answer
    // here and must not raise a message.
    const bool found = g_pCurrentRoom && g_pCurrentRoom->FindTile(ArgInt32(argc, args, 0)) >= 0;
    SetReal(result, found ? 1 : 0);
}

void F_TileGetCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_pCurrentRoom ? g_pCurrentRoom->tileCount : 0);
}

void F_TileGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = ArgInt32(argc, args, 0);
    // The argument is a position in the array, not an id. With three tiles, 2 gives the id of the
    // last one and 3 gives -1. The room is tested first, as the count is read through it.
    const bool inRange = g_pCurrentRoom && index >= 0 && index < g_pCurrentRoom->tileCount;
    SetReal(result, inRange ? g_pCurrentRoom->tiles[index].id : -1);
}

// An array of the ids of the tiles that pass, in array order; returns their count.
template <typename Pass>
int32_t IdArray(RValue& result, const CRoom* room, Pass pass) {
    // The old value is released before the fields are overwritten with the new array.
    FreeAndClearRValue(result);
    result.kind = VALUE_ARRAY;
    result.arr = RefDynamicArray_New(&result);
    // Counts the tiles kept, so the array has no gaps: if the tiles at positions 0 and 3 pass,
    // their ids go to 0 and 1 and the function returns 2.
    int32_t next = 0;
    for (int32_t i = 0; room && i < room->tileCount; ++i)
        if (pass(room->tiles[i])) ArraySetValue(result, RValue::Real(room->tiles[i].id), next++);
    return next;
}

void F_TileGetIds(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    // An empty room returns before the argument count is looked at. The count is tested here
    // because the row for this function has -1 in place of a number.
    if (!g_pCurrentRoom || g_pCurrentRoom->tileCount == 0) return;
    if (argc != 0) {
        ShowRuntimeError("Incorrect argument count", false);
        return;
    }
    IdArray(result, g_pCurrentRoom, [](const RoomTile&) { return true; });
}

// A room without tiles sets no result; a depth without tiles gives [0], whose
// first element games read without testing the length.
void F_TileGetIdsAtDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!g_pCurrentRoom || g_pCurrentRoom->tileCount == 0) return;
    // The comparison below is exact. It matches depths set by script because tile_add and
    // tile_set_depth also read theirs through ArgFloat: 0.1 is rounded to the same float on both
    // sides.
    const float depth = ArgFloat(argc, args, 0);
    if (IdArray(result, g_pCurrentRoom, [depth](const RoomTile& t) { return t.depth == depth; }) == 0)
        ArraySetValue(result, RValue::Real(0), 0);
}

void F_TileLayerHide(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The tile_layer functions name a group of tiles by its depth, and the room's methods do the
    // matching. They do not use NamedTile, so nothing is reported here when no tile matches.
    if (g_pCurrentRoom) g_pCurrentRoom->SetTilesVisible(ArgFloat(argc, args, 0), false);
}
void F_TileLayerShow(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (g_pCurrentRoom) g_pCurrentRoom->SetTilesVisible(ArgFloat(argc, args, 0), true);
}
void F_TileLayerDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (g_pCurrentRoom) g_pCurrentRoom->DeleteTilesAtDepth(ArgFloat(argc, args, 0));
}
void F_TileLayerShift(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (g_pCurrentRoom)
        g_pCurrentRoom->ShiftTiles(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1), ArgFloat(argc, args, 2));
}
void F_TileLayerFind(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = g_pCurrentRoom ? g_pCurrentRoom->FindTileAt(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1),
                                                                      ArgFloat(argc, args, 2))
                                         : -1;
    // An index of 0 or more can only come from an existing room, so the room is not tested again
    // before its array is read.
    SetReal(result, index >= 0 ? g_pCurrentRoom->tiles[index].id : -1);
}
void F_TileLayerDeleteAt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (g_pCurrentRoom)
        g_pCurrentRoom->DeleteTilesAt(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1), ArgFloat(argc, args, 2));
}
void F_TileLayerDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (g_pCurrentRoom) g_pCurrentRoom->SetTilesDepth(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1));
}

}  // namespace

std::span<const BuiltinRow> TileBuiltinRows() {
    // The third value is the number of arguments a script passes. The getters of single fields
    // differ in their template argument alone, so a new one needs just a row here.
    static const BuiltinRow rows[] = {
        {"tile_get_x", F_TileGet<&RoomTile::x>, 1, 1},
        {"tile_get_y", F_TileGet<&RoomTile::y>, 1, 1},
        {"tile_get_left", F_TileGet<&RoomTile::left>, 1, 1},
        {"tile_get_top", F_TileGet<&RoomTile::top>, 1, 1},
        {"tile_get_width", F_TileGet<&RoomTile::width>, 1, 1},
        {"tile_get_height", F_TileGet<&RoomTile::height>, 1, 1},
        {"tile_get_depth", F_TileGet<&RoomTile::depth>, 1, 1},
        {"tile_get_visible", F_TileGet<&RoomTile::visible>, 1, 1},
        {"tile_get_xscale", F_TileGet<&RoomTile::xscale>, 1, 1},
        {"tile_get_yscale", F_TileGet<&RoomTile::yscale>, 1, 1},
        {"tile_get_blend", F_TileGet<&RoomTile::blend>, 1, 1},
        {"tile_get_alpha", F_TileGet<&RoomTile::alpha>, 1, 1},
        {"tile_get_background", F_TileGet<&RoomTile::background>, 1, 1},
        {"tile_set_visible", F_TileSetVisible, 2, 1},
        {"tile_set_background", F_TileSetBackground, 2, 1},
        {"tile_set_region", F_TileSetRegion, 5, 1},
        {"tile_set_position", F_TileSetPosition, 3, 1},
        {"tile_set_depth", F_TileSetDepth, 2, 1},
        {"tile_set_scale", F_TileSetScale, 3, 1},
        {"tile_set_blend", F_TileSetBlend, 2, 1},
        {"tile_set_alpha", F_TileSetAlpha, 2, 1},
        {"tile_get_count", F_TileGetCount, 0, 1},
        {"tile_get_id", F_TileGetId, 1, 1},
        {"tile_get_ids", F_TileGetIds, -1, 1},
        {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1, 1},
        {"tile_add", F_TileAdd, 8, 1},
        {"tile_exists", F_TileExists, 1, 1},
        {"tile_delete", F_TileDelete, 1, 1},
        {"tile_layer_hide", F_TileLayerHide, 1, 1},
        {"tile_layer_show", F_TileLayerShow, 1, 1},
        {"tile_layer_delete", F_TileLayerDelete, 1, 1},
        {"tile_layer_shift", F_TileLayerShift, 3, 1},
        {"tile_layer_find", F_TileLayerFind, 3, 1},
        {"tile_layer_delete_at", F_TileLayerDeleteAt, 3, 1},
        {"tile_layer_depth", F_TileLayerDepth, 2, 1},
    };
    return rows;
}
