// Whole sets of a room's layers: built from the room entry's layer records,
// copied into another room, readied at room start and unlinked at room end,
// written to and read from a saved game, and torn down.
#include <cstring>

#include "base/Buffer_Values.h"
#include "base/IBuffer.h"
#include "base/ImageReader.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "code/LoadedImage.h"
#include "world/object/Instance.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

namespace {

// Words 0 to 8 are shared by every kind of layer record. What follows from word 9 depends on the
// kind, so each builder checks its own part.
constexpr uint32_t LAYER_RECORD_WORDS = 9;
enum RoomLayerKind : int32_t { kLayerBackground = 1, kLayerInstances = 2, kLayerAssets = 3, kLayerTilemap = 4 };
constexpr uint32_t BACKGROUND_WORDS = 10;  // words 9 to 18
constexpr uint32_t SPRITE_RECORD_WORDS = 11;

// The top byte of a colour word becomes an alpha from 0 to 1: 0x80FFFFFF gives 128 / 255, about
// 0.502.
float AlphaOf(uint32_t colour) { return (float)(colour >> 24) / 255.0f; }

// Reads the words of one record in the image, every read checked.
class ImageWords {
public:
    explicit ImageWords(uint32_t at) : m_at(at) {}
    // The offset is widened to 64 bits before the word is added, so a record near the 4 GB mark
    // cannot wrap round to the start of the image.
    bool U32(uint32_t word, uint32_t* out) const { return GameImage_ReadU32((uint64_t)m_at + 4ull * word, out); }
    bool I32(uint32_t word, int32_t* out) const {
        uint32_t v;
        if (!U32(word, &v)) return false;
        *out = (int32_t)v;
        return true;
    }
    bool F32(uint32_t word, float* out) const {
        uint32_t v;
        if (!U32(word, &v)) return false;
        // The word holds the bits of a float, so they are copied as they are; a cast would convert
        // the integer's value instead.
        std::memcpy(out, &v, 4);
        return true;
    }
    uint32_t At() const { return m_at; }

private:
    uint32_t m_at;
};

// The offsets of a list {count; offset[count]} in the image.
bool ReadList(uint32_t at, std::vector<uint32_t>* offsets) {
    // A list at 100 with a count of 2 has its offsets at 104 and 108. On failure the vector may be
    // partly filled, so callers use it only when the result is true.
    offsets->clear();
    uint32_t count = 0;
    if (!GameImage_ReadU32(at, &count)) return false;
    // The count is held against the image size before the vector grows, so a damaged count cannot
    // ask for gigabytes of memory. The loop still checks each offset it reads.
    if (4ull * count > GameImage_Size()) return false;
    offsets->resize(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!GameImage_ReadU32(at + 4ull + 4ull * i, &(*offsets)[i])) return false;
    return true;
}

bool ReadName(uint32_t offset, const char** out) { return GameImage_ReadString(offset, out); }

// All ten words are read before an element is taken from the pool, so a short record leaves no
// element without a layer.
bool BuildBackground(CRoom* room, CLayer* layer, const ImageWords& r) {
    int32_t w[BACKGROUND_WORDS];
    for (uint32_t i = 0; i < BACKGROUND_WORDS; ++i)
        if (!r.I32(9 + i, &w[i])) return false;
    auto* element = static_cast<CLayerBackgroundElement*>(Layer_NewElement(eLayerElement_Background));
    LayerBackgroundRecord& b = *element->record;
    b.visible = w[0] != 0;
    b.foreground = w[1] != 0;
    b.sprite = w[2];
    b.htiled = w[3] != 0;
    b.vtiled = w[4] != 0;
    b.stretch = w[5] != 0;
    b.xscale = b.yscale = 1;
    // One word carries both values: the low 24 bits are the blend colour and the top byte is the
    // alpha.
    b.blend = (int32_t)((uint32_t)w[6] & 0xFFFFFF);
    b.alpha = AlphaOf((uint32_t)w[6]);
    // Words 16 and 17 were already read as integers into w[7] and w[8]; here the same bits are
    // taken as floats. The loop above proved them readable, so the results need no check.
    r.F32(16, &b.imageIndex);
    r.F32(17, &b.imageSpeed);
    b.speedType = w[9];
    // The element borrows the layer's name and ownsName stays false, so the text is not the
    // element's to free.
    element->name = layer->name;
    Layer_AddElement(room, layer, element, false);
    return true;
}

// Word 9 is the number of instances and their ids follow from word 10. Only the id is stored; the
// instance pointer stays null until the element is linked in a running room. If an id cannot be
// read, the elements already made stay on the layer.
bool BuildInstances(CRoom* room, CLayer* layer, const ImageWords& r) {
    uint32_t count = 0;
    if (!r.U32(9, &count) || 4ull * count > GameImage_Size()) return false;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id;
        if (!r.I32(10 + i, &id)) return false;
        auto* element = static_cast<CLayerInstanceElement*>(Layer_NewElement(eLayerElement_Instance));
        element->instanceId = id;
        // The element goes straight to Layer_LinkElement, so it must have its id by then.
        element->id = g_LayerState.nextElementId++;
        Layer_LinkElement(room, layer, element, false);
    }
    return true;
}

