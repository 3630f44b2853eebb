/*
 * Keeps a room's layers and the elements on them: a doubly linked list of layers in rising depth,
 * each holding a doubly linked list of elements, with id maps in the room for direct lookup.
 * Layers and elements come from pools and go back to them, so taking one off means clearing its
 * map entries first, then its links, and handing it to the pool last. An instance and its element
 * point at each other, and the functions here change both sides together. Layers made on demand
 * for a depth are marked dynamic; removing their last instance, or merging them into another
 * dynamic layer, ends them. g_LayerState holds the id counters and the pools' ready flag.
 */
#include "world/room/Layer_Main.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/Console.h"
#include "base/GameSpeed.h"
#include "base/ImageReader.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "world/object/Instance.h"
#include "world/object/Instance_Command.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

// Layer_ResetState puts the id counters here back to their defaults, so ids given out before a
// reset can be given out again after it.
LayerSystemState g_LayerState;

namespace {

// ---- Pools: a free list per kind, grown in doubling batches and never
// handed back to the allocator before shut-down. ----

template <typename T>
class LayerPool {
public:
    explicit LayerPool(int32_t firstBatch) : m_firstBatch(firstBatch), m_batch(firstBatch) {}

    // Grows when the free list is empty, so the result is not null. A pool with a first batch of
    // 32 allocates 32 items on the first call and 64 more on the first call that finds none free.
    T* Take() {
        if (!m_free) Grow();
        T* item = m_free;
        m_free = static_cast<T*>(item->next);
        // The link served the free list until now; a taken item must not carry it into a layer's
        // list.
        item->next = nullptr;
        --m_count;
        return item;
    }
    // The item goes back with its initial values.
    void Give(T* item) {
        *item = T{};
        // Push comes after the reset, which would otherwise wipe the free-list link that Push
        // stores in the item.
        Push(item);
    }
    // Gives every block back; only when no item of the pool is in use.
    void Release() {
        // Destroys the items themselves, so the free list that runs through them has to be dropped
        // in the same step.
        m_blocks.clear();
        m_free = nullptr;
        m_count = 0;
        m_batch = m_firstBatch;
    }
    int32_t FreeCount() const { return m_count; }

private:
    // The free list uses the item's own next field, so an item must be out of its layer's list
    // before it is given back.
    void Push(T* item) {
        item->next = m_free;
        m_free = item;
        ++m_count;
    }
    void Grow() {
        m_blocks.push_back(std::make_unique<T[]>((size_t)m_batch));
        T* block = m_blocks.back().get();
        // Pushing from the last item down leaves block[0] on top, so items are then taken in
        // address order.
        for (int32_t i = m_batch - 1; i >= 0; --i) Push(&block[i]);
        m_batch *= 2;
    }

