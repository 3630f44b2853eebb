// Tilemap, tile and cell-value built-ins of the layer group.
#include <algorithm>
#include <cmath>

#include "base/Error.h"

#include "world/room/BuiltinTables.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/Transform2D.h"
#include "world/object/Instance.h"
#include "world/room/Function_LayerArgs.h"
#include "world/room/Layer_Draw.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Draw.h"
#include "world/room/Room_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Function_Texture.h"

using namespace layer_args;

namespace {

// A script's tilemap is refused beyond this many cells (64 MiB of cells),
// so no allocation is sized by a script's numbers alone.
constexpr int64_t MAX_TILEMAP_CELLS = int64_t(1) << 24;

// ---- Cell values ----

// A whole 32-bit cell pattern, given signed (as the tile_* functions make
// them) or unsigned (as tilemap_get gives them); false for anything else.
bool CellArg(RValue* args, int index, uint32_t* out) {
    // Truncated before the range test, so 4294967295.9 counts as 4294967295 and is accepted.
    const double d = std::trunc(ZZGetReal(args, index));
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // conversion below goes through int64_t to make both notations meet: -1 and 4294967295 each
    // give 0xFFFFFFFF. On failure *out is not written, which CellBits relies on.
    if (!(d >= -2147483648.0 && d < 4294967296.0)) return false;
    *out = (uint32_t)(int64_t)d;
    return true;
}

// The cell pattern of an argument; a number outside both ranges reads as
// the signed conversion does (0x80000000).
uint32_t CellBits(RValue* args, int index) {
    // This start value is the fallback: CellArg overwrites it only when the argument is a valid
    // cell value.
    uint32_t bits = 0x80000000u;
    CellArg(args, index, &bits);
    return bits;
}

// Gives the pattern as a signed number, so 0xFFFFFFFF reaches the script as -1. CellArg turns it
// back into the same bits.
void SetSigned(RValue& result, uint32_t bits) { SetReal(result, (double)(int32_t)bits); }

void SetBool(RValue& result, bool b) {
    // The previous value is released first, since the assignment below replaces it.
    FreeRValue(result);
    result = RValue::Bool(b);
}

// data with the bit set when the flag (a real) is more than 0.5, else cleared.
void SetCellBit(RValue& result, int argc, RValue* args, const char* name, uint32_t bit) {
    // Set before the checks so that an early return leaves -1 for failure. Most built-ins below
    // open in the same way, some with 0 or false instead.
    SetReal(result, -1);
    if (!CountIs(argc, 2, name)) return;
    const uint32_t data = CellBits(args, 0);
    // A flag of exactly 0.5 clears the bit. The other bits of the value pass through unchanged.
    SetSigned(result, ZZGetReal(args, 1) > 0.5 ? data | bit : data & ~bit);
}

// A getter of one part of the cell value.
template <typename Read>
void GetCellPart(RValue& result, int argc, RValue* args, const char* countMessage, Read read) {
    SetReal(result, -1);
    // Takes the whole message instead of a name, because the texts of these getters begin with
    // tilemap_tile_get_ while scripts call them as tile_get_.
    if (!CountOr(argc, 1, countMessage)) return;
    SetSigned(result, read(CellBits(args, 0)));
}

}  // namespace

// ---- The functions on cell values ----

namespace {

void F_TileSetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    // Clears the index field and keeps the bits outside it, so the result counts as empty for
    // tile_get_empty while those other bits survive.
    if (CountIs(argc, 1, "tile_set_empty")) SetSigned(result, CellBits(args, 0) & ~TILE_INDEX_MASK);
}

// The index is not masked: bits above the index field go into the value.
void F_TileSetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (CountIs(argc, 2, "tile_set_index"))
        SetSigned(result, (CellBits(args, 0) & ~TILE_INDEX_MASK) | (uint32_t)ZZGetInt32(args, 1));
}

void F_TileSetFlip(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetCellBit(r, argc, args, "tile_set_flip", TILE_FLIP);
}
void F_TileSetMirror(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetCellBit(r, argc, args, "tile_set_mirror", TILE_MIRROR);
}
void F_TileSetRotate(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetCellBit(r, argc, args, "tile_set_rotate", TILE_ROTATE);
}
void F_TileGetEmpty(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    // Empty means that the index is 0; bits outside the index field, such as flip or rotate, play
    // no part.
    GetCellPart(r, argc, args, "tilemap_tile_get_empty() - wrong number of arguments",
                [](uint32_t v) { return (v & TILE_INDEX_MASK) == 0 ? 1u : 0u; });
}
void F_TileGetIndex(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetCellPart(r, argc, args, "tilemap_tile_get_index() - wrong number of arguments",
                [](uint32_t v) { return v & TILE_INDEX_MASK; });
}
void F_TileGetFlip(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetCellPart(r, argc, args, "tilemap_tile_get_flip() - wrong number of arguments",
                [](uint32_t v) { return (v & TILE_FLIP) ? 1u : 0u; });
}
void F_TileGetMirror(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetCellPart(r, argc, args, "tilemap_tile_get_mirror() - wrong number of arguments",
                [](uint32_t v) { return (v & TILE_MIRROR) ? 1u : 0u; });
}
void F_TileGetRotate(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetCellPart(r, argc, args, "tilemap_tile_get_rotate() - wrong number of arguments",
                [](uint32_t v) { return (v & TILE_ROTATE) ? 1u : 0u; });
}

