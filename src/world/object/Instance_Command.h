// The cores behind the built-ins that create, change and destroy instances
// and move them onto a grid, across the room's edges or towards a point.
// Creation and destruction run their events at once; a destroyed instance is
// only marked and the room deletes it later; an object change reaches the
// object lists after the current event stage.
#pragma once
#include <cstdint>

class CInstance;

// The new instance after its pre-create and create events (it may be marked
// destroyed by them), or null when nothing was made.
CInstance* Command_Create(int32_t objectIndex, float x, float y);
// As Command_Create, with the speed and then the direction set before the events.
CInstance* Command_CreateMoving(int32_t objectIndex, float x, float y, float speed, float direction);
CInstance* Command_CreateDepth(int32_t objectIndex, float x, float y, int32_t depth);
CInstance* Command_CreateLayer(int32_t objectIndex, float x, float y, int32_t layerId);
CInstance* Command_CreateLayerByName(int32_t objectIndex, float x, float y, const char* layerName);

// Destroy and clean-up events, once per instance, then the destroyed mark.
void Command_Destroy(CInstance* instance);
// Turns the instance into another object, with the old object's destroy
// events and the new one's create events when performEvents is set.
void Command_ChangeInstance(CInstance* instance, int32_t objectIndex, bool performEvents);
void Command_SetSprite(CInstance* instance, int32_t spriteIndex);
// Each coordinate with a positive snap goes to the nearest multiple (halves to even).
void Command_Snap(CInstance* instance, float hsnap, float vsnap);
// Moves an instance that left the room on one side in to the other.
void Command_Wrap(CInstance* instance, bool horizontal, bool vertical);
void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed);

// The prefix followed by the number in decimal, in a buffer of 512 bytes
// that the next call overwrites.
const char* Command_MakeMessage(const char* prefix, int32_t number);