bool BuildTiles(CRoom* room, CLayer* layer, uint32_t listAt) {
    std::vector<uint32_t> offsets;
    // An offset of 0 means the layer has no such list, which is not damage.
    if (listAt == 0) return true;
    if (!ReadList(listAt, &offsets)) return false;
    for (uint32_t at : offsets) {
        const auto* in = reinterpret_cast<const RoomTileRecord*>(GameImage_Record(at, sizeof(RoomTileRecord)));
        // The record is read in place through a struct pointer, so it must lie wholly in the image
        // and start on a multiple of 4.
        if (!in || at % 4 != 0) return false;
        auto* tile = static_cast<CLayerTileElement*>(Layer_NewElement(eLayerElement_Tile));
        tile->x = (float)in->x;
        tile->y = (float)in->y;
        tile->sprite = in->background;
        tile->left = in->left;
        tile->top = in->top;
        tile->width = in->width;
        tile->height = in->height;
        tile->xscale = in->xscale;
        tile->yscale = in->yscale;
        tile->blend = in->colour & 0xFFFFFF;
        tile->alpha = AlphaOf(in->colour);
        tile->spare = 0;
        tile->visible = true;
        Layer_AddElement(room, layer, tile, false);
    }
    return true;
}

bool BuildSprites(CRoom* room, CLayer* layer, uint32_t listAt) {
    std::vector<uint32_t> offsets;
    if (listAt == 0) return true;
    if (!ReadList(listAt, &offsets)) return false;
    for (uint32_t at : offsets) {
        // This one check covers all 44 bytes of the record, which is why the results of the word
        // reads below are not looked at.
        if (!GameImage_Record(at, 4ull * SPRITE_RECORD_WORDS)) return false;
        ImageWords r(at);
        uint32_t nameAt = 0, colour = 0;
        int32_t x = 0, y = 0;
        const char* name = nullptr;
        r.U32(0, &nameAt);
        // The name is resolved before an element is taken from the pool, so a bad name offset
        // leaves no stray element behind.
        if (!ReadName(nameAt, &name)) return false;
        auto* sprite = static_cast<CLayerSpriteElement*>(Layer_NewElement(eLayerElement_Sprite));
        r.I32(1, &sprite->sprite);
        r.I32(2, &x);
        r.I32(3, &y);
        r.F32(4, &sprite->xscale);
        r.F32(5, &sprite->yscale);
        r.U32(6, &colour);
        r.F32(7, &sprite->imageSpeed);
        r.I32(8, &sprite->speedType);
        r.F32(9, &sprite->imageIndex);
        r.F32(10, &sprite->angle);
        // The image stores the position as integers, while the element keeps floats, hence the
        // detour through x and y.
        sprite->x = (float)x;
        sprite->y = (float)y;
        sprite->blend = colour & 0xFFFFFF;
        sprite->alpha = AlphaOf(colour);
        sprite->name = name;
        sprite->id = g_LayerState.nextElementId++;
        Layer_LinkElement(room, layer, sprite, false);
    }
    return true;
}