void F_TilemapSetGlobalMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    // The mask applies to every tilemap, as InTileset combines it with the tilemap's own. The
    // result stays -1 when the mask was set, too.
    if (CountIs(argc, 1, "tilemap_set_global_mask")) g_LayerState.tilemapGlobalMask = ZZGetUint32(args, 0);
}

void F_TilemapGetGlobalMask(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Given as an unsigned number, so a mask with its top bit set does not turn negative.
    SetReal(result, g_LayerState.tilemapGlobalMask);
}

// ---- Tilemap elements ----

CLayerTilemapElement* TilemapArg(RValue* args, CLayer** layer = nullptr) {
    // The cast is sound because ElementArg was asked for this kind and gives null for an element
    // of another kind. A caller that needs the layer's offset passes a pointer to receive the
    // layer.
    return static_cast<CLayerTilemapElement*>(ElementArg(Room(), args, 0, eLayerElement_Tilemap, layer));
}

// Whether the tile set (when there is one) has the tile the value names
// through the tilemap's and the global mask.
bool InTileset(const CLayerTilemapElement& t, const CBackground* tileset, uint32_t data) {
    // The bits both masks keep decide the index, so a value whose raw index is too large still
    // passes when a mask cuts it down. With 64 tiles, a masked index of 63 passes and 64 does not.
    const uint32_t mask = t.mask & g_LayerState.tilemapGlobalMask;
    return !tileset || (int64_t)(data & mask & TILE_INDEX_MASK) < tileset->tileCount;
}

void F_LayerTilemapGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_tilemap_get_id")) return;
    CLayer* layer = LayerArg(Room(), args, 0);
    if (!layer) return NotFound("layer_tilemap_get_id() - specified tilemap not found\n");
    // The element is looked up under the layer's own name, so a tilemap is found this way when it
    // is named like its layer. An element of another kind under that name leaves -1.
    const CLayerElement* element = Layer_FindElementByName(layer, layer->name);
    if (element && element->type == eLayerElement_Tilemap) SetReal(result, element->id);
}

void F_LayerTilemapExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // This one answers 0 or 1, so a wrong count or an unknown layer also reads as "does not exist"
    // and not as -1.
    SetReal(result, 0);
    if (!CountIs(argc, 2, "layer_tilemap_exists")) return;
    CLayer* layer = LayerArg(Room(), args, 0);
    if (!layer) return NotFound("layer_tilemap_exists() - specified tilemap not found\n");
    const CLayerElement* element = Layer_FindElementInLayer(layer, ZZGetInt32(args, 1));
    if (element && element->type == eLayerElement_Tilemap) SetReal(result, 1);
}

void F_LayerTilemapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 6, "layer_tilemap_create")) return;
    CRoom* room = Room();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) return NotFound("layer_tilemap_create() - could not find specified layer in current room\n");
    const int32_t width = ZZGetInt32(args, 4), height = ZZGetInt32(args, 5);
    // Multiplied in 64 bits, because 65536 by 65536 would wrap to 0 in 32 bits and pass. The
    // largest square allowed is 4096 by 4096, exactly 16777216 cells. The test comes before the
    // element is made, so a refusal leaves nothing to free.
    if (width < 0 || height < 0 || (int64_t)width * height > MAX_TILEMAP_CELLS) {
        ShowError("layer_tilemap_create() - width and height must be 0 or more, 16777216 cells at most", false);
        return;
    }
    auto* t = static_cast<CLayerTilemapElement*>(Layer_NewElement(eLayerElement_Tilemap));
    t->tileset = ZZGetInt32(args, 3);
    t->x = ZZGetFloat(args, 1);
    t->y = ZZGetFloat(args, 2);
    t->width = width;
    t->height = height;
    const int64_t count = (int64_t)width * height;
    // A map with a side of 0 gets no cell memory, which is why the functions on cells test the
    // pointer before they use it.
    if (count > 0) {
        // The memory is cleared, so a new map holds 0 in each cell, the value tile_get_empty calls
        // empty.
        t->cells = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(sizeof(uint32_t) * (size_t)count));
        // Records that the cells belong to this element; it is set together with the allocation
        // and must stay in step with it.
        t->ownsCells = true;
    }
    // The element is handed over once its fields are filled in, and the value returned to the
    // script is the one AddNewElement gives.
    SetReal(result, AddNewElement(room, layer, t));
}