    int32_t m_firstBatch;
    int32_t m_batch;
    T* m_free = nullptr;
    int32_t m_count = 0;
    std::vector<std::unique_ptr<T[]>> m_blocks;
};

struct LayerPools {
    LayerPool<CLayer> layers{32};
    LayerPool<CLayerBackgroundElement> backgrounds{32};
    LayerPool<CLayerInstanceElement> instances{256};
    LayerPool<CLayerSpriteElement> sprites{64};
    LayerPool<CLayerTilemapElement> tilemaps{32};
    LayerPool<CLayerParticleElement> particles{32};
    LayerPool<CLayerTileElement> tiles{1024};
};
// Built on first use. After Layer_FreePools the next call marks the pools ready again, and the
// first Take allocates a new first batch.
LayerPools& Pools() {
    static LayerPools pools;
    if (!g_LayerState.poolsReady) Layer_InitPools();
    return pools;
}

// A name that is not owned is only forgotten, not freed. Clearing both fields makes a second call
// harmless.
void FreeLayerName(CLayer* layer) {
    if (layer->ownsName) FreeText(layer->name);
    layer->name = nullptr;
    layer->ownsName = false;
}

void ReturnLayer(CLayer* layer) {
    FreeLayerName(layer);
    Pools().layers.Give(layer);
}

// Releases what the element owns (its name, a background's record, a
// tilemap's own cells) and puts it back in its pool.
void ReturnElement(CLayerElement* element) {
    if (element->ownsName) {
        char* owned = const_cast<char*>(element->name);
        FreeText(owned);
    }
    if (element->type == eLayerElement_Background) {
        auto* background = static_cast<CLayerBackgroundElement*>(element);
        MemFree(background->record);
    } else if (element->type == eLayerElement_Tilemap) {
        auto* tilemap = static_cast<CLayerTilemapElement*>(element);
        if (tilemap->ownsCells) MemFree(tilemap->cells);
    }
    // Owned memory has to be released before this point: Give overwrites the item with initial
    // values, and the pointers to that memory go with them.
    LayerPools& pools = Pools();
    switch (element->type) {
        case eLayerElement_Background: pools.backgrounds.Give(static_cast<CLayerBackgroundElement*>(element)); break;
        case eLayerElement_Instance: pools.instances.Give(static_cast<CLayerInstanceElement*>(element)); break;
        case eLayerElement_Sprite: pools.sprites.Give(static_cast<CLayerSpriteElement*>(element)); break;
        case eLayerElement_Tilemap: pools.tilemaps.Give(static_cast<CLayerTilemapElement*>(element)); break;
        case eLayerElement_ParticleSystem:
            pools.particles.Give(static_cast<CLayerParticleElement*>(element));
            break;
        case eLayerElement_Tile: pools.tiles.Give(static_cast<CLayerTileElement*>(element)); break;
        default: break;
    }
}

// ---- The room's id maps. A key whose hash would be 0 (-1, 0x7FFFFFFF)
// cannot be stored; a hit must carry the very key, since the map matches on
// the hash alone. ----

bool StorableKey(int32_t key) { return (((uint32_t)key + 1u) & 0x7FFFFFFFu) != 0; }

// Null stands for a key that cannot be stored, one that is absent, and a slot whose hash matches
// but whose key is another.
template <typename V>
V* MapGet(const OpenHashMap<int32_t, V*, OpenHashIntKey>& map, int32_t key) {
    if (!StorableKey(key)) return nullptr;
    int32_t slot = map.Find(key);
    if (slot < 0 || map.m_slots[slot].key != key) return nullptr;
    return map.m_slots[slot].value;
}

// A key that cannot be stored is passed over without notice: a layer with id -1 can stand in the
// room's list, yet Layer_FindById will not find it.
template <typename V>
void MapPut(OpenHashMap<int32_t, V*, OpenHashIntKey>& map, int32_t key, V* value) {
    if (StorableKey(key)) map.Insert(key, value);
}

// Removes the key only while it still maps to this value.
template <typename V>
void MapDropIf(OpenHashMap<int32_t, V*, OpenHashIntKey>& map, int32_t key, const V* value) {
    // When a second element has taken over the key, the first one leaving must not remove the
    // newer entry. Layer_ReadyElement depends on this.
    if (MapGet(map, key) == value) map.Delete(key);
}

// The downcast holds because Layer_LinkElement and Layer_ReadyElement put nothing but instance
// elements into this map.
CLayerInstanceElement* InstanceElementOf(CRoom* room, int32_t instanceId) {
    return static_cast<CLayerInstanceElement*>(MapGet(room->instanceElementMap, instanceId));
}

// Must run before the element returns to its pool: it needs the id that the pool wipes, and the
// lastElement shortcut would otherwise point at an item that may be reused for something else.
void ForgetElement(CRoom* room, CLayerElement* element) {
    MapDropIf(room->elementMap, element->id, element);
    if (room->lastElement == element) room->lastElement = nullptr;
}

// ---- Lists ----

void UnlinkLayer(CRoom* room, CLayer* layer) {
    (layer->prev ? layer->prev->next : room->layers.first) = layer->next;
    (layer->next ? layer->next->prev : room->layers.last) = layer->prev;
    // The layer stays in layerMap, so a move within the list is an unlink and a link with no map
    // work.
    layer->next = layer->prev = nullptr;
    --room->layers.count;
}

// Links the layer before `before`, or last when that is null.
void LinkLayerBefore(CRoom* room, CLayer* layer, CLayer* before) {
    layer->next = before;
    // Read before the links below are rewritten, since they replace before->prev or the list's
    // last.
    layer->prev = before ? before->prev : room->layers.last;
    (layer->prev ? layer->prev->next : room->layers.first) = layer;
    (before ? before->prev : room->layers.last) = layer;
    ++room->layers.count;
}

// A missing neighbour means the element stood at that end, so the list's own first or last pointer
// is changed instead. The element's layer field keeps its old value until PutElement sets it.
void UnlinkElement(CLayer* layer, CLayerElement* element) {
    LayerElementList& list = layer->elements;
    (element->prev ? element->prev->next : list.first) = element->next;
    (element->next ? element->next->prev : list.last) = element->prev;
    element->next = element->prev = nullptr;
    --list.count;
}

// The element must not be in a list at this point; its old links are overwritten without mending
// its neighbours.
void PutElement(CLayer* layer, CLayerElement* element, bool atEnd) {
    LayerElementList& list = layer->elements;
    if (atEnd) {
        element->prev = list.last;
        element->next = nullptr;
        (list.last ? list.last->next : list.first) = element;
        list.last = element;
    } else {
        element->next = list.first;
        element->prev = nullptr;
        (list.first ? list.first->prev : list.last) = element;
        list.first = element;
    }
    ++list.count;
    element->layer = layer;
}

int32_t NextRuntimeLayerId() {
    // Runtime ids start above both the last one given and the highest room layer id. With a last
    // id of 5 and a room maximum of 12 this gives 13, then 14.
    int32_t id = std::max(g_LayerState.lastLayerId, g_LayerState.maxRoomLayerId) + 1;
    g_LayerState.lastLayerId = id;
    return id;
}

// The depth an instance asks for, as a whole number.
int32_t WholeDepth(const CInstance* instance) { return ImageFloatToInt32(instance->depth); }

// Folds only the letters A to Z; other bytes must match exactly.
bool SameNameIgnoringCase(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower((unsigned char)*a) != lower((unsigned char)*b)) return false;
    // At least one name has ended here, so they are equal only if both have: "wall" and "walls"
    // compare 0 with 's' and differ.
    return *a == *b;
}

