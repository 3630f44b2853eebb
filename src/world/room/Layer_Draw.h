// Drawing a room through its layers: every visible layer deepest first, each
// element by its kind, with the tilemap's batched path that visits only the
// cells the view can see.
#pragma once
#include <cstddef>
#include <cstdint>

class CBackground;
class CInstance;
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
void DrawSpriteElement(const RoomRect& area, CLayer* layer, CLayerElement* element);
// With a null layer the position and depth given are used (draw_tilemap).
void DrawTilemap(const RoomRect& area, CLayer* layer, CLayerTilemapElement* tilemap, float x, float y, float depth);
void DrawTileElement(const RoomRect& area, CLayer* layer, CLayerElement* element);
// One cell value at (x, y) (draw_tile); the frame wraps at the frame count.
void DrawSingleTile(const RoomRect& area, const CBackground* tileset, uint32_t cell, int32_t frame, float x, float y,
                    float depth);

// A pass over the layers keeps the order it started with. A draw event may
// change an instance's depth or layer, which moves elements between lists,
// moves layers, or frees elements and dynamic layers into their pools; a walk
// that followed the live links would then skip or repeat items. So the walk
// takes its items first and, on reaching each, checks that the layer or
// element still is the one it took (pooled items lose their id).
struct LayerWalkItem {
    enum Kind : uint8_t { LayerBegin, Element, LayerEnd };
    Kind kind;
    int32_t id;              // the layer's or the element's id when taken
    CLayer* layer;
    CLayerElement* element;  // Element only
    CInstance* instance;     // an instance element's instance when taken
};

// The items of the visible layers, deepest first; each layer's elements in
// list order up to the first deactivated instance. Walks may nest: each
// keeps its range of one shared buffer.
class LayerWalk {
public:
    LayerWalk(CRoom* room, bool instancesOnly);
    ~LayerWalk();
    LayerWalk(const LayerWalk&) = delete;
    LayerWalk& operator=(const LayerWalk&) = delete;
    size_t Size() const { return m_end - m_begin; }
    // A copy: a nested walk may grow the buffer.
    LayerWalkItem operator[](size_t i) const;
    // The layer or element is still the one taken.
    static bool Same(const LayerWalkItem& item);
    // begin(layer) and end(layer) around visit(item) for each element item
    // of a layer. A layer hidden since the walk began is skipped; one gone
    // (its instances moved on) still visits what it held.
    template <typename Begin, typename Visit, typename End>
    void Run(Begin&& begin, Visit&& visit, End&& end) const;

private:
    size_t m_begin, m_end;
};

// A draw-event pass over the layers, deepest first: each visible layer's
// shader and begin and end scripts around visit(instance) for each instance
// element, up to the first deactivated instance.
template <typename Visit>
void Layer_ForEachDrawnInstance(CRoom* room, int32_t type, int32_t subtype, Visit&& visit);

// ---- template body ----
#include "world/object/Instance.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Class.h"

void Layer_BeginDraw(const CLayer* layer, int32_t type, int32_t subtype);
void Layer_EndDraw(const CLayer* layer, int32_t type, int32_t subtype);

template <typename Visit>
void Layer_ForEachDrawnInstance(CRoom* room, int32_t type, int32_t subtype, Visit&& visit) {
    LayerWalk(room, true).Run([&](CLayer* layer) { Layer_BeginDraw(layer, type, subtype); },
                              [&](const LayerWalkItem& item) {
                                  if (!item.instance->deactivated) visit(item.instance);
                              },
                              [&](CLayer* layer) { Layer_EndDraw(layer, type, subtype); });
}

template <typename Begin, typename Visit, typename End>
void LayerWalk::Run(Begin&& begin, Visit&& visit, End&& end) const {
    bool begun = false, hidden = false;
    for (size_t i = 0; i < Size(); ++i) {
        const LayerWalkItem item = (*this)[i];
        switch (item.kind) {
            case LayerWalkItem::LayerBegin:
                begun = Same(item) && item.layer->visible;
                hidden = Same(item) && !item.layer->visible;
                if (begun) begin(item.layer);
                break;
            case LayerWalkItem::Element:
                if (!hidden) visit(item);
                break;
            case LayerWalkItem::LayerEnd:
                if (begun && Same(item)) end(item.layer);
                break;
        }
    }
}
