/*
 * Draws a room by walking its visible layers from the tail of the layer list to the head and
 * handing each element to the draw path for its type. A walk first copies the layers and elements
 * into a buffer shared by all walks, so the drawing code works from that copy while scripts run
 * around each layer. Positions are the layer's offset plus the element's own. Tile maps turn each
 * cell into a stored tile number through the tile set's table, then take one of two paths: direct
 * vertices when the page holds the whole image, or a part draw per cell when it was trimmed. Code
 * that changes global transforms, depth or sprite origins puts them back before it returns.
 */
#include "world/room/Layer_Draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ImageReader.h"
#include "base/RValue.h"
#include "code/EventState.h"
#include "code/Script_Main.h"
#include "code/GameHeader.h"
#include "code/GlobalInit.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/GR_Device.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "world/room/Room_Draw.h"
#include "world/room/Room_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Particle_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

// ---- Layer scripts ----

void RunLayerScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype) {
    if (script == -1) return;
    // In variable list mode the global object stands in as the instance; otherwise the layer
    // script instance is used, and without one the script is skipped.
    CInstance* self = VariableListMode() ? reinterpret_cast<CInstance*>(g_pGlobalObject)
                                         : g_LayerState.layerScriptInstance;
    if (!self) return;
    // A layer script can run while another event is current, so the three fields overwritten below
    // are kept and written back after the call. During the script, the object field carries the
    // layer's id.
    const CurrentEventState saved = g_CurrentEvent;
    g_CurrentEvent.object = layerId;
    g_CurrentEvent.type = type;
    g_CurrentEvent.number = subtype;
    RValue result;
    Script_Run(script, self, self, 0, &result, nullptr);
    FreeRValue(result);
    g_CurrentEvent.object = saved.object;
    g_CurrentEvent.type = saved.type;
    g_CurrentEvent.number = saved.number;
}

// Layer shaders wait for the shader table: a layer naming one draws plainly.
void Layer_BeginDraw(const CLayer* layer, int32_t type, int32_t subtype) {
    RunLayerScript(layer->id, layer->beginScript, type, subtype);
}

void Layer_EndDraw(const CLayer* layer, int32_t type, int32_t subtype) {
    RunLayerScript(layer->id, layer->endScript, type, subtype);
}

// ---- The walk ----

namespace {

// One vector serves all walks, including one started while another is still running: the inner
// walk appends behind the outer one's items. An append can move the storage, so references into it
// must not be held across a new walk.
std::vector<LayerWalkItem>& WalkBuffer() {
    static std::vector<LayerWalkItem> items;
    return items;
}

// Takes one layer's items; elements stop at the first deactivated instance.
void TakeLayer(std::vector<LayerWalkItem>& items, CLayer* layer, bool instancesOnly) {
    // The begin and end markers are pushed even for a layer with no elements, so they come in
    // pairs.
    items.push_back({LayerWalkItem::LayerBegin, layer->id, layer, nullptr, nullptr});
    for (CLayerElement* element = layer->elements.first; element; element = element->next) {
        CInstance* instance = nullptr;
        if (element->type == eLayerElement_Instance) {
            instance = static_cast<CLayerInstanceElement*>(element)->instance;
            // This leaves only the element loop; the end marker below is still pushed.
            if (instance && instance->deactivated) break;
            // Callers tell instances from other elements by whether the item's instance is null,
            // so an instance element without one must not get in.
            if (!instance) continue;
        } else if (instancesOnly) {
            continue;
        }
        // The id is copied beside the pointer so that Same can later tell whether the element is
        // still the one recorded here.
        items.push_back({LayerWalkItem::Element, element->id, layer, element, instance});
    }
    items.push_back({LayerWalkItem::LayerEnd, layer->id, layer, nullptr, nullptr});
}

}  // namespace

// Records the range of the shared buffer this walk owns, from its size before to its size after. A
// null room gives an empty range.
LayerWalk::LayerWalk(CRoom* room, bool instancesOnly) {
    std::vector<LayerWalkItem>& items = WalkBuffer();
    m_begin = items.size();
    if (room)
        for (CLayer* layer = room->layers.last; layer; layer = layer->prev)
            if (layer->visible) TakeLayer(items, layer, instancesOnly);
    m_end = items.size();
}

// Cuts the buffer back to where this walk began, which also drops anything behind it. Walks must
// therefore end in the reverse order of their creation, as nested scopes do.
LayerWalk::~LayerWalk() { WalkBuffer().resize(m_begin); }