// The activation rule: a deactivated instance's element stands last, an
// active one's first.
void ApplyActivationRule(CLayerInstanceElement* element) {
    CLayer* layer = element->layer;
    // An element that has no instance yet keeps its place, so callers set the instance before
    // applying the rule.
    if (!layer || !element->instance) return;
    UnlinkElement(layer, element);
    PutElement(layer, element, element->instance->deactivated != 0);
}

// The element holds the instance: both sides of the link are set.
void TakeInstance(CLayer* layer, CLayerInstanceElement* element, CInstance* instance) {
    element->instance = instance;
    instance->layer = layer->id;
    instance->on_layer = 1;
    element->linked = true;
}

// Takes an instance element off its layer and out of both maps, back to its pool.
void DropInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element) {
    // The maps are cleaned while the element still has its ids, and ReturnElement comes last
    // because it wipes them along with the links.
    ForgetElement(room, element);
    MapDropIf(room->instanceElementMap, element->instanceId, static_cast<CLayerElement*>(element));
    UnlinkElement(layer, element);
    ReturnElement(element);
}

// The layer may be gone after this call, so callers must not use their pointer to it again.
void DestroyIfEmptyDynamic(CRoom* room, CLayer* layer) {
    if (layer->dynamic && layer->elements.count == 0) Layer_Destroy(room, layer->id);
}

}  // namespace

// ---- Pools ----

void Layer_InitPools() {
    g_LayerState.poolsReady = true;
    g_LayerState.tilemapGlobalMask = LayerSystemState{}.tilemapGlobalMask;
}

// The flag is tested before Pools() is called, because Pools() would set it. No layer or element
// pointer may be used after this, since the blocks that hold them are freed.
void Layer_FreePools() {
    if (!g_LayerState.poolsReady) return;
    LayerPools& pools = Pools();
    pools.layers.Release();
    pools.backgrounds.Release();
    pools.instances.Release();
    pools.sprites.Release();
    pools.tilemaps.Release();
    pools.particles.Release();
    pools.tiles.Release();
    g_LayerState.poolsReady = false;
}

// The flag describes the pools, which a reset of the state leaves alone, so it is carried over.
void Layer_ResetState() {
    const bool poolsReady = g_LayerState.poolsReady;
    g_LayerState = LayerSystemState{};
    g_LayerState.poolsReady = poolsReady;
}

void Layer_FreeAll() {
    // The pools go first and leave the ready flag false, which the reset then preserves.
    Layer_FreePools();
    Layer_ResetState();
}

// The element comes without an id and on no layer; Layer_AddElement supplies both. An unknown type
// gives null.
CLayerElement* Layer_NewElement(int32_t type) {
    LayerPools& pools = Pools();
    switch (type) {
        case eLayerElement_Background: {
            CLayerBackgroundElement* element = pools.backgrounds.Take();
            // The element owns this zeroed record, and ReturnElement frees it.
            element->record = static_cast<LayerBackgroundRecord*>(MEM_ALLOC_CLEAR(sizeof(LayerBackgroundRecord)));
            return element;
        }
        case eLayerElement_Instance: return pools.instances.Take();
        case eLayerElement_Sprite: return pools.sprites.Take();
        case eLayerElement_Tilemap: return pools.tilemaps.Take();
        case eLayerElement_ParticleSystem: return pools.particles.Take();
        case eLayerElement_Tile: return pools.tiles.Take();
        default: return nullptr;
    }
}

