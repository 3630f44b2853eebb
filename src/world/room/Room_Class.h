// A room: a template built from the game image, or the live copy the game
// runs in, with its slots, records, runtime tiles and instance lists.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "world/object/InstanceList.h"
#include "world/room/Layer_Main.h"

class CCode;
class IBuffer;
class CPhysicsWorld;

constexpr int32_t ROOM_SLOT_COUNT = 8;
// More destructions than this between two sweeps rebuild the collision index.
constexpr uint64_t COLLISION_REBUILD_MARKS = 250;

struct RoomBackground {
    uint8_t visible = 0;
    uint8_t foreground = 0;
    int32_t index = -1;
    float x = 0, y = 0;
    uint8_t htiled = 1, vtiled = 1;
    float hspeed = 0, vspeed = 0;
    float xscale = 1.0f, yscale = 1.0f;
    int32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
};

struct RoomView {
    uint8_t visible = 0;
    float xview = 0, yview = 0;
    float wview = 640.0f, hview = 480.0f;
    int32_t xport = 0, yport = 0;
    int32_t wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};

struct RoomTile {
    float x, y;
    int32_t background, left, top, width, height;
    float depth;
    int32_t id;
    float xscale, yscale;
    int32_t blend;
    float alpha;
    uint8_t visible;
};

// The image's room entry (88 bytes; the layer word follows from room format 2).
struct RoomEntry {
    uint32_t name, caption;
    int32_t width, height, speed;
    uint32_t persistent, colour, showColour;
    int32_t creationCode;
    uint32_t flags;
    uint32_t backgroundList, viewList, instanceList, tileList;
    uint32_t physicsWorld;
    uint32_t unread[4];
    float gravityX, gravityY, pixelsToMetres;
    uint32_t layerList;
};
static_assert(sizeof(RoomEntry) == 92);
constexpr uint32_t ROOM_ENTRY_SIZE = 88;
constexpr uint32_t ROOM_ENTRY_SIZE_FORMAT2 = 92;

// After loading, the two code fields hold code-registry indices.
struct RoomInstanceRecord {
    int32_t x, y;
    int32_t objectIndex;
    int32_t id;
    int32_t creationCode;
    float xscale, yscale;
    uint32_t colour;
    float rotation;
    int32_t preCreateCode;
};
static_assert(sizeof(RoomInstanceRecord) == 40);

struct RoomTileRecord {
    int32_t x, y;
    int32_t background, left, top, width, height;
    int32_t depth;
    int32_t id;
    float xscale, yscale;
    uint32_t colour;
};
static_assert(sizeof(RoomTileRecord) == 48);

// A list of records: pointers into the image, or into private copies the
// list holds. Shared between a template and the rooms copied from it, so it
// lives as long as one of them uses it.
template <typename T>
struct RoomRecordList {
    std::vector<T*> items;
    std::vector<std::unique_ptr<T>> owned;