// Returns a copy, since a nested walk may move the buffer while the caller still uses the item.
// The index is relative to this walk and is not checked.
LayerWalkItem LayerWalk::operator[](size_t i) const { return WalkBuffer()[m_begin + i]; }

// Compares the id taken at the walk with the one the object carries now. It reads through the
// stored pointer, so that memory must still be readable.
bool LayerWalk::Same(const LayerWalkItem& item) {
    return item.element ? item.element->id == item.id : item.layer->id == item.id;
}

// ---- The layers ----

namespace {

void DrawElement(const RoomRect& area, CLayerElement* element) {
    CLayer* layer = element->layer;
    switch (element->type) {
        case eLayerElement_Background: DrawBackgroundElement(area, layer, element); break;
        case eLayerElement_Sprite: DrawSpriteElement(area, layer, element); break;
        case eLayerElement_Tilemap:
            // The zeros are a position and depth that DrawTilemap uses only when it gets no layer.
            DrawTilemap(area, layer, static_cast<CLayerTilemapElement*>(element), 0, 0, 0);
            break;
        case eLayerElement_ParticleSystem:
            ParticleSystem_DrawElement(static_cast<CLayerParticleElement*>(element)->system);
            break;
        case eLayerElement_Tile: DrawTileElement(area, layer, element); break;
        default: break;
    }
}

void DrawLayerInstance(CInstance* instance) {
    // These flags are read at the moment of drawing, because a layer script or an earlier instance
    // may have changed them since the walk took its copy.
    if (instance->destroyed || instance->deactivated || !instance->visible || !instance->object) return;
    DrawRoomInstance(instance);
}

}  // namespace

void DrawRoomLayers(CRoom* room, const RoomRect& area) {
    if (!room) return;
    // The temporary walk lives until the end of this statement, so its items stay in the buffer
    // until Run has returned.
    LayerWalk(room, false).Run(
        [](CLayer* layer) {
            // The depth is set before the begin script, so what that script draws starts from the
            // layer's depth, or from the forced one when that is on.
            GR_SetDepth((float)(g_LayerState.forcedDepthOn ? g_LayerState.forcedDepth : layer->depth));
            Layer_BeginDraw(layer, 8, 0);
        },
        [&](const LayerWalkItem& item) {
            // Instances rely on the flag checks in DrawLayerInstance; other elements must still
            // match their recorded id before they are drawn.
            if (item.instance) DrawLayerInstance(item.instance);
            else if (LayerWalk::Same(item)) DrawElement(area, item.element);
        },
        [](CLayer* layer) { Layer_EndDraw(layer, 8, 0); });
    GraphicsFlush();
}

// ---- Backgrounds, instances, sprites, tiles ----

namespace {

// Fills the whole render target: one quad in clip space with identity
// transforms, culling off. The projection goes back as it was stored, so
// the half-pixel shift is not applied a second time.
void FillTarget(uint32_t argb) {
    float saved[3][16];
    const int kinds[3] = {TRANSFORM_WORLD, TRANSFORM_VIEW, TRANSFORM_PROJECTION};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const bool halfPixel = HalfPixelOffset;
    const float primitiveOffset[2] = {PrimitiveOffset[0], PrimitiveOffset[1]};
    const float depth = g_Transform2D.depth;
    // Vertices already queued belong to the old transforms, so they must go out before those are
    // replaced.
    GraphicsFlush();
    HalfPixelOffset = false;
    for (int i = 0; i < 3; ++i) {
        GR_D3D_GetTransform(kinds[i], saved[i]);
        GR_D3D_SetTransform(kinds[i], identity);
    }
    RenderStateManager::PushStates();
    GR_SetCulling(false);
    // With identity transforms a depth reaches clip space unscaled, where a layer depth such as
    // 100 would fall outside the visible range.
    g_Transform2D.depth = 0;
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const uint32_t colours[4] = {argb, argb, argb, argb};
    GR_EmitQuad(g_DeviceState.whiteTexture, corners, 0, 0, 1, 1, colours);
    // The quad has to be submitted while the identity transforms and pushed states are still in
    // force.
    GraphicsFlush();
    g_Transform2D.depth = depth;
    RenderStateManager::PopStates();
    for (int i = 0; i < 3; ++i) GR_D3D_SetTransform(kinds[i], saved[i]);
    HalfPixelOffset = halfPixel;
    // Restored after the transform calls, so any change they make to the offset does not outlive
    // this function.
    PrimitiveOffset[0] = primitiveOffset[0];
    PrimitiveOffset[1] = primitiveOffset[1];
}

}  // namespace