bool BuildTilemap(CRoom* room, CLayer* layer, const ImageWords& r) {
    int32_t tileset, width, height;
    if (!r.I32(9, &tileset) || !r.I32(10, &width) || !r.I32(11, &height)) return false;
    // Negative sizes are refused here because the casts to uint64_t below would turn them into
    // huge numbers.
    if (width < 0 || height < 0) return false;
    // The cells begin right after the twelve words of the record, 48 bytes from its start.
    const uint64_t cellsAt = (uint64_t)r.At() + 4ull * 12;
    uint8_t* cells = nullptr;
    // The product cannot wrap: the largest sizes, 2^31 - 1 each, give (2^32 - 2)^2 bytes, just
    // under 2^64. An oversized tilemap therefore reaches the range check with its true size.
    const uint64_t bytes = 4ull * (uint64_t)width * (uint64_t)height;
    // A tilemap with no width or height is valid and keeps a null cell pointer.
    if (bytes > 0) {
        cells = GameImage_Record(cellsAt, bytes);
        if (!cells) return false;
    }
    auto* tilemap = static_cast<CLayerTilemapElement*>(Layer_NewElement(eLayerElement_Tilemap));
    tilemap->tileset = tileset;
    tilemap->width = width;
    tilemap->height = height;
    // The cells stay in the image, so writing to them would change the image itself. CopyElement
    // gives the tilemap of a copied room cells of its own.
    tilemap->cells = reinterpret_cast<uint32_t*>(cells);
    tilemap->ownsCells = false;
    tilemap->name = layer->name;
    Layer_AddElement(room, layer, tilemap, false);
    return true;
}

// Reads the shared head of the record, puts the layer into the room and lets the builder for its
// kind add the elements. The head is checked as a whole first, so its word reads need no checks,
// and a record that fails this check creates no layer.
bool BuildLayer(CRoom* room, uint32_t at, uint32_t index) {
    if (at % 4 != 0 || !GameImage_Record(at, 4ull * LAYER_RECORD_WORDS))
        return Chunk_Fail("ROOM", "layer record %u of room %s does not lie in the image", index,
                          room->name ? room->name : "");
    ImageWords r(at);
    uint32_t nameAt = 0, visible = 0;
    int32_t kind = 0;
    const char* name = nullptr;
    CLayer* layer = Layer_NewLayer();
    r.U32(0, &nameAt);
    r.I32(1, &layer->id);
    r.I32(2, &kind);
    r.I32(3, &layer->depth);
    r.F32(4, &layer->x);
    r.F32(5, &layer->y);
    r.F32(6, &layer->hspeed);
    r.F32(7, &layer->vspeed);
    r.U32(8, &visible);
    layer->visible = visible != 0;
    ReadName(nameAt, &name);
    layer->name = const_cast<char*>(name);
    layer->ownsName = false;
    // Inserted first, so that a damaged record's elements go with the room.
    Layer_Insert(room, layer);
    if (layer->id > g_LayerState.maxRoomLayerId) g_LayerState.maxRoomLayerId = layer->id;
    bool ok = true;
    switch (kind) {
        case kLayerBackground: ok = BuildBackground(room, layer, r); break;
        case kLayerInstances: ok = BuildInstances(room, layer, r); break;
        case kLayerAssets: {
            uint32_t tilesAt = 0, spritesAt = 0;
            // Words 9 and 10 hold the offsets of the tile list and the sprite list. The chain
            // stops at the first failure, so sprites are built only after all tiles were read.
            ok = r.U32(9, &tilesAt) && r.U32(10, &spritesAt) && BuildTiles(room, layer, tilesAt) &&
                 BuildSprites(room, layer, spritesAt);
            break;
        }
        case kLayerTilemap: ok = BuildTilemap(room, layer, r); break;
        default: break;  // a layer without elements
    }
    if (!ok)
        return Chunk_Fail("ROOM", "layer record %u (kind %d) of room %s does not lie in the image", index, kind,
                          room->name ? room->name : "");
    return true;
}

}  // namespace

