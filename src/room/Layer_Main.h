// Room layers and the instances placed on them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CInstance;
class CRoom;

class CLayer {
public:
    int32_t id = 0;
    int32_t depth = 0;
    // Offset of the layer's elements; the speeds move it once per step.
    float x = 0, y = 0;
    float hspeed = 0, vspeed = 0;
    std::string name;
    // Made on demand for an instance depth; gone once its last element leaves.
    bool dynamic = false;
    // Ids of the instances on the layer.
    std::vector<int32_t> instanceIds;
};

// The room's layer of that id; null when it has none.
CLayer* Layer_FindById(CRoom* room, int32_t id);
// The room's layer of that name, compared without case; null when none.
CLayer* Layer_FindByName(CRoom* room, const char* name);
// Puts the instance on the layer unless it is on one already.
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance);
// Takes the instance off its layer; it is then on none (layer -1).
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
// The instance's depth changed: a layer of another depth no longer fits it.
void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance);

struct RoomRect;
// Draws the room's layers, deepest first, within the visible area.
void DrawRoomLayers(CRoom* room, const RoomRect& area);