void DrawBackgroundElement(const RoomRect& area, CLayer* layer, CLayerElement* element) {
    const LayerBackgroundRecord* r = static_cast<CLayerBackgroundElement*>(element)->record;
    if (!r || !r->visible) return;
    CSprite* sprite = Sprite_Data(r->sprite);
    if (!sprite) {
        // A background without a sprite is a plain colour over the whole target; the area is not
        // used here.
        FillTarget(GR_ColorToARGB((uint32_t)r->blend, r->alpha));
        return;
    }
    float xscale = r->xscale, yscale = r->yscale;
    // Stretching replaces the record's own scale so that one copy spans the room: a 320 pixel wide
    // sprite in a 1280 pixel room gets an xscale of 4.
    if (r->stretch && g_pCurrentRoom) {
        xscale = (float)g_pCurrentRoom->width / (float)sprite->width;
        yscale = (float)g_pCurrentRoom->height / (float)sprite->height;
    }
    // Backgrounds are placed by their corner.
    const int32_t xorigin = sprite->xorigin, yorigin = sprite->yorigin;
    // The sprite is shared with other users, so its origin is zeroed only for this call. A return
    // added before the restore would leave it shifted for them.
    sprite->xorigin = sprite->yorigin = 0;
    sprite->DrawTiled((int32_t)r->imageIndex, layer->x, layer->y, xscale, yscale, r->htiled, r->vtiled,
                      (float)area.left, (float)area.top, (float)(area.right - area.left),
                      (float)(area.bottom - area.top), (uint32_t)r->blend, r->alpha);
    sprite->xorigin = xorigin;
    sprite->yorigin = yorigin;
}

void DrawSpriteElement(const RoomRect&, CLayer* layer, CLayerElement* element) {
    const auto* e = static_cast<CLayerSpriteElement*>(element);
    const CSprite* sprite = Sprite_Data(e->sprite);
    if (!sprite) return;
    // The image index is cut to a whole frame, so 2.9 draws frame 2.
    sprite->SpriteDraw((int32_t)e->imageIndex, layer->x + e->x, layer->y + e->y, e->xscale, e->yscale, e->angle,
                       e->blend, e->alpha);
}

void DrawTileElement(const RoomRect& area, CLayer* layer, CLayerElement* element) {
    const auto* e = static_cast<CLayerTileElement*>(element);
    const CSprite* sprite = Sprite_Data(e->sprite);
    if (!e->visible || !sprite) return;
    // The tile is culled where it is drawn: at the layer's offset.
    const float x = layer->x + e->x, y = layer->y + e->y;
    // A negative scale puts the far corner before the near one: x 100, width 32 and xscale -1 give
    // x2 68. The min and max below turn that into the range 68 to 100. A tile that only touches
    // the area's edge is still drawn.
    const float x2 = x + (float)e->width * e->xscale, y2 = y + (float)e->height * e->yscale;
    const float left = std::min(x, x2), right = std::max(x, x2), top = std::min(y, y2), bottom = std::max(y, y2);
    if ((float)area.right < left || (float)area.bottom < top || right < (float)area.left || bottom < (float)area.top)
        return;
    sprite->DrawPart(0, (float)e->left, (float)e->top, (float)e->width, (float)e->height, x, y, e->xscale, e->yscale,
                     e->blend, e->alpha);
}

// ---- Tile sets ----