// A room without a layer list counts as success. The first damaged record ends the build, and the
// layers made so far, including the damaged one if its head was readable, stay in the room for
// Layer_FreeRoomLayers to take down.
bool Layer_BuildRoomLayers(CRoom* room, uint32_t listOffset) {
    if (!room || listOffset == 0) return true;
    Layer_InitPools();
    std::vector<uint32_t> offsets;
    if (!ReadList(listOffset, &offsets))
        return Chunk_Fail("ROOM", "the layer list of room %s does not lie in the image", room->name ? room->name : "");
    for (uint32_t i = 0; i < offsets.size(); ++i)
        if (!BuildLayer(room, offsets[i], i)) return false;
    return true;
}

// ---- Copying ----

namespace {

// A borrowed name is shared by pointer. An owned one is duplicated and the copy marked as its
// owner, since otherwise two elements would free the same text.
const char* CopyName(const CLayerElement* from, CLayerElement* to) {
    if (!from->ownsName) return from->name;
    to->ownsName = true;
    return DuplicateString(from->name);
}

// Makes an unlinked copy that keeps the source's element id. Run-time state is left behind: an
// instance element carries over only the instance id, and its pointer is made when the element is
// readied. The result is null for a background without a record and for types not handled here,
// and the caller skips those.
CLayerElement* CopyElement(const CLayerElement* from) {
    CLayerElement* to = nullptr;
    switch (from->type) {
        case eLayerElement_Background: {
            const auto* source = static_cast<const CLayerBackgroundElement*>(from);
            if (!source->record) return nullptr;
            // The new element comes with its own record, so the values are copied into it. Copying
            // the pointer would leave two owners of one record.
            auto* copy = static_cast<CLayerBackgroundElement*>(Layer_NewElement(eLayerElement_Background));
            *copy->record = *source->record;
            to = copy;
            break;
        }
        case eLayerElement_Instance: {
            auto* copy = static_cast<CLayerInstanceElement*>(Layer_NewElement(eLayerElement_Instance));
            copy->instanceId = static_cast<const CLayerInstanceElement*>(from)->instanceId;
            to = copy;
            break;
        }
        case eLayerElement_Sprite: {
            auto* copy = static_cast<CLayerSpriteElement*>(Layer_NewElement(eLayerElement_Sprite));
            const auto* source = static_cast<const CLayerSpriteElement*>(from);
            copy->sprite = source->sprite;
            copy->imageIndex = source->imageIndex;
            copy->imageSpeed = source->imageSpeed;
            copy->speedType = source->speedType;
            copy->xscale = source->xscale;
            copy->yscale = source->yscale;
            copy->angle = source->angle;
            copy->blend = source->blend;
            copy->alpha = source->alpha;
            copy->x = source->x;
            copy->y = source->y;
            to = copy;
            break;
        }
        case eLayerElement_Tilemap: {
            auto* copy = static_cast<CLayerTilemapElement*>(Layer_NewElement(eLayerElement_Tilemap));
            const auto* source = static_cast<const CLayerTilemapElement*>(from);
            copy->tileset = source->tileset;
            copy->x = source->x;
            copy->y = source->y;
            copy->width = source->width;
            copy->height = source->height;
            copy->frame = source->frame;
            const size_t bytes = sizeof(uint32_t) * (size_t)source->width * (size_t)source->height;
            // The source cells may lie in the image or belong to another element. Either way the
            // copy gets its own block, so changes to one room's tilemap do not reach the other.
            if (source->cells && bytes > 0) {
                copy->cells = static_cast<uint32_t*>(MEM_ALLOC(bytes));
                std::memcpy(copy->cells, source->cells, bytes);
                copy->ownsCells = true;
            }
            to = copy;
            break;
        }
        case eLayerElement_ParticleSystem: {
            auto* copy = Layer_NewParticleSystemElement();
            copy->system = static_cast<const CLayerParticleElement*>(from)->system;
            to = copy;
            break;
        }
        case eLayerElement_Tile: {
            auto* copy = static_cast<CLayerTileElement*>(Layer_NewElement(eLayerElement_Tile));
            // The whole-object assignment below also overwrites the base part, with its layer
            // pointer, list links and name ownership. The fresh base is kept aside and put back,
            // or the copy would point into the source's list.
            const CLayerElement common = *copy;
            *copy = *static_cast<const CLayerTileElement*>(from);
            static_cast<CLayerElement&>(*copy) = common;
            to = copy;
            break;
        }
        default: return nullptr;
    }
    to->id = from->id;
    to->name = CopyName(from, to);
    return to;
}

}  // namespace

