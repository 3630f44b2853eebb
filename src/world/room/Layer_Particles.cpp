/*
 * Connects particle systems to layer elements. The lookup searches the layer target room, while
 * adding and removing work on the current room, so its caller gets a flag telling whether the two
 * are the same.
 */
#include "world/room/Layer_Particles.h"

#include "world/room/Layer_Main.h"
#include "world/room/Room_Main.h"

namespace {

CLayerParticleElement* NewElement(int32_t system) {
    CLayerParticleElement* element = Layer_NewParticleSystemElement();
    if (element) element->system = system;
    return element;
}

}  // namespace

// A given name takes precedence over the id. Both outputs are written only when a layer is found.
int32_t Layer_FindParticleLayer(const char* name, int32_t id, int32_t* depth, bool* inCurrentRoom) {
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = name ? Layer_FindByName(room, name) : Layer_FindById(room, id);
    if (!layer) return -1;
    *depth = layer->depth;
    *inCurrentRoom = room == g_pCurrentRoom;
    return layer->id;
}

int32_t Layer_AddParticleElement(int32_t system, int32_t layerId) {
    CLayer* layer = Layer_FindById(g_pCurrentRoom, layerId);
    if (!layer) return -1;
    return Layer_AddElement(g_pCurrentRoom, layer, NewElement(system), true);
}

int32_t Layer_AddParticleElementAtDepth(int32_t system, int32_t depth) {
    if (!g_pCurrentRoom) return -1;
    return Layer_AddElementAtDepth(g_pCurrentRoom, depth, NewElement(system), true, true);
}

// A dynamic layer left empty by the removal goes too.
void Layer_RemoveParticleElement(int32_t elementId) {
    if (g_pCurrentRoom) Layer_RemoveElement(g_pCurrentRoom, elementId, true, false);
}
