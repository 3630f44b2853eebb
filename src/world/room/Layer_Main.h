// Room layers and their typed elements: the records, the pools they come
// from, the room's id maps, and the operations every other layer module
// builds on (finding, creating, moving and destroying layers; adding,
// finding, moving and freeing elements; keeping each instance on one layer).
#pragma once
#include <cstdint>

#include "base/OpenHashMap.h"

class CInstance;
class CRoom;
class CLayer;
class IBuffer;

enum LayerElementType : int32_t {
    eLayerElement_Background = 1,
    eLayerElement_Instance = 2,
    eLayerElement_OldTilemap = 3,  // reserved for converted legacy tiles; nothing makes one
    eLayerElement_Sprite = 4,
    eLayerElement_Tilemap = 5,
    eLayerElement_ParticleSystem = 6,
    eLayerElement_Tile = 7,
};

struct LayerBackgroundRecord {
    bool visible;
    bool foreground;
    int32_t sprite;
    bool htiled;
    bool vtiled;
    float xscale, yscale;
    bool stretch;
    int32_t blend;
    float alpha;
    float imageIndex;
    float imageSpeed;
    int32_t speedType;  // 1 frames per step, otherwise frames per second
};

class CLayerElement {
public:
    int32_t type;
    int32_t id = -1;
    bool linked = false;  // the run-time link (an instance element's instance) is made
    // Points into the game image or at another element's name, so it is
    // shared by copies; owned only where ownsName says so.
    const char* name = nullptr;
    bool ownsName = false;
    CLayer* layer = nullptr;
    CLayerElement* next = nullptr;
    CLayerElement* prev = nullptr;

protected:
    explicit CLayerElement(int32_t kind) : type(kind) {}
};

class CLayerBackgroundElement : public CLayerElement {
public:
    CLayerBackgroundElement() : CLayerElement(eLayerElement_Background) {}
    LayerBackgroundRecord* record = nullptr;  // owned
};

class CLayerInstanceElement : public CLayerElement {
public:
    CLayerInstanceElement() : CLayerElement(eLayerElement_Instance) {}
    int32_t instanceId = -1;
    CInstance* instance = nullptr;  // null until linked
};

class CLayerSpriteElement : public CLayerElement {
public:
    CLayerSpriteElement() : CLayerElement(eLayerElement_Sprite) {}
    int32_t sprite = -1;
    float imageIndex = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;  // 1 frames per step, otherwise frames per second
    float xscale = 1, yscale = 1;
    float angle = 0;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    float x = 0, y = 0;
};

class CLayerTilemapElement : public CLayerElement {
public:
    CLayerTilemapElement() : CLayerElement(eLayerElement_Tilemap) {}
    int32_t tileset = -1;  // background index
    float x = 0, y = 0;
    int32_t width = 0, height = 0;  // cells
    float frame = 0;
    // width x height cell values row by row; in the game image for tilemaps
    // read from room entries, else owned.
    uint32_t* cells = nullptr;
    bool ownsCells = false;
    uint32_t mask = 0x7FFFFFFF;
};

class CLayerParticleElement : public CLayerElement {
public:
    CLayerParticleElement() : CLayerElement(eLayerElement_ParticleSystem) {}
    int32_t system = -1;
};

class CLayerTileElement : public CLayerElement {
public:
    CLayerTileElement() : CLayerElement(eLayerElement_Tile) {}
    bool visible = false;
    int32_t sprite = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float xscale = 1, yscale = 1;
    float spare = 0;  // carried through copies and saved games only
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    int32_t left = 0, top = 0;
};

struct LayerElementList {
    CLayerElement* first = nullptr;
    CLayerElement* last = nullptr;
    int32_t count = 0;
};

class CLayer {
public:
    int32_t id = -1;
    int32_t depth = 0;  // larger is further back
    // Offset of the layer's elements; the speeds move it once per step.
    float x = 0, y = 0;
    float hspeed = 0, vspeed = 0;
    bool visible = true;
    // Made on demand for an instance (or particle system) depth; gone once
    // its last element leaves.
    bool dynamic = false;
    // Points into the game image for layers read from room entries.
    char* name = nullptr;
    bool ownsName = false;
    int32_t beginScript = -1;
    int32_t endScript = -1;
    int32_t shader = -1;
    LayerElementList elements;
    CLayer* next = nullptr;
    CLayer* prev = nullptr;
};

struct LayerList {
    CLayer* first = nullptr;
    CLayer* last = nullptr;
    int32_t count = 0;
};