bool GetTilesetGeometry(const CBackground* background, TilesetGeometry* out) {
    *out = TilesetGeometry{};
    // The tile sizes are later used as divisors in CellsMeeting, so zero or less is refused. On
    // failure the output is left at its defaults, having been reset above.
    if (!background || background->tileWidth <= 0 || background->tileHeight <= 0) return false;
    const TexturePageEntry* entry = background->pageEntry;
    // A page entry takes precedence over the background's own texture.
    const TextureEntry* texture = entry ? GR_Texture_Entry(entry->textureId) : GR_Texture_Entry(background->texture);
    if (!texture || !texture->texture) return false;
    out->texture = texture->texture;
    out->tileWidth = background->tileWidth;
    out->tileHeight = background->tileHeight;
    // Columns and frames are kept at 1 or more because they serve as divisors, and frames - 1 as
    // the upper bound of a clamp.
    out->columns = std::max(background->tileColumns, 1);
    out->frames = std::max(background->framesPerTile, 1);
    out->tileCount = background->tileCount;
    out->tileIds = background->tileIds;
    // The unclamped frame count is used here, so a tile set with 0 frames per tile has an empty
    // table and StoredTile answers 0 for its cells. The product is 64-bit so that large counts do
    // not overflow.
    out->tileIdCount = (int64_t)std::max(background->tileCount, 0) * std::max(background->framesPerTile, 0);
    // Texture units of the page; the image's corner is where its source starts.
    const float tu = texture->texelWidth, tv = texture->texelHeight;
    out->tileU = (float)background->tileWidth * tu;
    out->tileV = (float)background->tileHeight * tv;
    out->borderU = (float)background->borderX * tu;
    out->borderV = (float)background->borderY * tv;
    // Each tile has a border on both sides. With 16 pixel tiles and a border of 2 the stride is
    // 20, so column 3 starts at 2 + 3 * 20 = 62 pixels from the image's corner.
    out->strideU = out->tileU + 2 * out->borderU;
    out->strideV = out->tileV + 2 * out->borderV;
    out->originU = entry ? (float)entry->sourceX * tu : 0;
    out->originV = entry ? (float)entry->sourceY * tv : 0;
    // Texture coordinates can be computed directly only if the page holds the image uncropped and
    // unscaled; otherwise the trimmed path is needed.
    out->untrimmed = !entry || (entry->targetX == 0 && entry->targetY == 0 &&
                                entry->sourceWidth == entry->targetWidth && entry->sourceHeight == entry->targetHeight);
    return true;
}

