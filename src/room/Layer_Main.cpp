/*
 * Links instances and layers from both sides: a layer lists instance ids, and an instance holds
 * its layer's id with an on_layer flag. Layer_AddInstance and Layer_RemoveInstance change both
 * sides together, and drawing resolves the ids back to instances, skipping those no longer found.
 */
#include "room/Layer_Main.h"

#include <algorithm>
#include <cmath>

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
    // Both names must end together: "Wall" matches "wall" but not "wall2".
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
    // The flag keeps an instance on one layer at a time; to move it, remove it first.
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
            // This destroys the layer, so a CLayer pointer to it must not be used after the call.
            std::erase_if(room->layers, [layer](const auto& held) { return held.get() == layer; });
        }
    }
    instance->on_layer = 0;
    instance->layer = -1;
}

void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance) {
    if (!instance->on_layer) return;
    CLayer* layer = Layer_FindById(room, instance->layer);
    // The fraction is dropped toward zero: depth 100.7 still fits a layer at 100, while 101.2 does
    // not.
    if (!layer || (float)layer->depth == std::trunc(instance->depth)) return;
    // Layers made for depths are not kept yet, so the instance only leaves
    // the layer that no longer fits it.
    Layer_RemoveInstance(room, instance);
}

// Until layers hold other elements, a layer draws the instances placed on it.
void DrawRoomLayers(CRoom* room, const RoomRect&) {
    // Counts down without the unsigned index wrapping: three layers give 2, 1, 0, and an empty
    // list gives none.
    for (size_t l = room->layers.size(); l-- > 0;) {
        for (int32_t id : room->layers[l]->instanceIds) {
            CInstance* instance = Instance_FindById(id);
            if (!instance) continue;
            // Ends this layer only; instances listed after the deactivated one are not drawn, and
            // the next layer carries on.
            if (instance->deactivated) break;
            if (!instance->destroyed && instance->visible) DrawRoomInstance(instance);
        }
    }
}