using LayerIdMap = OpenHashMap<int32_t, CLayer*, OpenHashIntKey>;
using LayerElementMap = OpenHashMap<int32_t, CLayerElement*, OpenHashIntKey>;
constexpr int32_t LAYER_MAP_START_SLOTS = 128;

// Run-wide state of the layer system.
struct LayerSystemState {
    int32_t nextElementId = 0;   // never reset
    int32_t maxRoomLayerId = 0;  // largest layer id read from a room entry
    int32_t lastLayerId = 0;     // last layer id handed out at run time
    int32_t targetRoom = -1;     // room the layer built-ins act on; -1 the current room
    bool forcedDepthOn = false;
    int32_t forcedDepth = 0;
    // Self of the layer begin and end scripts; lives from room start to room end.
    CInstance* layerScriptInstance = nullptr;
    bool poolsReady = false;
    // Every tilemap cell is masked with this as it is drawn.
    uint32_t tilemapGlobalMask = 0x7FFFFFFF;
};
extern LayerSystemState g_LayerState;

// ---- Pools ----
void Layer_InitPools();
// Returns every pooled item to the allocator (shut-down).
void Layer_FreePools();
// The layer state fresh, the pools kept: a game's layers and elements count
// their ids from the start.
void Layer_ResetState();
// The run's end: the pools go back and the layer state is fresh again.
void Layer_FreeAll();
CLayerElement* Layer_NewElement(int32_t type);
CLayerParticleElement* Layer_NewParticleSystemElement();

// ---- Layers ----
CRoom* Layer_GetTargetRoom();
CLayer* Layer_FindById(CRoom* room, int32_t id);
// Compared without ASCII case; nameless layers never match.
CLayer* Layer_FindByName(CRoom* room, const char* name);
CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
CLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth);
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
// A layer from the pool with no id yet (the room builders fill it in).
CLayer* Layer_NewLayer();
void Layer_Insert(CRoom* room, CLayer* layer);
// Puts the layer last in the room's list (the caller keeps depth order).
void Layer_Append(CRoom* room, CLayer* layer);
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool mergeDynamic);
void Layer_Destroy(CRoom* room, int32_t layerId);
// Takes an emptied layer out of the room's list and map, back to its pool.
void Layer_DropLayer(CRoom* room, CLayer* layer);

// ---- Elements ----
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool ready);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool ready, bool useDynamic);
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd);
CLayerElement* Layer_FindElement(CRoom* room, int32_t elementId, CLayer** layerOut);
CLayerElement* Layer_FindElementInLayer(CLayer* layer, int32_t elementId);
CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name);
// Puts an element of the layer last in its list (maps unchanged).
void Layer_SendElementToEnd(CLayer* layer, CLayerElement* element);
void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* target);
void Layer_FreeElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance);
void Layer_RemoveElement(CRoom* room, int32_t elementId, bool dropEmptyDynamic, bool destroyInstance);
void Layer_ReadyElement(CRoom* room, CLayer* layer, CLayerElement* element);

// One step of the layer's element animation at the game's frames per
// second: sprite frames (and background elements' frames) and tilemap tile
// frames; the walk stops at the first deactivated instance.
void Layer_AnimateElements(CLayer* layer, double fps);

// ---- Instances ----
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
// The same removal keyed by an instance id, for a room that is not running.
void Layer_RemoveInstanceId(CRoom* room, int32_t instanceId);
void Layer_PlaceInstance(CRoom* room, CInstance* instance);
void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance);
void Layer_UpdateInstanceActivation(CRoom* room, CInstance* instance);
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);

// ---- Whole rooms ----
void Layer_InitRoomMaps(CRoom* room);
void Layer_FreeRoomMaps(CRoom* room);
// Builds a template room's layers from the image list at listOffset; false
// (with the damage reported) when a record does not lie in the image.
bool Layer_BuildRoomLayers(CRoom* room, uint32_t listOffset);
void Layer_CopyRoomLayers(CRoom* destination, const CRoom* source);
void Layer_RoomStart(CRoom* room);
void Layer_RoomEnd(CRoom* room);
// The layer scripts' self goes (room end, game end).
void Layer_DeleteScriptInstance();
void Layer_FreeRoomLayers(CRoom* room);
void Layer_SaveLayer(IBuffer* buffer, const CLayer* layer);
void Layer_WriteBackgroundRecord(IBuffer* buffer, const LayerBackgroundRecord* record);
bool Layer_LoadLayer(CRoom* room, IBuffer* buffer);
bool Layer_ReadBackgroundRecord(LayerBackgroundRecord* record, IBuffer* buffer);