namespace {

// The stored tile a cell draws, 0 for none: its index through the tile
// table at the frame.
uint32_t StoredTile(const TilesetGeometry& g, uint32_t cell, int32_t frame) {
    // The orientation bits are dropped before the lookup. The table holds a run of frames per
    // tile: index 5 with 4 frames at frame 2 is entry 22, at byte offset 88. Index 0 is an empty
    // cell, and an index past the tile count also draws nothing.
    const uint32_t index = cell & TILE_INDEX_MASK;
    if (index == 0 || !g.tileIds || (int64_t)index >= g.tileCount) return 0;
    const int64_t entry = (int64_t)index * g.frames + frame;
    if (entry >= g.tileIdCount) return 0;
    return LoadU32(g.tileIds + 4 * entry);
}

// One cell's six vertices: two triangles over the cell, the texture corners
// swapped by the orientation bits.
void WriteCell(BatchVertex* v, const TilesetGeometry& g, uint32_t cell, uint32_t stored, float x, float y, float z) {
    // The stored number counts tiles row by row: 13 in a set of 5 columns is column 3, row 2.
    const float u0 = g.originU + g.borderU + (float)(stored % (uint32_t)g.columns) * g.strideU;
    const float v0 = g.originV + g.borderV + (float)(stored / (uint32_t)g.columns) * g.strideV;
    float us[4] = {u0, u0 + g.tileU, u0 + g.tileU, u0};  // corners TL, TR, BR, BL
    float vs[4] = {v0, v0, v0 + g.tileV, v0 + g.tileV};
    // Mirror and flip come before the turn, the same order as in DrawTrimmedCell; swapping the
    // order would change the picture for cells that combine them.
    if (cell & TILE_MIRROR) {
        std::swap(us[0], us[1]);
        std::swap(us[3], us[2]);
    }
    if (cell & TILE_FLIP) {
        std::swap(vs[0], vs[3]);
        std::swap(vs[1], vs[2]);
    }
    if (cell & TILE_ROTATE) {
        // A quarter turn clockwise: each corner shows what the one before it did.
        const float lu = us[3], lv = vs[3];
        // Runs downwards so each corner is read before it is overwritten; the last corner was
        // saved above because it moves to the first.
        for (int k = 3; k > 0; --k) {
            us[k] = us[k - 1];
            vs[k] = vs[k - 1];
        }
        us[0] = lu;
        vs[0] = lv;
    }
    const float xs[4] = {x, x + (float)g.tileWidth, x + (float)g.tileWidth, x};
    const float ys[4] = {y, y, y + (float)g.tileHeight, y + (float)g.tileHeight};
    static constexpr int kCorners[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int k = kCorners[i];
        v[i] = BatchVertex{xs[k], ys[k], z, 0xFFFFFFFFu, us[k], vs[k]};
    }
}

// The cells [first, end) of a row of `count` cells of `size` pixels from
// `origin` that meet low..high (edges included). Worked out from the exact
// origin: a fractional one still shows its edge cells.
struct CellSpan {
    int64_t first = 0, end = 0;
};
CellSpan CellsMeeting(float origin, int32_t size, int32_t low, int32_t high, int32_t count) {
    // A NaN would pass through the clamp, and converting it to an integer is undefined, so such an
    // origin yields an empty span.
    if (!std::isfinite(origin)) return {};
    // With origin 10, size 32, the range 0..100 and 5 cells, first is floor(-0.31) = -1, clamped
    // to 0, and end is floor(2.8) + 1 = 3, so cells 0 to 2 are drawn. Clamping before the cast
    // keeps a far-off origin from overflowing the integer.
    const double first = std::floor(((double)low - origin) / size);
    const double end = std::floor(((double)high - origin) / size) + 1;
    return {(int64_t)std::clamp(first, 0.0, (double)count), (int64_t)std::clamp(end, 0.0, (double)count)};
}

// The batched path: the cells that meet the area, row by row, in chunks of
// vertices requested from the batch.
void DrawUntrimmed(const RoomRect& area, const CLayerTilemapElement* t, const TilesetGeometry& g, uint32_t mask,
                   int32_t frame, float X, float Y, float z) {
    const CellSpan columns = CellsMeeting(X, g.tileWidth, area.left, area.right, t->width);
    const CellSpan rows = CellsMeeting(Y, g.tileHeight, area.top, area.bottom, t->height);
    const int64_t firstX = columns.first, endX = columns.end, firstY = rows.first, endY = rows.end;
    if (firstX >= endX || firstY >= endY) return;
    // A cell takes six vertices, and a chunk is at most a sixth of the cells that fit the batch:
    // 6000 vertices give 166 cells. The minimum of 1 keeps the loop moving with a tiny batch.
    const int64_t chunkCells = std::max(1, GR_MaxBatchVertices() / 6 / 6);
    // Counts the cells not yet passed, the current one included and empty ones too, so a request
    // never exceeds what could still be drawn.
    int64_t left = (endX - firstX) * (endY - firstY);
    BatchVertex* out = nullptr;
    int64_t room = 0;
    for (int64_t cy = firstY; cy < endY; ++cy) {
        const uint32_t* row = t->cells + cy * t->width;
        for (int64_t cx = firstX; cx < endX; ++cx, --left) {
            const uint32_t cell = row[cx] & mask;
            const uint32_t stored = StoredTile(g, cell, frame);
            if (stored == 0) continue;
            // Vertices are requested only once a visible tile needs them, so an area of empty
            // cells asks for none.
            if (room == 0) {
                room = std::min(chunkCells, left);
                out = static_cast<BatchVertex*>(
                    GR_AllocVertices(PRIMITIVE_TRIANGLELIST, g.texture, FVF_TEXTURED_VERTEX, (int)(room * 6)));
            }
            WriteCell(out, g, cell, stored, X + (float)(cx * g.tileWidth), Y + (float)(cy * g.tileHeight), z);
            out += 6;
            --room;
        }
    }
    // Empty cells use no vertices, so the last chunk can have an unwritten tail; it is handed back
    // here.
    if (room > 0) GR_ReleaseVertices((int)(room * 6));
}

// A trimmed tile set: each cell through the background's part draw, turned
// about the tile's centre.
void DrawTrimmedCell(const CBackground* background, const TilesetGeometry& g, uint32_t cell, uint32_t stored, float x,
                     float y) {
    // The same layout as in WriteCell, but in pixels of the full image, since the part draws take
    // pixel positions.
    const int32_t strideX = g.tileWidth + 2 * background->borderX, strideY = g.tileHeight + 2 * background->borderY;
    const float left = (float)(background->borderX + (int32_t)(stored % (uint32_t)g.columns) * strideX);
    const float top = (float)(background->borderY + (int32_t)(stored / (uint32_t)g.columns) * strideY);
    const float w = (float)g.tileWidth, h = (float)g.tileHeight;
    const float xs = (cell & TILE_MIRROR) ? -1.0f : 1.0f, ys = (cell & TILE_FLIP) ? -1.0f : 1.0f;
    const bool rotated = (cell & TILE_ROTATE) != 0;
    const float angle = rotated ? -90.0f * 3.1415927f / 180.0f : 0.0f;
    // Where the part's corner goes so that the drawn tile covers the cell.
    const float cx = x + w / 2, cy = y + h / 2;
    // The offset runs from the cell's centre to the part's corner. For a 16 pixel cell at 0,0 it
    // is -8,-8, which lands on 0,0; mirrored, dx is 8, so drawing starts at x 16 and runs back.
    // With only the turn, -8,-8 becomes 8,-8, the cell's top right corner. This must agree with
    // the angle above.
    float dx = -xs * w / 2, dy = -ys * h / 2;
    if (rotated) {
        const float rx = -dy, ry = dx;  // the corner offset turned a quarter clockwise
        dx = rx;
        dy = ry;
    }
    if (background->pageEntry)
        GR_TPE_DrawPart(background->pageEntry, left, top, w, h, cx + dx, cy + dy, xs, ys, angle, 0xFFFFFF, 1.0f);
    else
        GR_Texture_DrawPart(background->texture, left, top, w, h, cx + dx, cy + dy, xs, ys, angle, 0xFFFFFF, 1.0f);
}

void DrawTrimmed(const CLayerTilemapElement* t, const CBackground* background, const TilesetGeometry& g,
                 uint32_t mask, int32_t frame, float X, float Y) {
    // Visits the whole map, as no area is passed in to limit it.
    for (int64_t cy = 0; cy < t->height; ++cy)
        for (int64_t cx = 0; cx < t->width; ++cx) {
            const uint32_t cell = t->cells[cy * t->width + cx] & mask;
            const uint32_t stored = StoredTile(g, cell, frame);
            if (stored != 0)
                DrawTrimmedCell(background, g, cell, stored, X + (float)(cx * g.tileWidth),
                                Y + (float)(cy * g.tileHeight));
        }
}

}  // namespace