CLayerParticleElement* Layer_NewParticleSystemElement() {
    return static_cast<CLayerParticleElement*>(Layer_NewElement(eLayerElement_ParticleSystem));
}

// ---- Layers ----

CRoom* Layer_GetTargetRoom() {
    // A target of -1, or one whose room no longer exists, falls back to the current room.
    if (g_LayerState.targetRoom != -1 && Room_Exists(g_LayerState.targetRoom))
        return Room_Data(g_LayerState.targetRoom);
    return g_pCurrentRoom;
}

CLayer* Layer_FindById(CRoom* room, int32_t id) {
    if (!room) return nullptr;
    return MapGet(room->layerMap, id);
}

CLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    // The walk goes from the smallest depth up, so of several layers with the same name the one
    // nearest the front is returned. Unnamed layers are passed over.
    for (CLayer* layer = room->layers.first; layer; layer = layer->next)
        if (layer->name && SameNameIgnoringCase(layer->name, name)) return layer;
    return nullptr;
}

CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly) {
    if (!room) return nullptr;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
        // Relies on the list being in rising depth: past the wanted depth no match can follow. For
        // depth 100 in a list of 0, 100, 300 the search never goes beyond 300.
        if (layer->depth > depth) break;
        if (layer->depth == depth && (!dynamicOnly || layer->dynamic)) return layer;
    }
    return nullptr;
}

CLayer* Layer_NewLayer() { return Pools().layers.Take(); }

CLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth) {
    if (!room) return nullptr;
    CLayer* layer = Layer_NewLayer();
    // The id must be set before Layer_Insert, which files the layer in the map under it.
    layer->id = NextRuntimeLayerId();
    layer->depth = depth;
    layer->dynamic = true;
    Layer_Insert(room, layer);
    return layer;
}

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name) {
    if (!room) return nullptr;
    CLayer* layer = Layer_NewLayer();
    layer->id = NextRuntimeLayerId();
    layer->depth = depth;
    layer->dynamic = false;
    if (name) {
        // The layer keeps its own copy, and ownsName makes FreeLayerName release it.
        layer->name = DuplicateString(name);
        layer->ownsName = true;
    }
    Layer_Insert(room, layer);
    return layer;
}

void Layer_Insert(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    // Finds the first layer with a greater depth, so a new layer goes after those of equal depth.
    // Inserting 100 into 0, 100, 300 places it just before 300; when nothing is greater it goes
    // last.
    CLayer* before = room->layers.first;
    while (before && before->depth <= layer->depth) before = before->next;
    LinkLayerBefore(room, layer, before);
    MapPut(room->layerMap, layer->id, layer);
}

// Adds at the end without looking at the depth. The caller must append in rising depth, or
// Layer_FindAtDepth and Layer_Insert stop at the wrong place.
void Layer_Append(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    LinkLayerBefore(room, layer, nullptr);
    MapPut(room->layerMap, layer->id, layer);
}

namespace {

// The dynamic layer's elements go after the survivor's, in their order, and
// the layer itself goes.
void MergeInto(CRoom* room, CLayer* layer, CLayer* survivor) {
    // The links between the elements stay as they are; only the owner changes, on the element and
    // on its instance. The element maps need no update, since their keys are element and instance
    // ids.
    for (CLayerElement* element = layer->elements.first; element; element = element->next) {
        element->layer = survivor;
        if (element->type == eLayerElement_Instance) {
            if (CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance)
                instance->layer = survivor->id;
        }
    }
    LayerElementList& from = layer->elements;
    LayerElementList& to = survivor->elements;
    // An empty list has no ends to join. Otherwise two links and the survivor's last pointer
    // splice the whole chain, whatever its length.
    if (from.first) {
        from.first->prev = to.last;
        (to.last ? to.last->next : to.first) = from.first;
        to.last = from.last;
        to.count += from.count;
    }
    // The elements belong to the survivor now. Layer_DropLayer frees no elements, so it can take
    // the emptied layer as it is.
    from = LayerElementList{};
    Layer_DropLayer(room, layer);
}

}  // namespace