void F_LayerTilemapDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DestroyElement(result, argc, args, "layer_tilemap_destroy");
}

// Frame of the setters with one value: it checks the count, finds the tilemap and lets apply read
// argument 1. The result is -1 on success as well, and an unknown tilemap is passed over without a
// message.
template <typename Apply>
void SetTilemap(RValue& result, int argc, RValue* args, const char* name, Apply apply) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, name)) return;
    if (CLayerTilemapElement* t = TilemapArg(args)) apply(*t, args);
}

// Counterpart of SetTilemap for reading. The field may be a whole number or a float and goes out
// as a double; an unknown tilemap leaves -1, which a map placed at -1 would also give.
template <typename Read>
void GetTilemap(RValue& result, int argc, RValue* args, const char* name, Read read) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, name)) return;
    if (const CLayerTilemapElement* t = TilemapArg(args)) SetReal(result, (double)read(*t));
}

void F_TilemapTileset(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetTilemap(r, argc, args, "tilemap_tileset", [](CLayerTilemapElement& t, RValue* a) { t.tileset = ZZGetInt32(a, 1); });
}
void F_TilemapX(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    // The position is relative to the layer: CellAtPixel adds the layer's own x to it before it
    // looks for a cell.
    SetTilemap(r, argc, args, "tilemap_x", [](CLayerTilemapElement& t, RValue* a) { t.x = ZZGetFloat(a, 1); });
}
void F_TilemapY(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetTilemap(r, argc, args, "tilemap_y", [](CLayerTilemapElement& t, RValue* a) { t.y = ZZGetFloat(a, 1); });
}
void F_TilemapGetTileset(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTilemap(r, argc, args, "tilemap_get_tileset", [](const CLayerTilemapElement& t) { return t.tileset; });
}
void F_TilemapGetWidth(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTilemap(r, argc, args, "tilemap_get_width", [](const CLayerTilemapElement& t) { return t.width; });
}
void F_TilemapGetHeight(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTilemap(r, argc, args, "tilemap_get_height", [](const CLayerTilemapElement& t) { return t.height; });
}
void F_TilemapGetX(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTilemap(r, argc, args, "tilemap_get_x", [](const CLayerTilemapElement& t) { return t.x; });
}
void F_TilemapGetY(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTilemap(r, argc, args, "tilemap_get_y", [](const CLayerTilemapElement& t) { return t.y; });
}
void F_TilemapGetMask(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTilemap(r, argc, args, "tilemap_get_mask", [](const CLayerTilemapElement& t) { return t.mask; });
}

// The tile size of the tilemap's tile set; the message when there is none.
void TileSize(RValue& result, int argc, RValue* args, const char* name, const char* noTileset, bool width) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, name)) return;
    const CLayerTilemapElement* t = TilemapArg(args);
    if (!t) return;
    const CBackground* tileset = Background_Data(t->tileset);
    if (!tileset) {
        ShowError(noTileset, false);
        return;
    }
    SetReal(result, width ? tileset->tileWidth : tileset->tileHeight);
}

void F_TilemapGetTileWidth(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    TileSize(r, argc, args, "tilemap_get_tile_width", "tilemap_get_tile_width() - could not find tileset for this map",
             true);
}
void F_TilemapGetTileHeight(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    TileSize(r, argc, args, "tilemap_get_tile_height",
             "tilemap_get_tile_height() - could not find tileset for this map", false);
}

void F_TilemapGetFrame(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "tilemap_get_frame")) return;
    const CLayerTilemapElement* t = TilemapArg(args);
    if (!t) return NotFound("tilemap_get_frame() - couldn't find specified tilemap\n");
    SetReal(result, t->frame);
}

void F_TilemapSetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "tilemap_set_mask")) return;
    CLayerTilemapElement* t = TilemapArg(args);
    if (!t) return NotFound("tilemap_set_mask() - couldn't find specified tilemap\n");
    // The mask is kept beside the cells and does not rewrite them, so setting a wider mask later
    // brings the hidden bits back into use.
    t->mask = ZZGetUint32(args, 1);
}

// ---- Cells ----