void DrawTilemap(const RoomRect& area, CLayer* layer, CLayerTilemapElement* t, float x, float y, float depth) {
    const CBackground* tileset = Background_Data(t->tileset);
    TilesetGeometry g;
    if (!tileset || !t->cells || !GetTilesetGeometry(tileset, &g)) return;
    const float X = layer ? layer->x + t->x : x, Y = layer ? layer->y + t->y : y;
    const float z = layer ? g_Transform2D.depth : depth;
    // An orientation or index bit survives only if both the map's mask and the global one keep it.
    const uint32_t mask = t->mask & g_LayerState.tilemapGlobalMask;
    // A frame outside the range sticks at the first or last one here, while DrawSingleTile wraps
    // it.
    const int32_t frame = std::clamp((int32_t)t->frame, 0, g.frames - 1);
    if (g.untrimmed) {
        DrawUntrimmed(area, t, g, mask, frame, X, Y, z);
        return;
    }
    // The part draws take no depth argument, so it is passed through the global transform and
    // restored afterwards.
    const float savedDepth = g_Transform2D.depth;
    g_Transform2D.depth = z;
    DrawTrimmed(t, tileset, g, mask, frame, X, Y);
    g_Transform2D.depth = savedDepth;
}

void DrawSingleTile(const RoomRect&, const CBackground* tileset, uint32_t cell, int32_t frame, float x, float y,
                    float depth) {
    TilesetGeometry g;
    if (!GetTilesetGeometry(tileset, &g)) return;
    // The second step makes negative frames wrap as well: with 4 frames, -1 becomes 3 and 9
    // becomes 1.
    const int32_t wrapped = ((frame % g.frames) + g.frames) % g.frames;
    const uint32_t masked = cell & g_LayerState.tilemapGlobalMask;
    const uint32_t stored = StoredTile(g, masked, wrapped);
    if (stored == 0) return;
    if (g.untrimmed) {
        // All six vertices requested are written by WriteCell, so there is nothing to release.
        auto* v = static_cast<BatchVertex*>(GR_AllocVertices(PRIMITIVE_TRIANGLELIST, g.texture, FVF_TEXTURED_VERTEX, 6));
        WriteCell(v, g, masked, stored, x, y, depth);
        return;
    }
    const float savedDepth = g_Transform2D.depth;
    g_Transform2D.depth = depth;
    DrawTrimmedCell(tileset, g, masked, stored, x, y);
    g_Transform2D.depth = savedDepth;
}