// Moves the layer only as far as its new depth requires, searching from its present place. With
// mergeDynamic a dynamic layer may be absorbed by another and returned to the pool, so the caller
// must not use the layer pointer afterwards.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool mergeDynamic) {
    if (!room || !layer || layer->depth == depth) return;
    const bool deeper = depth > layer->depth;
    layer->depth = depth;
    if (deeper) {
        for (CLayer* other = layer->next; other; other = other->next) {
            if (other->depth > depth) {
                // Already directly before the first deeper layer, so the changed depth does not
                // alter the order.
                if (other->prev == layer) return;
                UnlinkLayer(room, layer);
                LinkLayerBefore(room, layer, other);
                return;
            }
            // Layers of equal depth are passed one by one before a deeper one is met, so a dynamic
            // layer among them is found first and takes over the elements.
            if (other->depth == depth && mergeDynamic && other->dynamic && layer->dynamic) {
                MergeInto(room, layer, other);
                return;
            }
        }
        // Nothing further along is deeper, so the layer becomes the last.
        UnlinkLayer(room, layer);
        LinkLayerBefore(room, layer, nullptr);
        return;
    }
    // Moving towards the front stops at the first layer with a smaller depth, which puts this one
    // ahead of any layers with the same depth. Going from 300 to 100 in 0, 100, 300 gives 0, the
    // moved layer, then the old 100.
    for (CLayer* other = layer->prev; other; other = other->prev) {
        if (other->depth < depth) {
            if (other->next == layer) return;
            UnlinkLayer(room, layer);
            LinkLayerBefore(room, layer, other->next);
            return;
        }
    }
    UnlinkLayer(room, layer);
    LinkLayerBefore(room, layer, room->layers.first);
}

// Instances on the layer are destroyed along with their elements. The head of the list is read
// afresh for each element, because the one just handled is back in its pool.
void Layer_Destroy(CRoom* room, int32_t layerId) {
    CLayer* layer = Layer_FindById(room, layerId);
    if (!layer) return;
    while (CLayerElement* element = layer->elements.first) Layer_FreeElement(room, layer, element, true);
    Layer_DropLayer(room, layer);
}

// Does not free elements; the caller must have emptied the list or moved its contents, or they
// would keep pointing at a pooled layer.
void Layer_DropLayer(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    UnlinkLayer(room, layer);
    MapDropIf(room->layerMap, layer->id, layer);
    ReturnLayer(layer);
}

// ---- Elements ----

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool ready) {
    if (!room || !layer || !element) return -1;
    // Set before linking, because the element map is keyed by it.
    element->id = g_LayerState.nextElementId++;
    Layer_LinkElement(room, layer, element, false);
    if (ready) Layer_ReadyElement(room, layer, element);
    return element->id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool ready, bool useDynamic) {
    if (!room || !element) return -1;
    // With useDynamic only a dynamic layer will do, and one is created if needed. Without it any
    // layer at that depth serves, and if there is none the result is -1 and the element is left
    // unlinked with the caller.
    CLayer* layer = Layer_FindAtDepth(room, depth, useDynamic);
    if (!layer && useDynamic) layer = Layer_CreateAtDepth(room, depth);
    if (!layer) return -1;
    return Layer_AddElement(room, layer, element, ready);
}

// The element's id, and for an instance element its instanceId, must be set already, since they
// become the map keys here.
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd) {
    if (!room || !layer || !element) return;
    PutElement(layer, element, atEnd);
    MapPut(room->elementMap, element->id, element);
    if (element->type == eLayerElement_Instance)
        MapPut(room->instanceElementMap, static_cast<CLayerInstanceElement*>(element)->instanceId, element);
}

CLayerElement* Layer_FindElement(CRoom* room, int32_t elementId, CLayer** layerOut) {
    if (layerOut) *layerOut = nullptr;
    if (!room) return nullptr;
    // The last hit is tried before the map, which helps repeated calls for the same element.
    // ForgetElement keeps this from outliving the element.
    CLayerElement* element = room->lastElement;
    if (!element || element->id != elementId) {
        element = MapGet(room->elementMap, elementId);
        if (!element) return nullptr;
        room->lastElement = element;
    }
    if (layerOut) *layerOut = element->layer;
    return element;
}

CLayerElement* Layer_FindElementInLayer(CLayer* layer, int32_t elementId) {
    if (!layer) return nullptr;
    for (CLayerElement* element = layer->elements.first; element; element = element->next)
        if (element->id == elementId) return element;
    return nullptr;
}

CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name) {
    if (!layer || !name) return nullptr;
    for (CLayerElement* element = layer->elements.first; element; element = element->next)
        if (element->name && SameNameIgnoringCase(element->name, name)) return element;
    return nullptr;
}