void F_TilemapSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Success here is a bool, unlike the -1 that most tilemap functions start from; it turns true
    // only after the cell has been written.
    SetBool(result, false);
    if (!CountOr(argc, 4, "tilemap_set() - wrong number of arguments\n")) return;
    CLayerTilemapElement* t = TilemapArg(args);
    if (!t) return NotFound("tilemap_set() - couldn't find specified tilemap\n");
    // A map without cells gets a console note here, since it can come from a legal size with a
    // side of 0.
    if (!t->cells) return NotFound("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    const int32_t cx = ZZGetInt32(args, 2), cy = ZZGetInt32(args, 3);
    // A position off the map is refused without a message, and before the cell value is looked at.
    if (cx < 0 || cx >= t->width || cy < 0 || cy >= t->height) return;
    uint32_t data = 0;
    if (!CellArg(args, 1, &data)) return NotFound("tilemap_set() - tile data is not a cell value\n");
    // The masks serve this test alone; the value is stored below with its bits as given.
    if (!InTileset(*t, Background_Data(t->tileset), data))
        return NotFound("tilemap_set() - tile index outside tile set size\n");
    // Cells lie row after row. On a map 20 cells wide, column 3 of row 2 is cell 2 * 20 + 3 = 43.
    // The row is widened first so that the product is made in 64 bits.
    t->cells[(int64_t)cy * t->width + cx] = data;
    SetBool(result, true);
}

void F_TilemapGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 3, "tilemap_get")) return;
    const CLayerTilemapElement* t = TilemapArg(args);
    if (!t) return NotFound("tilemap_get() - couldn't find specified tilemap\n");
    if (!t->cells) {
        ShowError("tilemap_get() - tilemap element corrupted", false);
        return;
    }
    const int32_t cx = ZZGetInt32(args, 1), cy = ZZGetInt32(args, 2);
    // The cell goes out unsigned, from 0 to 4294967295, so the -1 for a position off the map
    // cannot be mistaken for a cell: a cell of 0xFFFFFFFF reads as 4294967295.
    if (cx >= 0 && cx < t->width && cy >= 0 && cy < t->height) SetReal(result, t->cells[(int64_t)cy * t->width + cx]);
}

void F_TilemapClear(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "tilemap_clear")) return;
    CLayerTilemapElement* t = TilemapArg(args);
    if (!t) return;
    if (!t->cells) {
        ShowError("tilemap_clear() - tilemap element corrupted", false);
        return;
    }
    // Taken through CellBits, so a number that is no cell value fills the map with 0x80000000
    // instead of being refused as in tilemap_set.
    const uint32_t data = CellBits(args, 1);
    // Counted in 64 bits, like the size test in layer_tilemap_create.
    const int64_t count = (int64_t)t->width * t->height;
    for (int64_t i = 0; i < count; ++i) t->cells[i] = data;
}

// ---- Pixel to cell ----

// What a pixel routine says when the tilemap, its cells or its tile set is missing.
struct PixelTexts {
    // The name serves the caller's argument-count check. The other three are full messages for
    // CellAtPixel: notFound goes to the console, while corrupted and noTileset are shown as
    // errors.
    const char* name;
    const char* notFound;
    const char* corrupted;
    const char* noTileset;
};

// What CellAtPixel hands back: the tilemap and the column and row of the cell. It is filled in
// only when that function returns true, so test the return value before using it. The pointer
// refers to the room's element and is not to be freed through this.
struct PixelCell {
    CLayerTilemapElement* tilemap = nullptr;
    int32_t cx = 0, cy = 0;
};

// The cell under the point (x, y) of arguments 1 and 2 (or 2 and 3 after
// the data of tilemap_set_at_pixel); false with the report when something is
// missing, false silently when the point lies off the map.
bool CellAtPixel(RValue* args, int xIndex, const PixelTexts& texts, bool clamp, PixelCell* out) {
    CLayer* layer = nullptr;
    CLayerTilemapElement* t = TilemapArg(args, &layer);
    // The layer is needed as well as the tilemap, because its offset is part of the map's place in
    // the room.
    if (!t || !layer) {
        NotFound(texts.notFound);
        return false;
    }
    if (!t->cells) {
        ShowError(texts.corrupted, false);
        return false;
    }
    const CBackground* tileset = Background_Data(t->tileset);
    if (!tileset) {
        ShowError(texts.noTileset, false);
        return false;
    }
    const float tw = (float)tileset->tileWidth, th = (float)tileset->tileHeight;
    // Distance from the map's left edge, which is the tilemap's x plus the layer's. With a layer
    // at 100, a map at 20 and a point at 150 it is 30; tiles 16 wide then give 30 / 16 = 1.875,
    // cell 1.
    const float px = ZZGetFloat(args, xIndex) - (t->x + layer->x);
    const float py = ZZGetFloat(args, xIndex + 1) - (t->y + layer->y);
    // Stated as what must hold and then negated, so NaN fails as well and a tile size of 0 is
    // turned away before the division. The left and top edges belong to the map, the right and
    // bottom ones do not: 10 cells of 16 pixels take 159 but not 160.
    if (!(tw > 0 && th > 0 && px >= 0 && py >= 0 && px < (float)t->width * tw && py < (float)t->height * th))
        return false;
    // Multiplying by the rounded reciprocal can land a point just inside the far edge on the cell
    // after the last one.
    int32_t cx = (int32_t)std::floor(px * (1.0f / tw)), cy = (int32_t)std::floor(py * (1.0f / th));
    // Asked for by the callers that index the cell array, where such a rounding would reach past
    // the row or the array. The two that report a cell number pass false and give the number as
    // computed. The range test above passes only for a width and height of at least 1, so the
    // upper limits are not below 0, which std::clamp requires.
    if (clamp) {
        cx = std::clamp(cx, 0, t->width - 1);
        cy = std::clamp(cy, 0, t->height - 1);
    }
    *out = PixelCell{t, cx, cy};
    return true;
}

