// Particle systems' layer elements in newer game data: the layer queries
// and element changes the particle module (below the rooms) asks for.
#pragma once
#include <cstdint>

// A layer of the layer target room by name (when given) or id: its id, its
// depth and whether that room is the current one; -1 when there is none.
int32_t Layer_FindParticleLayer(const char* name, int32_t id, int32_t* depth, bool* inCurrentRoom);
// A new element of the system on the layer, or at the depth (making a layer
// there when needed), in the current room; its id or -1.
int32_t Layer_AddParticleElement(int32_t system, int32_t layerId);
int32_t Layer_AddParticleElementAtDepth(int32_t system, int32_t depth);
void Layer_RemoveParticleElement(int32_t elementId);
