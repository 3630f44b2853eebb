#include "room/Layer_Main.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "object/Instance.h"
#include "room/Room_Class.h"
#include "room/Room_Draw.h"

CLayer* Layer_FindById(CRoom* room, int32_t id) {
    if (!room) return nullptr;
    for (const auto& layer : room->layers) {
        if (layer->id == id) return layer.get();
    }
    return nullptr;
}

namespace {

// Layer names are matched without regard to ASCII case.
bool SameNameIgnoringCase(const std::string& a, const char* b) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (lower((unsigned char)a[i]) != lower((unsigned char)b[i])) return false;
    return i == a.size() && b[i] == 0;
}

}  // namespace

CLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    for (const auto& layer : room->layers) {
        if (SameNameIgnoringCase(layer->name, name)) return layer.get();
    }
    return nullptr;
}

void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!layer || instance->on_layer) return;
    layer->instanceIds.push_back(instance->id);
    instance->layer = layer->id;
    instance->on_layer = 1;
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance) {
    if (!instance->on_layer) return;
    if (CLayer* layer = Layer_FindById(room, instance->layer)) {
        std::erase(layer->instanceIds, instance->id);
        if (layer->dynamic && layer->instanceIds.empty()) {
            std::erase_if(room->layers, [layer](const auto& held) { return held.get() == layer; });
        }
    }
    instance->on_layer = 0;
    instance->layer = -1;
}

void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance) {
    if (!instance->on_layer) return;
    CLayer* layer = Layer_FindById(room, instance->layer);
    if (!layer || (float)layer->depth == std::trunc(instance->depth)) return;
    // Layers made for depths are not kept yet, so the instance only leaves
    // the layer that no longer fits it.
    Layer_RemoveInstance(room, instance);
}

// Until layers hold other elements, a layer draws the instances placed on it.
void DrawRoomLayers(CRoom* room, const RoomRect&) {
    for (size_t l = room->layers.size(); l-- > 0;) {
        for (int32_t id : room->layers[l]->instanceIds) {
            CInstance* instance = Instance_FindById(id);
            if (!instance) continue;
            if (instance->deactivated) break;
            if (!instance->destroyed && instance->visible) DrawRoomInstance(instance);
        }
    }
}

namespace {

// The element groups of a layer record in their order, and the typed items
// of one element of each fixed-size group.
constexpr int kBackgroundItems = 13, kSpriteItems = 10, kTileItems = 13;

// Skips one group of fixed-size elements; false when the buffer ends.
bool SkipElements(BufferItemReader& r, int items) {
    const int32_t count = r.S32();
    if (count < 0) return false;
    for (int64_t i = 0; r.ok && i < int64_t(count) * items; ++i) r.Number(buffer_u32);
    return r.ok;
}

// Skips the tilemap group: a header, then width x height cells and a mask.
bool SkipTilemaps(BufferItemReader& r) {
    const int32_t count = r.S32();
    if (count < 0) return false;
    for (int32_t i = 0; r.ok && i < count; ++i) {
        r.S32();
        MemFree(r.String());
        r.F32(), r.F32();
        const int32_t width = r.S32(), height = r.S32();
        r.F32();
        if (width < 0 || height < 0) return false;
        for (int64_t c = 0; r.ok && c <= int64_t(width) * height; ++c) r.U32();
    }
    return r.ok;
}

}  // namespace

// Layers hold no saved elements yet: each group is written empty, and the
// elements of a record read are passed over.
void Layer_SaveLayer(IBuffer* buffer, const CLayer* layer) {
    buffer->WriteInt32(layer->id);
    buffer->WriteString(layer->name.empty() ? nullptr : layer->name.c_str());
    buffer->WriteInt32(layer->depth);
    for (float f : {layer->x, layer->y, layer->hspeed, layer->vspeed}) buffer->WriteFloat(f);
    buffer->WriteInt32(1);  // visible
    buffer->WriteInt32(layer->dynamic ? 1 : 0);
    for (int i = 0; i < 3; ++i) buffer->WriteInt32(-1);  // begin script, end script, shader
    for (int group = 0; group < 4; ++group) buffer->WriteInt32(0);
}

bool Layer_LoadLayer(CRoom* room, IBuffer* buffer) {
    BufferItemReader r{buffer};
    auto layer = std::make_unique<CLayer>();
    layer->id = r.S32();
    char* name = r.String();
    layer->name = name ? name : "";
    MemFree(name);
    layer->depth = r.S32();
    for (float* f : {&layer->x, &layer->y, &layer->hspeed, &layer->vspeed}) *f = r.F32();
    r.Flag();  // visible
    layer->dynamic = r.Flag() != 0;
    for (int i = 0; i < 3; ++i) r.S32();
    if (!r.ok || !SkipElements(r, kBackgroundItems) || !SkipTilemaps(r) || !SkipElements(r, kSpriteItems) ||
        !SkipElements(r, kTileItems))
        return false;
    auto at = std::upper_bound(room->layers.begin(), room->layers.end(), layer->depth,
                               [](int32_t depth, const auto& held) { return depth < held->depth; });
    room->layers.insert(at, std::move(layer));
    return true;
}
