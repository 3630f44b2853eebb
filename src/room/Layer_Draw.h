// Drawing a room through its layers: every visible layer deepest first, each
// element by its kind, with the tilemap's batched path that visits only the
// cells the view can see.
#pragma once
#include <cstdint>

class CBackground;
class CLayer;
class CLayerElement;
class CLayerTilemapElement;
class CRoom;
struct GR_DeviceTexture;
struct RoomRect;

// Cell values: the tile index and three orientation bits.
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 1u << 28;
constexpr uint32_t TILE_FLIP = 1u << 29;
constexpr uint32_t TILE_ROTATE = 1u << 30;

// Where a tile set's tiles lie on its texture. Texture units for the
// untrimmed (batched) path; the trimmed path draws parts of the image.
struct TilesetGeometry {
    const GR_DeviceTexture* texture = nullptr;
    int32_t tileWidth = 0, tileHeight = 0;  // pixels
    float tileU = 0, tileV = 0;             // one tile
    float borderU = 0, borderV = 0;
    float strideU = 0, strideV = 0;  // tile plus two borders
    float originU = 0, originV = 0;  // the image's corner on the texture
    int32_t columns = 0;
    int32_t frames = 1;
    int32_t tileCount = 0;
    // The tile table: little-endian u32 entries in the game image.
    const uint8_t* tileIds = nullptr;
    int64_t tileIdCount = 0;
    bool untrimmed = false;
};

// False when the background has no texture or no tile size.
bool GetTilesetGeometry(const CBackground* background, TilesetGeometry* out);

// Runs a layer's begin or end script with the layer as event object; nothing
// for script -1 or without a self to run it on.
void RunLayerScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype);

// Draws every visible layer of the room, deepest first.
void DrawRoomLayers(CRoom* room, const RoomRect& area);
void DrawBackgroundElement(const RoomRect& area, CLayer* layer, CLayerElement* element);
void DrawInstanceElement(const RoomRect& area, CLayer* layer, CLayerElement* element);
void DrawSpriteElement(const RoomRect& area, CLayer* layer, CLayerElement* element);
// With a null layer the position and depth given are used (draw_tilemap).
void DrawTilemap(const RoomRect& area, CLayer* layer, CLayerTilemapElement* tilemap, float x, float y, float depth);
void DrawTileElement(const RoomRect& area, CLayer* layer, CLayerElement* element);
// One cell value at (x, y) (draw_tile); the frame wraps at the frame count.
void DrawSingleTile(const RoomRect& area, const CBackground* tileset, uint32_t cell, int32_t frame, float x, float y,
                    float depth);

// A draw-event pass over the layers, deepest first: each visible layer's
// shader and begin and end scripts around visit(instance) for each instance
// element, up to the first deactivated instance.
template <typename Visit>
void Layer_ForEachDrawnInstance(CRoom* room, int32_t type, int32_t subtype, Visit&& visit);

// ---- template body ----
#include "object/Instance.h"
#include "room/Layer_Main.h"
#include "room/Room_Class.h"

void Layer_BeginDraw(const CLayer* layer, int32_t type, int32_t subtype);
void Layer_EndDraw(const CLayer* layer, int32_t type, int32_t subtype);

template <typename Visit>
void Layer_ForEachDrawnInstance(CRoom* room, int32_t type, int32_t subtype, Visit&& visit) {
    for (CLayer* layer = room->layers.last; layer; layer = layer->prev) {
        if (!layer->visible) continue;
        Layer_BeginDraw(layer, type, subtype);
        for (CLayerElement* element = layer->elements.first; element; element = element->next) {
            if (element->type != eLayerElement_Instance) continue;
            CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
            if (!instance) continue;
            if (instance->deactivated) break;
            visit(instance);
        }
        Layer_EndDraw(layer, type, subtype);
    }
}