void Layer_SendElementToEnd(CLayer* layer, CLayerElement* element) {
    if (!layer || !element || element->layer != layer) return;
    UnlinkElement(layer, element);
    PutElement(layer, element, true);
}

void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* target) {
    if (!room || !element || !target || element->layer == target) return;
    // Only the lists change here. Both element maps stay valid because the ids do not change.
    if (element->layer) UnlinkElement(element->layer, element);
    auto* held = element->type == eLayerElement_Instance ? static_cast<CLayerInstanceElement*>(element) : nullptr;
    if (held && held->instance) {
        held->instance->layer = target->id;
        held->instance->on_layer = 1;
    }
    PutElement(target, element, false);
    // The element was put first; this sends it to the end if its instance is deactivated.
    if (held) ApplyActivationRule(held);
}

namespace {

// The instance an element names, when it is still the one alive under its id.
CInstance* LiveInstanceOf(const CLayerInstanceElement* element) {
    if (!element->instance) return nullptr;
    // The stored pointer is compared, not followed, so a pointer to an instance that is gone, or
    // whose id now belongs to another, gives null.
    return Instance_FindById(element->instanceId) == element->instance ? element->instance : nullptr;
}

}  // namespace

void Layer_FreeElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance) {
    if (!room || !layer || !element) return;
    ForgetElement(room, element);
    if (element->type == eLayerElement_Instance) {
        auto* held = static_cast<CLayerInstanceElement*>(element);
        if (CInstance* instance = LiveInstanceOf(held)) {
            // With on_layer at 0, Layer_RemoveInstance returns at once for this instance, so
            // destroying it below does not look for the element again.
            instance->on_layer = 0;
            instance->layer = -1;
        }
        held->instance = nullptr;
    }
    element->linked = false;
    UnlinkElement(layer, element);
    // The id is kept in a local because ReturnElement wipes the element before the instance is
    // destroyed.
    int32_t destroyId = -1;
    if (element->type == eLayerElement_Instance) {
        auto* held = static_cast<CLayerInstanceElement*>(element);
        MapDropIf(room->instanceElementMap, held->instanceId, element);
        if (destroyInstance) destroyId = held->instanceId;
    }
    ReturnElement(element);
    // Last, since its events may change the layers.
    if (destroyId >= 0) {
        // Looked up again by id, as the element and its pointer are gone by now. An instance
        // already marked destroyed is left alone.
        CInstance* instance = Instance_FindById(destroyId);
        if (instance && !instance->destroyed) Command_Destroy(instance);
    }
}

void Layer_RemoveElement(CRoom* room, int32_t elementId, bool dropEmptyDynamic, bool destroyInstance) {
    CLayer* layer = nullptr;
    CLayerElement* element = Layer_FindElement(room, elementId, &layer);
    if (!element || !layer) return;
    Layer_FreeElement(room, layer, element, destroyInstance);
    if (dropEmptyDynamic) DestroyIfEmptyDynamic(room, layer);
}

// Binds an element to its live instance, once: a linked element is passed over. If the instance
// does not exist yet the element stays unlinked, and a later call can try again.
void Layer_ReadyElement(CRoom* room, CLayer* layer, CLayerElement* element) {
    if (!room || !layer || !element || element->linked) return;
    if (element->type != eLayerElement_Instance) {
        element->linked = true;
        return;
    }
    auto* held = static_cast<CLayerInstanceElement*>(element);
    CInstance* instance = Instance_FindById(held->instanceId);
    if (!instance) return;
    if (instance->layer != -1 && instance->on_layer) {
        // The instance leaves the element that held it.
        if (CLayer* old = Layer_FindById(room, instance->layer)) {
            // The old element is searched for in its layer and not in the map, because linking the
            // new element may already have put that one under the same instance id.
            for (CLayerElement* other = old->elements.first; other; other = other->next) {
                if (other == element || other->type != eLayerElement_Instance) continue;
                auto* otherHeld = static_cast<CLayerInstanceElement*>(other);
                if (otherHeld->instance != instance) continue;
                ForgetElement(room, other);
                MapDropIf(room->instanceElementMap, otherHeld->instanceId, other);
                UnlinkElement(old, other);
                ReturnElement(other);
                // The walk must stop here: the element is back in its pool and its next pointer no
                // longer leads through this layer.
                break;
            }
        }
        // Whatever held it before, this element holds it now.
        MapPut(room->instanceElementMap, held->instanceId, element);
    }
    TakeInstance(layer, held, instance);
}