// One set of texts for each pixel function, so the shared lookup can report under the name the
// script called.
constexpr PixelTexts SET_AT_PIXEL = {"tilemap_set_at_pixel", "tilemap_set_at_pixel() - couldn't find specified tilemap\n",
                                     "tilemap_set_at_pixel() - tilemap element corrupted\n",
                                     "tilemap_set_at_pixel() - could not find tileset for this map\n"};
constexpr PixelTexts GET_AT_PIXEL = {"tilemap_get_at_pixel", "tilemap_get_at_pixel() - couldn't find specified tilemap\n",
                                     "tilemap_get_at_pixel() - tilemap element corrupted",
                                     "tilemap_get_at_pixel() - could not find tileset for this map"};
constexpr PixelTexts CELL_X_AT_PIXEL = {"tilemap_get_cell_x_at_pixel",
                                        "tilemap_get_cell_x_at_pixel() - couldn't find specified tilemap\n",
                                        "tilemap_get_cell_x_at_pixel() - tilemap element corrupted",
                                        "tilemap_get_cell_x_at_pixel() - could not find tileset for this map"};
constexpr PixelTexts CELL_Y_AT_PIXEL = {"tilemap_get_cell_y_at_pixel",
                                        "tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap\n",
                                        "tilemap_get_cell_y_at_pixel() - tilemap element corrupted",
                                        "tilemap_get_cell_y_at_pixel() - could not find tileset for this map"};

// Same row-after-row order as tilemap_set and tilemap_get. It reads through the tilemap pointer,
// so the cell must come from a successful CellAtPixel.
int64_t CellIndex(const PixelCell& c) { return (int64_t)c.cy * c.tilemap->width + c.cx; }

void F_TilemapSetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (!CountIs(argc, 4, SET_AT_PIXEL.name)) return;
    PixelCell c;
    // The point is in arguments 2 and 3 here, since argument 1 holds the cell value; the reading
    // functions have it in 1 and 2.
    if (!CellAtPixel(args, 2, SET_AT_PIXEL, true, &c)) return;
    uint32_t data = 0;
    if (!CellArg(args, 1, &data)) return NotFound("tilemap_set_at_pixel() - tile data is not a cell value\n");
    // CellAtPixel has already turned away a tilemap without a tile set, so the index is really
    // compared with a tile count here.
    if (!InTileset(*c.tilemap, Background_Data(c.tilemap->tileset), data))
        return NotFound("tilemap_set_at_pixel() - tile index outside tile set count\n");
    c.tilemap->cells[CellIndex(c)] = data;
    SetBool(result, true);
}

void F_TilemapGetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    PixelCell c;
    // The order matters: CellAtPixel reads arguments 1 and 2, which are certain to be there only
    // after the count has been checked. The cell goes out unsigned, so -1 still marks failure.
    if (CountIs(argc, 3, GET_AT_PIXEL.name) && CellAtPixel(args, 1, GET_AT_PIXEL, true, &c))
        SetReal(result, c.tilemap->cells[CellIndex(c)]);
}

void F_TilemapGetCellXAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    PixelCell c;
    // Gives the column alone. A point off the map leaves -1, with no message.
    if (CountIs(argc, 3, CELL_X_AT_PIXEL.name) && CellAtPixel(args, 1, CELL_X_AT_PIXEL, false, &c))
        SetReal(result, c.cx);
}

void F_TilemapGetCellYAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    PixelCell c;
    // Gives the row, found by the same lookup as the column.
    if (CountIs(argc, 3, CELL_Y_AT_PIXEL.name) && CellAtPixel(args, 1, CELL_Y_AT_PIXEL, false, &c))
        SetReal(result, c.cy);
}