void Layer_CopyRoomLayers(CRoom* destination, const CRoom* source) {
    if (!destination || !source) return;
    // The destination's old layers go first, which also gives it fresh maps for the ids that are
    // about to be copied in.
    Layer_FreeRoomLayers(destination);
    // The source is walked front to back and each layer appended, so the copy keeps the depth
    // order without a search.
    for (const CLayer* from = source->layers.first; from; from = from->next) {
        CLayer* layer = Layer_NewLayer();
        layer->id = from->id;
        layer->depth = from->depth;
        layer->x = from->x;
        layer->y = from->y;
        layer->hspeed = from->hspeed;
        layer->vspeed = from->vspeed;
        layer->visible = from->visible;
        layer->beginScript = from->beginScript;
        layer->endScript = from->endScript;
        layer->shader = from->shader;
        layer->ownsName = from->ownsName;
        layer->name = from->ownsName ? DuplicateString(from->name) : from->name;
        // Linking at the front turns the order round: source elements A, B, C end up as C, B, A.
        // Records that were linked at the front when the template was built thus return to their
        // order in the image.
        for (const CLayerElement* element = from->elements.first; element; element = element->next)
            if (CLayerElement* copy = CopyElement(element)) Layer_LinkElement(destination, layer, copy, false);
        Layer_Append(destination, layer);
    }
}

// ---- Room start and end ----

void Layer_RoomStart(CRoom* room) {
    // Works in three passes: ready the elements not yet linked, place every instance of the room,
    // then move deactivated instances to the end of their layers. The last pass needs the instance
    // pointers that the earlier ones set.
    if (!g_IsVersion2 || !room) return;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next)
        // Readying may take another element out, so the next is read after it.
        for (CLayerElement* element = layer->elements.first; element; element = element->next)
            if (!element->linked) Layer_ReadyElement(room, layer, element);
    // Both lists are walked, because a deactivated instance needs its place on a layer as well.
    room->activeInstances.ForEach([room](CInstance* instance) { Layer_PlaceInstance(room, instance); });
    room->inactiveInstances.ForEach([room](CInstance* instance) { Layer_PlaceInstance(room, instance); });
    if (!g_LayerState.layerScriptInstance) g_LayerState.layerScriptInstance = new CInstance(0, 0, 0, -1, false);
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
        // Deactivated instances must come last because Layer_AnimateElements stops at the first
        // one it meets. Walking backwards lands each moved element behind the ones already
        // visited, so none is met twice: with A and C deactivated, A, B, C becomes B, C, A. A
        // forward walk could keep meeting the elements it had just moved.
        CLayerElement* element = layer->elements.last;
        while (element) {
            // The previous element is read before the move, which changes the element's links.
            CLayerElement* before = element->prev;
            if (element->type == eLayerElement_Instance) {
                CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
                if (instance && instance->deactivated) Layer_SendElementToEnd(layer, element);
            }
            element = before;
        }
    }
}