// ---- Animation ----

namespace {

void AdvanceFrame(float& imageIndex, float imageSpeed, int32_t speedType, int32_t spriteIndex, double fps) {
    // Speed type 1 adds the speed whole on each call; otherwise the speed is per second and is
    // divided by fps. A speed of 15 at 60 fps adds 0.25.
    if (speedType == 1) imageIndex += imageSpeed;
    else if (fps != 0) imageIndex += (float)(imageSpeed / fps);
    const CSprite* sprite = Sprite_Data(spriteIndex);
    // A missing sprite counts as 0 frames, which makes the wrap below add or subtract nothing. A
    // skeleton sprite counts as one frame.
    const float frames = !sprite ? 0.0f : sprite->type == SPRITE_TYPE_SKELETON ? 1.0f : (float)sprite->frameCount;
    // Subtracting the count keeps the fraction: with 8 frames, 8.25 becomes 0.25. Running
    // backwards, -0.25 becomes 7.75.
    if (imageIndex >= frames) imageIndex -= frames;
    else if (imageIndex < 0) imageIndex += frames;
}

void AdvanceTileFrame(CLayerTilemapElement* tilemap, double fps) {
    const CBackground* tileset = Background_Data(tilemap->tileset);
    // A tile set without timing or frames has nothing to animate (and would
    // divide by zero).
    if (!tileset || tileset->frameTime == 0 || tileset->framesPerTile <= 0 || fps == 0) return;
    const double advance = GameSpeed_FramesPerSecondOf((double)tileset->frameTime) / fps;
    // The remainder keeps the fraction, so timing does not drift at the wrap: frame 3.75 plus 0.5
    // with 4 frames per tile gives 0.25.
    tilemap->frame = (float)std::fmod((double)tilemap->frame + advance, (double)tileset->framesPerTile);
}

}  // namespace

void Layer_AnimateElements(CLayer* layer, double fps) {
    for (CLayerElement* element = layer->elements.first; element; element = element->next) {
        switch (element->type) {
            case eLayerElement_Background: {
                LayerBackgroundRecord* r = static_cast<CLayerBackgroundElement*>(element)->record;
                if (r) AdvanceFrame(r->imageIndex, r->imageSpeed, r->speedType, r->sprite, fps);
                break;
            }
            case eLayerElement_Sprite: {
                auto* sprite = static_cast<CLayerSpriteElement*>(element);
                AdvanceFrame(sprite->imageIndex, sprite->imageSpeed, sprite->speedType, sprite->sprite, fps);
                break;
            }
            case eLayerElement_Tilemap: AdvanceTileFrame(static_cast<CLayerTilemapElement*>(element), fps); break;
            case eLayerElement_Instance: {
                const CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
                // Ends the pass for the whole layer, not just this element. Deactivated instances
                // are kept at the end of the list, so the first one marks where the active part
                // stops.
                if (instance && instance->deactivated) return;
                break;
            }
            default: break;
        }
    }
}

// ---- Instances ----

void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || instance->on_layer) return;
    // An element may be waiting under this id without an instance, linked but not yet readied; it
    // is reused, so the instance does not get a second one. One that already holds an instance is
    // reported and left alone.
    CLayerInstanceElement* element = InstanceElementOf(room, instance->id);
    if (element && element->instance) {
        g_ReleaseConsole->Output("Attempting to add instance %d multiple times to a layer", instance->id);
        return;
    }
    const bool reused = element != nullptr;
    if (!element) {
        element = static_cast<CLayerInstanceElement*>(Layer_NewElement(eLayerElement_Instance));
        element->id = g_LayerState.nextElementId++;
        element->instanceId = instance->id;
    } else if (element->layer != layer) {
        // An element left on another layer moves, so that the instance's
        // layer id and its element agree.
        if (element->layer) UnlinkElement(element->layer, element);
        PutElement(layer, element, false);
    }
    // Comes before the placing below, because ApplyActivationRule does nothing for an element
    // without an instance.
    TakeInstance(layer, element, instance);
    // The layer decides the depth from here on; a different value the instance had before is
    // replaced.
    instance->depth = (float)layer->depth;
    // A new element enters the list and both maps here, last if its instance is deactivated and
    // first otherwise. A reused one is in the maps already and keeps its place unless it must go
    // to the end.
    if (!reused) Layer_LinkElement(room, layer, element, instance->deactivated != 0);
    else if (instance->deactivated) ApplyActivationRule(element);
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance || !instance->on_layer) return;
    CLayer* layer = Layer_FindById(room, instance->layer);
    // The layer is gone, so there is no element to drop; clearing the two fields lets the instance
    // be placed again.
    if (!layer) {
        instance->on_layer = 0;
        instance->layer = -1;
        return;
    }
    CLayerInstanceElement* element = InstanceElementOf(room, instance->id);
    // The map and the instance disagree about the layer. Unlinking would take the element from the
    // wrong list and spoil its count, so this is reported and nothing is changed.
    if (!element || element->layer != layer) {
        g_ReleaseConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->id,
                                 layer->id);
        return;
    }
    DropInstanceElement(room, layer, element);
    instance->on_layer = 0;
    instance->layer = -1;
    DestroyIfEmptyDynamic(room, layer);
}