// ---- Drawing at once ----

// The area the view being drawn shows.
RoomRect VisibleArea() {
    // Read from the current transform at each call, so the draw functions follow whichever view is
    // being drawn at that moment.
    return RoomRect{g_Transform2D.visibleLeft, g_Transform2D.visibleTop, g_Transform2D.visibleRight,
                    g_Transform2D.visibleBottom};
}

// The depth of the instance running the script, or that of the current transform when the call has
// no instance.
float DrawingDepthOf(const CInstance* self) { return self ? self->depth : g_Transform2D.depth; }

void F_DrawTilemap(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 3, "draw_tilemap")) return;
    CLayerTilemapElement* t = TilemapArg(args);
    if (!t) return NotFound("draw_tilemap() - couldn't find specified tilemap\n");
    if (!t->cells) {
        ShowError("draw_tilemap() - tilemap element corrupted", false);
        return;
    }
    // No layer is passed, and the place comes from arguments 1 and 2; the position stored in the
    // tilemap is not changed by the call.
    DrawTilemap(VisibleArea(), nullptr, t, ZZGetFloat(args, 1), ZZGetFloat(args, 2), DrawingDepthOf(self));
}

void F_DrawTile(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 5, "draw_tile")) return;
    // Argument 0 is the id of a tile set, not of a tilemap element, so this works without any
    // layer.
    const CBackground* tileset = Background_Data(ZZGetInt32(args, 0));
    if (!tileset) return NotFound("draw_tile() - couldn't find specified tilemap\n");
    const uint32_t data = CellBits(args, 1);
    // Neither the global mask nor a tilemap's mask is applied, so the index as given must lie
    // below the tile count: with 64 tiles, 63 is the last one accepted.
    if ((int64_t)(data & TILE_INDEX_MASK) >= tileset->tileCount)
        return NotFound("draw_tile() - tile index outside tile set count\n");
    DrawSingleTile(VisibleArea(), tileset, data, ZZGetInt32(args, 2), ZZGetFloat(args, 3), ZZGetFloat(args, 4),
                   DrawingDepthOf(self));
}

// ---- Tile elements ----

CLayerTileElement* TileArg(RValue* args) {
    // Like TilemapArg but for single tile elements; asking for the kind is what makes the cast
    // valid.
    return static_cast<CLayerTileElement*>(ElementArg(Room(), args, 0, eLayerElement_Tile));
}

// Frame of the one-value setters for tile elements. As with SetTilemap, the result is -1 whether
// or not a tile was changed, and an unknown tile is passed over silently.
template <typename Apply>
void SetTile(RValue& result, int argc, RValue* args, const char* name, Apply apply) {
    SetReal(result, -1);
    if (!CountIsQuoted(argc, 2, name)) return;
    if (CLayerTileElement* t = TileArg(args)) apply(*t, args);
}

// Unlike GetTilemap, this lets each getter choose what an unknown tile reads as: 1 for the scales,
// -1 for the sprite and 0 for the rest. A wrong argument count gives -1 for them all.
template <typename Read>
void GetTile(RValue& result, int argc, RValue* args, const char* name, double missing, Read read) {
    SetReal(result, -1);
    if (!CountIsQuoted(argc, 1, name)) return;
    const CLayerTileElement* t = TileArg(args);
    SetReal(result, t ? (double)read(*t) : missing);
}

void F_LayerTileExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    CRoom* room = Room();
    // With one argument the id is looked up in the whole room and an element of any kind counts,
    // as the kind passed is 0. With two, the first names a layer and the element must be a tile in
    // it.
    if (argc == 1) {
        if (ElementArg(room, args, 0, 0)) SetReal(result, 1);
        return;
    }
    if (argc != 2) {
        ShowError("layer_tile_exists() - takes one or two parameters", false);
        return;
    }
    const CLayerElement* element = Layer_FindElementInLayer(LayerArg(room, args, 0), ZZGetInt32(args, 1));
    if (element && element->type == eLayerElement_Tile) SetReal(result, 1);
}

void F_LayerTileCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 8, "layer_tile_create")) return;
    CRoom* room = Room();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) return NotFound("layer_tile_create() - could not find specified layer in current room\n");
    // Made only after the layer has been found, so a failed call leaves no element behind. Scale,
    // blend and alpha are not arguments and keep what Layer_NewElement gave them.
    auto* t = static_cast<CLayerTileElement*>(Layer_NewElement(eLayerElement_Tile));
    t->x = ZZGetFloat(args, 1);
    t->y = ZZGetFloat(args, 2);
    t->sprite = ZZGetInt32(args, 3);
    t->left = ZZGetInt32(args, 4);
    t->top = ZZGetInt32(args, 5);
    t->width = ZZGetInt32(args, 6);
    t->height = ZZGetInt32(args, 7);
    t->visible = true;
    SetReal(result, AddNewElement(room, layer, t));
}