// Breaks the ties between elements and instances in both directions but keeps layers and elements.
// The instance id stays in the element and linked is cleared, so a later Layer_RoomStart readies
// the element again.
void Layer_RoomEnd(CRoom* room) {
    if (!room) return;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
        for (CLayerElement* element = layer->elements.first; element; element = element->next) {
            if (element->type == eLayerElement_Instance) {
                auto* held = static_cast<CLayerInstanceElement*>(element);
                if (held->instance) {
                    // The instance may outlive its layer, so it must not go on claiming a place
                    // there.
                    held->instance->on_layer = 0;
                    held->instance->layer = -1;
                }
                held->instance = nullptr;
            }
            element->linked = false;
        }
    }
    Layer_DeleteScriptInstance();
}

// Clearing the pointer makes a second call do nothing and lets the next Layer_RoomStart create a
// new instance.
void Layer_DeleteScriptInstance() {
    delete g_LayerState.layerScriptInstance;
    g_LayerState.layerScriptInstance = nullptr;
}

// Takes the first element and the first layer until none is left, so it relies on each call
// unlinking what it was given. Instances themselves are not destroyed. The maps are made anew at
// the end, so the room can take layers again at once.
void Layer_FreeRoomLayers(CRoom* room) {
    if (!room) return;
    while (CLayer* layer = room->layers.first) {
        while (CLayerElement* element = layer->elements.first) Layer_FreeElement(room, layer, element, false);
        Layer_DropLayer(room, layer);
    }
    Layer_FreeRoomMaps(room);
    Layer_InitRoomMaps(room);
}

// ---- Saved games ----

namespace {

// Reads typed items; sizes read from the buffer are held to what it can
// still hold (4 bytes an item).
struct ItemReader : BufferItemReader {
    bool Flag() { return S32() != 0; }
    int64_t ItemsLeft() const { return (int64_t)(b->size - b->position) / 4; }
};

// The count is written ahead of the group, so it must cover exactly the elements that
// ForEachOfKind then visits.
int32_t CountOfKind(const CLayer* layer, int32_t type) {
    int32_t n = 0;
    for (const CLayerElement* e = layer->elements.first; e; e = e->next) n += e->type == type;
    return n;
}

template <typename T, typename F>
void ForEachOfKind(const CLayer* layer, int32_t type, F write) {
    for (const CLayerElement* e = layer->elements.first; e; e = e->next)
        if (e->type == type) write(static_cast<const T*>(e));
}

}  // namespace

// The order and types of these items are the format that Layer_ReadBackgroundRecord expects;
// change both together.
void Layer_WriteBackgroundRecord(IBuffer* b, const LayerBackgroundRecord* r) {
    b->WriteInt32(r->visible);
    b->WriteInt32(r->foreground);
    b->WriteInt32(r->sprite);
    b->WriteInt32(r->htiled);
    b->WriteInt32(r->vtiled);
    b->WriteFloat(r->xscale);
    b->WriteFloat(r->yscale);
    b->WriteInt32(r->stretch);
    b->WriteInt32(r->blend);
    b->WriteFloat(r->alpha);
    b->WriteFloat(r->imageIndex);
    b->WriteFloat(r->imageSpeed);
    b->WriteInt32(r->speedType);
}