    uint32_t Count() const { return (uint32_t)items.size(); }
    void AppendCopy(const T& record) {
        owned.push_back(std::make_unique<T>(record));
        items.push_back(owned.back().get());
    }
};
using InstanceRecordList = RoomRecordList<RoomInstanceRecord>;
using TileRecordList = RoomRecordList<RoomTileRecord>;

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Resets the settings, slots, runtime tiles and instances to defaults;
    // the name, creation code and record ownership stay.
    void Clear();
    // Fills a template from its entry in the image; false when the entry or
    // one of its lists does not lie in the image.
    bool Load(RoomEntry* entry, uint8_t* imageStart);
    // Fills this room from source; with createInstances the source's records
    // become instances and runtime tiles.
    void Assign(const CRoom* source, bool createInstances);
    // A blank entry of the room's own (what a room made at run time has).
    void CreateBlankRecord();
    int32_t GetSpeed() const { return speed; }

    // A new instance of the object at (x, y) with the next instance id, in
    // the active list by depth, the instance-id map and the collision index.
    // No event runs here.
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    // The same at the given depth.
    CInstance* CreateInstanceDepth(float x, float y, int32_t depth, int32_t objectIndex);
    // The same at the layer's depth and on that layer; null for no layer.
    CInstance* CreateInstanceLayer(float x, float y, CLayer* layer, int32_t objectIndex);
    // Takes one instance out of the room and deletes it.
    void RemoveInstance(CInstance* instance);
    // Deletes the active instances marked for destruction.
    void DeleteMarkedInstances();
    // Moves instances between the active and inactive lists after (de)activation.
    void UpdateActivation();
    // Clean Up event on every persistent active instance.
    void CleanUpPersistent();
    // Per-step movement of the layers (version-2 data only).
    void UpdateLayers();
    // Per-step scrolling of the background slots.
    void ScrollBackgrounds();

    // Template editing: the records take effect the next time a live copy is
    // built from this room. Both give the new record's id.
    int32_t AddInstance(float x, float y, int32_t objectIndex);
    int32_t AddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, int32_t x,
                    int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour);
    void ClearTiles();
    // Leaves the instance records as they are.
    void ClearInstances();

    // Runtime tiles (the older data's scenery); a tile layer is the set of
    // tiles at one depth, compared as single-precision floats.
    // Index of the tile with the id, -1 when none; remembered for the next lookup.
    int32_t FindTile(int32_t id);
    // Appends a copy under the next tile id; its index.
    int32_t AppendTile(const RoomTile& tile);
    // Out-of-range indices do nothing; an emptied array is freed.
    void RemoveTileAt(int32_t index);
    void SetTilesVisible(float depth, bool visible);
    void ShiftTiles(float depth, float dx, float dy);
    void SetTilesDepth(float depth, float newDepth);
    void DeleteTilesAtDepth(float depth);
    // Every tile at the depth whose area holds the point.
    void DeleteTilesAt(float depth, float x, float y);
    // The tile at the depth holding the point whose centre is nearest; -1 when none.
    int32_t FindTileAt(float depth, float x, float y) const;

    // The room's record of a saved game: settings, slots, runtime tiles,
    // layers and both instance lists. A room with a physics world reports
    // the aborting error and is written all the same.
    void SaveState(IBuffer* buffer);
    // Reads a record into a fresh room, entered at once (EnterLoadedState)
    // when it is the current one. False when the buffer ends inside the
    // record, a count cannot fit in it, two layers share an id or an
    // instance names no object; the room then holds what was read, entered
    // nowhere, for DropState.
    bool LoadState(IBuffer* buffer, bool current);
    // A room read from a saved game becomes the running one: its layer
    // elements readied, its instances in their objects' lists, the
    // instance-id map, the collision index and on their layers.
    void EnterLoadedState();
    // Deletes the instances without events and lets go of the views'
    // cameras, before the room is deleted: a room read aside and refused,
    // or one a loaded game replaces, touches no camera of the live table.
    void DropState();

    int32_t lastTileIndex = -1;
    char* caption = nullptr;
    int32_t speed = 30;
    int32_t width = 640, height = 480;
    uint8_t persistent = 0;
    uint32_t colour = 0xC0C0C0;
    uint8_t showColour = 1;
    RoomBackground backgrounds[ROOM_SLOT_COUNT];
    uint8_t viewsEnabled = 0;
    uint8_t clearViewBackground = 0;
    uint8_t clearDisplayBuffer = 0;
    RoomView views[ROOM_SLOT_COUNT];
    char* codeText = nullptr;
    CCode* creationCode = nullptr;
    uint8_t physicsWorldEnabled = 0;
    int32_t gravityX = 0, gravityY = 0;
    float pixelsToMetres = 0;
    InstanceList activeInstances;
    InstanceList inactiveInstances;
    std::vector<int32_t> createdIds;
    // Layers in ascending depth and the three id maps over them.
    LayerList layers;
    LayerIdMap layerMap;
    LayerElementMap elementMap;
    CLayerElement* lastElement = nullptr;  // the element last found by id
    LayerElementMap instanceElementMap;    // instance id -> its instance element
    RoomEntry* record = nullptr;
    uint8_t* recordBase = nullptr;
    CPhysicsWorld* physicsWorld = nullptr;
    int32_t tileCount = 0, tileCapacity = 0;
    RoomTile* tiles = nullptr;
    std::shared_ptr<TileRecordList> tileRecords;
    std::shared_ptr<InstanceRecordList> instanceRecords;  // null when the room has none
    char* name = nullptr;
    uint8_t ownsRecords = 0;

private:
    // What DeleteMarkedInstances last looked at: while no instance has been
    // marked and the list has not changed since, there is nothing to remove.
    uint64_t m_marksSeen = ~(uint64_t)0;
    // Destruction marks counted when instances were last swept out.
    uint64_t m_marksAtSweep = DestroyedMark::MarksSet();
    uint64_t m_shapeSeen = ~(uint64_t)0;
    void ResetSlots();
    // The new instance before it joins the active list and the map.
    CInstance* NewInstance(float x, float y, int32_t objectIndex);
    void EnterInstance(CInstance* instance, bool placeOnLayer);
    // The layer whose instance element names the id; null when none.
    CLayer* LayerHoldingInstance(int32_t instanceId);
    void FreeTiles();
    void DestroyInstances(InstanceList& list);
    void CopyRecords(const CRoom* source);
    void CreateInstancesFromRecords(const CRoom* source);
    void CreateTilesFromRecords(const CRoom* source);
    void CopyInstancesOf(const CRoom* source);
    // The world the room record asks for, at the room's speed and gravity.
    void CreatePhysicsWorld();
    bool LoadSlots(const RoomEntry* entry);
    bool LoadRecords(RoomEntry* entry);
    bool LoadLayers(const RoomEntry* entry);

    // Keeps a blank or private entry alive while the room points at it.
    std::shared_ptr<RoomEntry> m_entryHolder;
    // The creation code is shared by a template and its copies.
    std::shared_ptr<CCode> m_creationCodeHolder;
};