void F_LayerTileDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DestroyElement(result, argc, args, "layer_tile_destroy");
}

// A colour given as a real, truncated toward zero; kept as its low 32 bits.
uint32_t BlendArg(RValue* args, int index) {
    // The number passes through a float, which holds whole numbers exactly up to 16777216. White,
    // 16777215, therefore arrives intact, while larger values may be rounded.
    const double d = std::trunc((double)ZZGetFloat(args, index));
    // The limit lies just under 2 to the 63rd, so the conversion to int64_t is defined; NaN,
    // infinities and larger numbers give 0. A value of -1 becomes 0xFFFFFFFF.
    return std::isfinite(d) && std::fabs(d) < 9.2e18 ? (uint32_t)(int64_t)d : 0;
}

void F_LayerTileChange(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetTile(r, argc, args, "layer_tile_change", [](CLayerTileElement& t, RValue* a) { t.sprite = ZZGetInt32(a, 1); });
}
void F_LayerTileXscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetTile(r, argc, args, "layer_tile_xscale", [](CLayerTileElement& t, RValue* a) { t.xscale = ZZGetFloat(a, 1); });
}
void F_LayerTileYscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetTile(r, argc, args, "layer_tile_yscale", [](CLayerTileElement& t, RValue* a) { t.yscale = ZZGetFloat(a, 1); });
}
void F_LayerTileBlend(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetTile(r, argc, args, "layer_tile_blend", [](CLayerTileElement& t, RValue* a) { t.blend = BlendArg(a, 1); });
}
void F_LayerTileAlpha(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetTile(r, argc, args, "layer_tile_alpha", [](CLayerTileElement& t, RValue* a) { t.alpha = ZZGetFloat(a, 1); });
}
void F_LayerTileX(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetTile(r, argc, args, "layer_tile_x", [](CLayerTileElement& t, RValue* a) { t.x = ZZGetFloat(a, 1); });
}
void F_LayerTileY(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetTile(r, argc, args, "layer_tile_y", [](CLayerTileElement& t, RValue* a) { t.y = ZZGetFloat(a, 1); });
}
void F_LayerTileVisible(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    // Any number other than 0 shows the tile, even 0.2 or -1; the flags of cell values are tested
    // against 0.5 instead.
    SetTile(r, argc, args, "layer_tile_visible",
            [](CLayerTileElement& t, RValue* a) { t.visible = ZZGetReal(a, 1) != 0; });
}

void F_LayerTileRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 5, "layer_tile_region")) return;
    if (CLayerTileElement* t = TileArg(args)) {
        // The region is replaced as a whole; the tile's position and scale stay as they are.
        t->left = ZZGetInt32(args, 1);
        t->top = ZZGetInt32(args, 2);
        t->width = ZZGetInt32(args, 3);
        t->height = ZZGetInt32(args, 4);
    }
}

void F_LayerTileGetSprite(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTile(r, argc, args, "layer_tile_get_sprite", -1, [](const CLayerTileElement& t) { return t.sprite; });
}
void F_LayerTileGetXscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    // An unknown tile reads as scale 1, so a script that multiplies by the result is left with its
    // own number.
    GetTile(r, argc, args, "layer_tile_get_xscale", 1, [](const CLayerTileElement& t) { return t.xscale; });
}
void F_LayerTileGetYscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTile(r, argc, args, "layer_tile_get_yscale", 1, [](const CLayerTileElement& t) { return t.yscale; });
}
void F_LayerTileGetBlend(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTile(r, argc, args, "layer_tile_get_blend", 0, [](const CLayerTileElement& t) { return t.blend; });
}
void F_LayerTileGetAlpha(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTile(r, argc, args, "layer_tile_get_alpha", 0, [](const CLayerTileElement& t) { return t.alpha; });
}
void F_LayerTileGetX(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTile(r, argc, args, "layer_tile_get_x", 0, [](const CLayerTileElement& t) { return t.x; });
}
void F_LayerTileGetY(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTile(r, argc, args, "layer_tile_get_y", 0, [](const CLayerTileElement& t) { return t.y; });
}
void F_LayerTileGetVisible(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetTile(r, argc, args, "layer_tile_get_visible", 0, [](const CLayerTileElement& t) { return t.visible ? 1 : 0; });
}