// Writes the layer's own fields, then four groups, each led by its count: backgrounds, tilemaps,
// sprites and tiles. Layer_LoadLayer reads them in the same order. Instance and particle elements
// are not written here, and element ids are left out because loading hands out new ones.
void Layer_SaveLayer(IBuffer* b, const CLayer* layer) {
    if (!b || !layer) return;
    b->WriteInt32(layer->id);
    b->WriteString(layer->name);
    b->WriteInt32(layer->depth);
    for (float f : {layer->x, layer->y, layer->hspeed, layer->vspeed}) b->WriteFloat(f);
    b->WriteInt32(layer->visible ? 1 : 0);
    b->WriteInt32(layer->dynamic ? 1 : 0);
    b->WriteInt32(layer->beginScript);
    b->WriteInt32(layer->endScript);
    b->WriteInt32(layer->shader);

    // Backgrounds without a record are skipped below, so they must not be counted either, or the
    // reader would take the next group's items for a background.
    int32_t backgrounds = 0;
    ForEachOfKind<CLayerBackgroundElement>(layer, eLayerElement_Background,
                                           [&](const CLayerBackgroundElement* e) { backgrounds += e->record != nullptr; });
    b->WriteInt32(backgrounds);
    ForEachOfKind<CLayerBackgroundElement>(layer, eLayerElement_Background, [&](const CLayerBackgroundElement* e) {
        if (e->record) Layer_WriteBackgroundRecord(b, e->record);
    });

    b->WriteInt32(CountOfKind(layer, eLayerElement_Tilemap));
    ForEachOfKind<CLayerTilemapElement>(layer, eLayerElement_Tilemap, [&](const CLayerTilemapElement* e) {
        b->WriteInt32(e->tileset);
        b->WriteString(e->name);
        b->WriteFloat(e->x);
        b->WriteFloat(e->y);
        b->WriteInt32(e->width);
        b->WriteInt32(e->height);
        b->WriteFloat(e->frame);
        // One factor is widened before multiplying: 70000 x 70000 is 4.9 billion cells, too many
        // for 32 bits.
        const int64_t count = (int64_t)e->width * e->height;
        // A tilemap without cells still writes width x height zeros, since the reader works out
        // the number of cells from the sizes alone.
        for (int64_t i = 0; i < count; ++i) b->WriteUInt32(e->cells ? e->cells[i] : 0);
        b->WriteUInt32(e->mask);
    });

    b->WriteInt32(CountOfKind(layer, eLayerElement_Sprite));
    ForEachOfKind<CLayerSpriteElement>(layer, eLayerElement_Sprite, [&](const CLayerSpriteElement* e) {
        b->WriteInt32(e->sprite);
        b->WriteFloat(e->imageSpeed);
        b->WriteInt32(e->speedType);
        b->WriteFloat(e->xscale);
        b->WriteFloat(e->yscale);
        b->WriteFloat(e->angle);
        b->WriteUInt32(e->blend);
        b->WriteFloat(e->alpha);
        b->WriteFloat(e->x);
        b->WriteFloat(e->y);
        // The animation goes on where it was.
        b->WriteFloat(e->imageIndex);
    });

    b->WriteInt32(CountOfKind(layer, eLayerElement_Tile));
    ForEachOfKind<CLayerTileElement>(layer, eLayerElement_Tile, [&](const CLayerTileElement* e) {
        b->WriteInt32(e->visible);
        b->WriteInt32(e->sprite);
        b->WriteFloat(e->x);
        b->WriteFloat(e->y);
        b->WriteInt32(e->width);
        b->WriteInt32(e->height);
        b->WriteFloat(e->xscale);
        b->WriteFloat(e->yscale);
        b->WriteFloat(e->spare);
        b->WriteUInt32(e->blend);
        b->WriteFloat(e->alpha);
        b->WriteInt32(e->left);
        b->WriteInt32(e->top);
    });
}

bool Layer_ReadBackgroundRecord(LayerBackgroundRecord* r, IBuffer* b) {
    ItemReader in{{b}};
    r->visible = in.Flag();
    r->foreground = in.Flag();
    r->sprite = in.S32();
    r->htiled = in.Flag();
    r->vtiled = in.Flag();
    r->xscale = in.F32();
    r->yscale = in.F32();
    r->stretch = in.Flag();
    r->blend = in.S32();
    r->alpha = in.F32();
    r->imageIndex = in.F32();
    r->imageSpeed = in.F32();
    r->speedType = in.S32();
    return in.ok;
}

namespace {

// Every element read takes the next id and goes to the front; on the
// running room it is readied at once.
void AddLoaded(CRoom* room, CLayer* layer, CLayerElement* element) {
    element->id = g_LayerState.nextElementId++;
    Layer_LinkElement(room, layer, element, false);
    // In a room that is not running the element stays unlinked, and Layer_RoomStart readies it
    // later.
    if (room == g_pCurrentRoom) Layer_ReadyElement(room, layer, element);
}

}  // namespace