// Works from the id alone and does not touch the instance, so it also serves when the instance can
// no longer be reached.
void Layer_RemoveInstanceId(CRoom* room, int32_t instanceId) {
    if (!room) return;
    CLayerInstanceElement* element = InstanceElementOf(room, instanceId);
    if (!element || !element->layer) return;
    CLayer* layer = element->layer;
    DropInstanceElement(room, layer, element);
    DestroyIfEmptyDynamic(room, layer);
}

void Layer_PlaceInstance(CRoom* room, CInstance* instance) {
    if (!g_IsVersion2 || !room || !instance || instance->on_layer) return;
    // A layer id already set on the instance wins over its depth. Only when it is -1 or names no
    // layer in this room is a dynamic layer at the instance's depth found or made.
    CLayer* layer = instance->layer != -1 ? Layer_FindById(room, instance->layer) : nullptr;
    if (!layer) {
        const int32_t depth = WholeDepth(instance);
        layer = Layer_FindAtDepth(room, depth, true);
        if (!layer) layer = Layer_CreateAtDepth(room, depth);
    }
    Layer_AddInstance(room, layer, instance);
}

void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance) {
    if (!room || !instance || !instance->on_layer) return;
    CLayer* layer = Layer_FindById(room, instance->layer);
    const int32_t depth = WholeDepth(instance);
    if (!layer || layer->depth == depth) return;
    CLayerInstanceElement* element = InstanceElementOf(room, instance->id);
    // Whether the layer can move in place of the instance: nothing else may stand on it, or those
    // elements would change depth too.
    const bool alone = layer->elements.count == 1 && element && layer->elements.first == element;
    if (!layer->dynamic || !alone) {
        // Placing sets the depth from the layer found, which is this depth.
        Layer_RemoveInstance(room, instance);
        // With -1 Layer_PlaceInstance goes by depth and does not return the instance to its old
        // layer.
        instance->layer = -1;
        Layer_PlaceInstance(room, instance);
        return;
    }
    // The instance is alone on its dynamic layer, so the layer itself moves. Going from depth 50
    // to 80 shifts the layer, or joins the instance to a dynamic layer found at 80, in which case
    // the old layer is gone.
    Layer_SetDepth(room, layer, depth, true);
}

void Layer_UpdateInstanceActivation(CRoom* room, CInstance* instance) {
    if (!g_IsVersion2 || !room || !instance || !instance->on_layer) return;
    if (!Layer_FindById(room, instance->layer)) return;
    CLayerInstanceElement* element = InstanceElementOf(room, instance->id);
    if (!element || !element->layer) return;
    CLayer* layer = element->layer;
    // Activation moves the element to the front, not back to the place it had before it was
    // deactivated.
    UnlinkElement(layer, element);
    PutElement(layer, element, instance->deactivated != 0);
}

int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId) {
    if (!room) return -1;
    // Asks the map and not the instance, so it also answers for an element whose instance has not
    // been bound yet.
    CLayerInstanceElement* element = InstanceElementOf(room, instanceId);
    return element && element->layer ? element->layer->id : -1;
}

// ---- Room maps ----

void Layer_InitRoomMaps(CRoom* room) {
    room->layerMap.Init(LAYER_MAP_START_SLOTS);
    room->elementMap.Init(LAYER_MAP_START_SLOTS);
    room->instanceElementMap.Init(LAYER_MAP_START_SLOTS);
    room->lastElement = nullptr;
}

// Frees only the maps' own storage. The layers and elements they pointed to belong to the pools
// and have to be returned separately.
void Layer_FreeRoomMaps(CRoom* room) {
    room->layerMap.Free();
    room->elementMap.Free();
    room->instanceElementMap.Free();
    room->lastElement = nullptr;
}