void F_LayerTileGetRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_tile_get_region")) return;
    if (const CLayerTileElement* t = TileArg(args)) {
        // The order left, top, width, height is the one layer_tile_region takes, so the values can
        // be passed back in turn. For an unknown tile the result stays the number -1, so a script
        // has to check for an array before indexing it.
        const double region[4] = {(double)t->left, (double)t->top, (double)t->width, (double)t->height};
        CreateRealArray(result, 4, region);
    }
}

}  // namespace

std::span<const BuiltinRow> TilemapBuiltinRows() {
    // Joins the tilemap, cell-value and layer tile functions in one table, which is static because
    // the returned span refers to it. Most functions also check argc themselves, so a change in
    // the number of arguments has to be made both in the row and in the function's own count
    // check.
    static const BuiltinRow rows[] = {
        {"layer_tilemap_get_id", F_LayerTilemapGetId, 1, 1},
        {"layer_tilemap_exists", F_LayerTilemapExists, 2, 1},
        {"layer_tilemap_create", F_LayerTilemapCreate, 6, 1},
        {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1, 1},
        {"tilemap_tileset", F_TilemapTileset, 2, 1},
        {"tilemap_x", F_TilemapX, 2, 1},
        {"tilemap_y", F_TilemapY, 2, 1},
        {"tilemap_set", F_TilemapSet, 4, 1},
        {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4, 1},
        {"tilemap_get_tileset", F_TilemapGetTileset, 1, 1},
        {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1, 1},
        {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1, 1},
        {"tilemap_get_width", F_TilemapGetWidth, 1, 1},
        {"tilemap_get_height", F_TilemapGetHeight, 1, 1},
        {"tilemap_get_x", F_TilemapGetX, 1, 1},
        {"tilemap_get_y", F_TilemapGetY, 1, 1},
        {"tilemap_get", F_TilemapGet, 3, 1},
        {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3, 1},
        {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3, 1},
        {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3, 1},
        {"tilemap_clear", F_TilemapClear, 2, 1},
        {"draw_tilemap", F_DrawTilemap, 3, 1},
        {"draw_tile", F_DrawTile, 5, 1},
        {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1, 1},
        {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0, 1},
        {"tilemap_set_mask", F_TilemapSetMask, 2, 1},
        {"tilemap_get_mask", F_TilemapGetMask, 1, 1},
        {"tilemap_get_frame", F_TilemapGetFrame, 1, 1},
        {"tile_set_empty", F_TileSetEmpty, 1, 1},
        {"tile_set_index", F_TileSetIndex, 2, 1},
        {"tile_set_flip", F_TileSetFlip, 2, 1},
        {"tile_set_mirror", F_TileSetMirror, 2, 1},
        {"tile_set_rotate", F_TileSetRotate, 2, 1},
        {"tile_get_empty", F_TileGetEmpty, 1, 1},
        {"tile_get_index", F_TileGetIndex, 1, 1},
        {"tile_get_flip", F_TileGetFlip, 1, 1},
        {"tile_get_mirror", F_TileGetMirror, 1, 1},
        {"tile_get_rotate", F_TileGetRotate, 1, 1},
        {"layer_tile_exists", F_LayerTileExists, 2, 1},
        {"layer_tile_create", F_LayerTileCreate, 8, 1},
        {"layer_tile_destroy", F_LayerTileDestroy, 1, 1},
        {"layer_tile_change", F_LayerTileChange, 2, 1},
        {"layer_tile_xscale", F_LayerTileXscale, 2, 1},
        {"layer_tile_yscale", F_LayerTileYscale, 2, 1},
        {"layer_tile_blend", F_LayerTileBlend, 2, 1},
        {"layer_tile_alpha", F_LayerTileAlpha, 2, 1},
        {"layer_tile_x", F_LayerTileX, 2, 1},
        {"layer_tile_y", F_LayerTileY, 2, 1},
        {"layer_tile_region", F_LayerTileRegion, 5, 1},
        {"layer_tile_visible", F_LayerTileVisible, 2, 1},
        {"layer_tile_get_sprite", F_LayerTileGetSprite, 1, 1},
        {"layer_tile_get_xscale", F_LayerTileGetXscale, 1, 1},
        {"layer_tile_get_yscale", F_LayerTileGetYscale, 1, 1},
        {"layer_tile_get_blend", F_LayerTileGetBlend, 1, 1},
        {"layer_tile_get_alpha", F_LayerTileGetAlpha, 1, 1},
        {"layer_tile_get_x", F_LayerTileGetX, 1, 1},
        {"layer_tile_get_y", F_LayerTileGetY, 1, 1},
        {"layer_tile_get_region", F_LayerTileGetRegion, 1, 1},
        {"layer_tile_get_visible", F_LayerTileGetVisible, 1, 1},
    };
    return rows;
}