// Returns false when the buffer is damaged or too short. The layer is already in the room by the
// time its elements are read, so what was loaded up to then stays there and goes when the room's
// layers are freed.
bool Layer_LoadLayer(CRoom* room, IBuffer* b) {
    if (!room || !b) return false;
    ItemReader in{{b}};
    CLayer* layer = Layer_NewLayer();
    layer->id = in.S32();
    // A nameless layer was written as the absent-text mark and stays nameless.
    layer->name = in.String();
    layer->ownsName = layer->name != nullptr;
    layer->depth = in.S32();
    layer->x = in.F32();
    layer->y = in.F32();
    layer->hspeed = in.F32();
    layer->vspeed = in.F32();
    layer->visible = in.Flag();
    layer->dynamic = in.Flag();
    layer->beginScript = in.S32();
    layer->endScript = in.S32();
    layer->shader = in.S32();
    // The id and depth must be set before this call, since the room keeps its layers by both.
    Layer_Insert(room, layer);

    // A count of zero or less reads nothing, and a count that is too large ends once in.ok is
    // cleared. The three loops below work the same way.
    for (int32_t n = in.S32(); in.ok && n > 0; --n) {
        auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(eLayerElement_Background));
        // The record is read by a reader with its own ok flag, so a failure has to be carried over
        // to this one. The element is added even then, so that it belongs to the layer and is
        // freed with it.
        if (!Layer_ReadBackgroundRecord(e->record, b)) in.ok = false;
        AddLoaded(room, layer, e);
    }
    for (int32_t n = in.S32(); in.ok && n > 0; --n) {
        auto* e = static_cast<CLayerTilemapElement*>(Layer_NewElement(eLayerElement_Tilemap));
        e->tileset = in.S32();
        e->name = in.String();
        e->ownsName = e->name != nullptr;
        e->x = in.F32();
        e->y = in.F32();
        e->width = in.S32();
        e->height = in.S32();
        e->frame = in.F32();
        // Sizes come from the buffer: no more cells than it can still hold.
        const int64_t count = (int64_t)e->width * e->height;
        // The signs are tested separately because two negative sizes give a positive count: -2 x
        // -3 is 6. With 40 bytes left, at most 10 cells are accepted.
        if (e->width < 0 || e->height < 0 || count > in.ItemsLeft()) {
            // The sizes are zeroed so that the element, which is still added below, does not claim
            // cells it lacks.
            e->width = e->height = 0;
            in.ok = false;
        }
        if (count > 0 && in.ok) {
            e->cells = static_cast<uint32_t*>(MEM_ALLOC_CLEAR(sizeof(uint32_t) * (size_t)count));
            e->ownsCells = true;
            for (int64_t i = 0; i < count; ++i) e->cells[i] = in.U32();
        }
        e->mask = in.U32();
        AddLoaded(room, layer, e);
    }
    for (int32_t n = in.S32(); in.ok && n > 0; --n) {
        auto* e = static_cast<CLayerSpriteElement*>(Layer_NewElement(eLayerElement_Sprite));
        e->sprite = in.S32();
        e->imageSpeed = in.F32();
        e->speedType = in.S32();
        e->xscale = in.F32();
        e->yscale = in.F32();
        e->angle = in.F32();
        e->blend = in.U32();
        e->alpha = in.F32();
        e->x = in.F32();
        e->y = in.F32();
        // The frame comes last, as Layer_SaveLayer writes it after the position.
        e->imageIndex = in.F32();
        AddLoaded(room, layer, e);
    }
    for (int32_t n = in.S32(); in.ok && n > 0; --n) {
        auto* e = static_cast<CLayerTileElement*>(Layer_NewElement(eLayerElement_Tile));
        e->visible = in.Flag();
        e->sprite = in.S32();
        e->x = in.F32();
        e->y = in.F32();
        e->width = in.S32();
        e->height = in.S32();
        e->xscale = in.F32();
        e->yscale = in.F32();
        e->spare = in.F32();
        e->blend = in.U32();
        e->alpha = in.F32();
        e->left = in.S32();
        e->top = in.S32();
        AddLoaded(room, layer, e);
    }
    return in.ok;
}
