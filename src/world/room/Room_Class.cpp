/*
 * Loads, copies, runs and tears down rooms. A room is first decoded from its entry in the game
 * image into slots, shared record lists and layers; Assign then fills another room from it,
 * turning the records into live instances and tiles or copying the live ones. Live instances sit
 * in an active or an inactive list, and the room keeps those lists in step with the global id map,
 * the layers and the collision index. Destruction and deactivation are flags on an instance, which
 * DeleteMarkedInstances and UpdateActivation later act on. Adding to a template replaces its
 * record list instead of changing it, because other rooms may share the old one.
 */
#include "world/room/Room_Class.h"

#include "world/object/InstanceChange.h"

#include <cstring>

#include "base/GameSpeed.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "code/Code_Main.h"
#include "code/LinkRecord.h"
#include "world/object/Collision.h"
#include "world/object/Event.h"
#include "world/object/Instance.h"
#include "world/room/Layer_Main.h"
#include "world/object/Object_Main.h"
#include "world/physics/Physics_World.h"
#include "base/Timing.h"
#include "graphics/Camera.h"
#include "world/room/Room_IdCounters.h"
#include "world/room/Room_Main.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"
#include "sprite/Background_Main.h"

namespace {

constexpr uint32_t VIEWS_ENABLED = 0x1;
constexpr uint32_t CLEAR_VIEW_BACKGROUND = 0x2;
// Inverted on loading: clearDisplayBuffer becomes true when this bit is clear.
constexpr uint32_t KEEP_DISPLAY_BUFFER = 0x4;

// The background record of an entry: ten i32 words.
struct RoomBackgroundEntry {
    // The fields are read straight from the image, so their order and 32-bit width are part of the
    // format.
    int32_t visible, foreground, index, x, y, htiled, vtiled, hspeed, vspeed, stretch;
};

// A record of type T at an image offset; null when it does not lie wholly
// in the image or is not word-aligned.
template <typename T>
T* ImageRecord(uint8_t* base, uint32_t offset) {
    // Offset 0 counts as no record. The sum is taken in 64 bits so that an offset near the 32-bit
    // limit cannot wrap and pass; a 40-byte background entry at offset 1000 needs an image of at
    // least 1040 bytes.
    if (offset == 0 || offset % 4 != 0 || (uint64_t)offset + sizeof(T) > GameImage_Size()) return nullptr;
    return reinterpret_cast<T*>(base + offset);
}

// The offsets of a list {count; offset[count]}; false when the list does not
// lie in the image.
bool ReadOffsetList(uint32_t listAt, std::vector<uint32_t>* offsets) {
    offsets->clear();
    uint32_t count = 0;
    if (!GameImage_ReadU32(listAt, &count)) return false;
    // Rejects an impossible count before the resize. A count of 0xFFFFFFFF would need 17179869184
    // bytes, which 32-bit arithmetic would have wrapped to 0.
    if (4ull + 4ull * count > GameImage_Size()) return false;
    offsets->resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!GameImage_ReadU32(listAt + 4ull + 4ull * i, &(*offsets)[i])) return false;
    }
    return true;
}

// The room owns the text it gets here and releases it through FreeText or ReplaceText.
char* ImageStringCopy(uint32_t offset) {
    const char* text = nullptr;
    GameImage_ReadString(offset, &text);
    return DuplicateString(text);
}

// The top byte is the opacity: 0x80FFFFFF gives 128 / 255, about 0.5, and 0xFFFFFFFF gives 1.
float AlphaOf(uint32_t colour) { return (float)(colour >> 24) / 255.0f; }

bool GameHasCode() { return g_LoadedImage.codeChunkPresent || g_LoadedImage.linkRecord != nullptr; }

// Out of the instance-id map only when the map names this very instance: a
// kept room's instances are out of it while another room is current.
void LeaveInstanceMap(CInstance* instance) {
    if (g_InstanceMap.Find(instance->id) == instance) g_InstanceMap.Delete(instance->id);
}


}  // namespace

// Clear frees and deletes what the fields hold before resetting them, so the pointers must already
// have their initial values here.
CRoom::CRoom() { Clear(); }

// Makes this room the current one while its instances run their clean-up events, then puts the
// earlier room back. If this room was itself current, the global ends up null, not dangling.
CRoom::~CRoom() {
    CRoom* saved = g_pCurrentRoom;
    g_pCurrentRoom = this;
    if (g_IsVersion2) {
        activeInstances.ForEach([](CInstance* instance) {
            // Instances already flagged as destroyed or deactivated get no event here, nor do
            // persistent ones, whose clean-up event comes from CleanUpPersistent.
            if (!instance->destroyed && !instance->deactivated && !instance->persistent)
                PerformEvent(instance, instance, instance->object_index, EVENT_CLEANUP, 0);
        });
    }
    FreeText(caption);
    FreeText(codeText);
    Clear();
    // Clear leaves the name alone, so it has to be released separately.
    FreeText(name);
    instanceRecords.reset();
    tileRecords.reset();
    m_entryHolder.reset();
    // Must follow Clear, which still uses the layer maps when it takes instances off their layers
    // and empties the maps.
    Layer_FreeRoomMaps(this);
    g_pCurrentRoom = saved == this ? nullptr : saved;
}

// Returns the room to a blank 640 by 480 state at speed 30, destroying everything live in it. The
// name survives, which is why Load replaces it explicitly.
void CRoom::Clear() {
    record = nullptr;
    recordBase = nullptr;
    m_entryHolder.reset();
    instanceRecords.reset();
    tileRecords.reset();
    FreeText(caption);
    FreeText(codeText);
    width = 640;
    height = 480;
    speed = 30;
    persistent = 0;
    colour = 0xC0C0C0;
    showColour = 1;
    physicsWorldEnabled = 0;
    ResetSlots();
    // Instances go before the layers are freed further down, since DestroyInstances takes each one
    // off its layer first.
    DestroyInstances(activeInstances);
    DestroyInstances(inactiveInstances);
    delete physicsWorld;
    physicsWorld = nullptr;
    createdIds.clear();
    // clear() alone keeps the vector's capacity; this asks for the memory back as well.
    createdIds.shrink_to_fit();
    FreeTiles();
    // Leaves the three maps empty at their starting size.
    Layer_FreeRoomLayers(this);
    lastTileIndex = -1;
}

void CRoom::ResetSlots() {
    for (RoomBackground& background : backgrounds) background = RoomBackground{};
    viewsEnabled = 0;
    clearViewBackground = 0;
    clearDisplayBuffer = 0;
    for (RoomView& view : views) {
        // A view has a camera of its own, so it is destroyed before the reset below overwrites the
        // id that names it.
        if (g_IsVersion2) g_CameraManager.DestroyCamera(view.cameraId);
        // The surface id is carried across the reset; the other fields of the view return to their
        // defaults.
        int32_t surface = view.surfaceId;
        view = RoomView{};
        view.surfaceId = surface;
    }
}

void CRoom::FreeTiles() {
    MemFree(tiles);
    tiles = nullptr;
    // The pointer and both counts are reset together, so a later test of tileCount never leads to
    // freed memory.
    tileCount = tileCapacity = 0;
}

// Reads the head afresh on each pass, because unlinking moves it on. The instance leaves its
// layer, the list and the id map before it is deleted, so none of them keeps a dead pointer. No
// event is performed here.
void CRoom::DestroyInstances(InstanceList& list) {
    while (CInstance* instance = list.head) {
        Layer_RemoveInstance(this, instance);
        list.Unlink(instance);
        LeaveInstanceMap(instance);
        delete instance;
    }
}

// ---- Loading a template ----

bool CRoom::Load(RoomEntry* entry, uint8_t* imageStart) {
    // Everything from an earlier load is dropped first. A false result means that some list or
    // record did not fit the image; the room is then partly filled, not restored to blank.
    Clear();
    record = entry;
    recordBase = imageStart;
    ReplaceText(name, nullptr);
    name = ImageStringCopy(entry->name);
    caption = ImageStringCopy(entry->caption);
    width = entry->width;
    height = entry->height;
    speed = entry->speed;
    persistent = entry->persistent != 0;
    colour = entry->colour;
    showColour = entry->showColour != 0;
    if (GameHasCode()) {
        ReplaceText(codeText, "");
        std::shared_ptr<CCode> code;
        // An index of -1 means the room has no creation code, and both the holder and the plain
        // pointer become null.
        if (entry->creationCode != -1) code = std::make_shared<CCode>(entry->creationCode, 0);
        // The holder owns the code and creationCode merely points into it. Assign copies both, so
        // the code lives as long as any room that uses it.
        m_creationCodeHolder = code;
        creationCode = code.get();
    }
    viewsEnabled = (entry->flags & VIEWS_ENABLED) != 0;
    clearViewBackground = (entry->flags & CLEAR_VIEW_BACKGROUND) != 0;
    clearDisplayBuffer = (entry->flags & KEEP_DISPLAY_BUFFER) == 0;
    // Below version 6 the physics fields are not read, and physicsWorldEnabled stays at the 0 that
    // Clear gave it.
    if (g_LoadedImage.bytecodeVersion >= 6) {
        physicsWorldEnabled = entry->physicsWorld != 0;
        gravityX = ImageFloatToInt32(entry->gravityX);
        gravityY = ImageFloatToInt32(entry->gravityY);
        pixelsToMetres = entry->pixelsToMetres;
        // Builds the world from the members, so speed, gravity and scale must be set before this.
        if (physicsWorldEnabled) CreatePhysicsWorld();
    }
    // Stops at the first failure. The slots rely on the width and height set above when they
    // stretch a background.
    return LoadSlots(entry) && LoadRecords(entry) && LoadLayers(entry);
}

bool CRoom::LoadLayers(const RoomEntry* entry) {
    // The upper 16 bits of the flags tell whether a layer list exists: 0x00020001 gives 2 and goes
    // on to read it, while 0x00010001 gives 1 and returns at once, successfully.
    if ((entry->flags >> 16) < 2) return true;
    // The layer word follows the 88 bytes the table loader checked.
    const uint64_t entryAt = (uint64_t)(reinterpret_cast<const uint8_t*>(entry) - recordBase);
    // For an entry at image offset 5000, this word lies at 5088. The read is checked because the
    // table loader did not cover it.
    uint32_t listAt = 0;
    if (!GameImage_ReadU32(entryAt + ROOM_ENTRY_SIZE, &listAt))
        return Chunk_Fail("ROOM", "the entry of room %s ends before its layer list", name ? name : "");
    return Layer_BuildRoomLayers(this, listAt);
}

// Replaces any world the room already has. The update speed is derived from the room speed and cut
// to a whole number.
void CRoom::CreatePhysicsWorld() {
    delete physicsWorld;
    const int32_t updateSpeed = TruncToInt32(GameSpeed_OfRoom(speed));
    physicsWorld = new CPhysicsWorld(pixelsToMetres, updateSpeed);
    physicsWorld->SetGravity((float)gravityX, (float)gravityY);
}

// Fills the background and view slots from their two lists. Entries past ROOM_SLOT_COUNT are
// ignored, and slots without an entry keep the defaults from ResetSlots.
bool CRoom::LoadSlots(const RoomEntry* entry) {
    std::vector<uint32_t> offsets;
    if (!ReadOffsetList(entry->backgroundList, &offsets)) return false;
    for (size_t k = 0; k < offsets.size() && k < ROOM_SLOT_COUNT; ++k) {
        const auto* in = ImageRecord<RoomBackgroundEntry>(recordBase, offsets[k]);
        if (!in) return false;
        RoomBackground& slot = backgrounds[k];
        slot.visible = in->visible != 0;
        slot.foreground = in->foreground != 0;
        slot.index = in->index;
        slot.x = (float)in->x;
        slot.y = (float)in->y;
        slot.htiled = in->htiled != 0;
        slot.vtiled = in->vtiled != 0;
        slot.hspeed = (float)in->hspeed;
        slot.vspeed = (float)in->vspeed;
        // Stretching becomes a scale factor: a 320-pixel-wide background in a 640-pixel-wide room
        // gets an xscale of 2. A size of zero would divide by zero, so it leaves that scale at its
        // default.
        if (in->stretch && Background_Exists(in->index)) {
            const CBackground* background = Background_Data(in->index);
            if (background->GetWidth() > 0) slot.xscale = (float)width / (float)background->GetWidth();
            if (background->GetHeight() > 0) slot.yscale = (float)height / (float)background->GetHeight();
        }
    }
    if (!ReadOffsetList(entry->viewList, &offsets)) return false;
    for (size_t k = 0; k < offsets.size() && k < ROOM_SLOT_COUNT; ++k) {
        const auto* in = ImageRecord<RoomViewEntry>(recordBase, offsets[k]);
        if (!in) return false;
        RoomView& view = views[k];
        view.visible = in->visible != 0;
        view.xview = (float)in->xview;
        view.yview = (float)in->yview;
        view.wview = (float)in->wview;
        view.hview = (float)in->hview;
        view.xport = in->xport;
        view.yport = in->yport;
        view.wport = in->wport;
        view.hport = in->hport;
        view.angle = 0;
        view.hborder = in->hborder;
        view.vborder = in->vborder;
        view.hspeed = in->hspeed;
        view.vspeed = in->vspeed;
        view.object = in->object;
        // The view keeps the id of its new camera, which ResetSlots later uses to destroy it.
        if (g_IsVersion2) view.cameraId = g_CameraManager.CreateCameraFromView(in)->GetID();
    }
    return true;
}

// Collects pointers to the instance and tile records. These point into the image itself and are
// not copies, so the image must outlive the lists.
bool CRoom::LoadRecords(RoomEntry* entry) {
    std::vector<uint32_t> offsets;
    if (!ReadOffsetList(entry->instanceList, &offsets)) return false;
    if (offsets.empty()) {
        // An empty instance list leaves instanceRecords null, which the creating and copying
        // methods accept. Tiles differ: they get a list object even when it is empty.
        entry->instanceList = 0;
    } else {
        auto list = std::make_shared<InstanceRecordList>();
        for (uint32_t at : offsets) {
            auto* in = ImageRecord<RoomInstanceRecord>(recordBase, at);
            if (!in) return false;
            list->items.push_back(in);
        }
        // Rewritten only once every record is known to lie in the image.
        for (RoomInstanceRecord* in : list->items) {
            // The record in the image is overwritten with the index Code_Add returns, which is
            // what CreateInstancesFromRecords later hands to Code_GetByIndex.
            in->creationCode = Code_Add(in->creationCode, 0);
            in->preCreateCode = Code_Add(in->preCreateCode, 0);
        }
        instanceRecords = list;
    }
    if (!ReadOffsetList(entry->tileList, &offsets)) return false;
    auto tilesList = std::make_shared<TileRecordList>();
    for (uint32_t at : offsets) {
        auto* in = ImageRecord<RoomTileRecord>(recordBase, at);
        if (!in) return false;
        tilesList->items.push_back(in);
    }
    tileRecords = tilesList;
    return true;
}

// Gives the room a zeroed entry of its own with no image behind it. The holder owns the entry,
// while record and recordBase are plain pointers to it.
void CRoom::CreateBlankRecord() {
    auto entry = std::make_shared<RoomEntry>();
    std::memset(entry.get(), 0, sizeof(RoomEntry));
    entry->speed = 30;
    entry->instanceList = 1;
    entry->tileList = 1;
    m_entryHolder = entry;
    record = entry.get();
    recordBase = reinterpret_cast<uint8_t*>(entry.get());
    tileRecords = std::make_shared<TileRecordList>();
}

// ---- Filling a room from another ----

void CRoom::Assign(const CRoom* s, bool createInstances) {
    // Clearing comes before the null check, so a null source gives a blank room. The source must
    // not be this room, as its contents would be gone before they were copied. The name is not
    // copied.
    Clear();
    if (!s) return;
    ReplaceText(caption, s->caption);
    width = s->width;
    height = s->height;
    speed = s->speed;
    persistent = s->persistent;
    colour = s->colour;
    showColour = s->showColour;
    ReplaceText(codeText, s->codeText);
    creationCode = s->creationCode;
    m_creationCodeHolder = s->m_creationCodeHolder;
    physicsWorldEnabled = s->physicsWorldEnabled;
    gravityX = s->gravityX;
    gravityY = s->gravityY;
    pixelsToMetres = s->pixelsToMetres;
    // The world is duplicated because each room deletes its own in Clear.
    if (s->physicsWorld) physicsWorld = CPhysicsWorld::CopyOf(*s->physicsWorld);

    for (int k = 0; k < ROOM_SLOT_COUNT; ++k) backgrounds[k] = s->backgrounds[k];
    viewsEnabled = s->viewsEnabled;
    clearViewBackground = s->clearViewBackground;
    clearDisplayBuffer = s->clearDisplayBuffer;
    for (int k = 0; k < ROOM_SLOT_COUNT; ++k) {
        views[k] = s->views[k];
        // The slot copy also brought over the source's camera id. It is replaced with a clone's,
        // or -1, since otherwise both rooms would destroy the same camera.
        if (g_IsVersion2) {
            CCamera* clone = g_CameraManager.CloneCamera(s->views[k].cameraId);
            views[k].cameraId = clone ? clone->GetID() : -1;
        }
    }

    // Layers must exist before instances are created from records, because each instance looks up
    // its layer in this room by id.
    Layer_CopyRoomLayers(this, s);
    CopyRecords(s);
    // Records become new instances and tiles only on request and when the source has an entry.
    // Otherwise a room that does not own its records takes a byte copy of the source's current
    // tiles.
    if (createInstances && s->record) {
        CreateInstancesFromRecords(s);
        CreateTilesFromRecords(s);
    } else if (!ownsRecords && s->tileCount > 0) {
        tiles = static_cast<RoomTile*>(MEM_ALLOC(sizeof(RoomTile) * (size_t)s->tileCount));
        std::memcpy(tiles, s->tiles, sizeof(RoomTile) * (size_t)s->tileCount);
        tileCount = tileCapacity = s->tileCount;
    }
    // Runs in both cases, so instances already live in the source are carried over too.
    CopyInstancesOf(s);
}

void CRoom::CopyRecords(const CRoom* s) {
    // Sharing is enough here: adding to a template swaps in a new list, so neither room sees the
    // other's additions. The shared pointers keep the lists and a blank entry alive after the
    // source is gone.
    if (!ownsRecords) {
        record = s->record;
        recordBase = s->recordBase;
        m_entryHolder = s->m_entryHolder;
        instanceRecords = s->instanceRecords;
        tileRecords = s->tileRecords;
        return;
    }
    // A room that owns its records gets a fresh entry and private copies, independent of the
    // source's entry and lists.
    CreateBlankRecord();
    record->speed = s->speed;
    // A list added at run time counts as well as one from the image.
    if (s->record && s->instanceRecords) {
        auto list = std::make_shared<InstanceRecordList>();
        for (const RoomInstanceRecord* in : s->instanceRecords->items) list->AppendCopy(*in);
        instanceRecords = list;
    }
    if (s->record && s->tileRecords) {
        auto list = std::make_shared<TileRecordList>();
        for (const RoomTileRecord* in : s->tileRecords->items) list->AppendCopy(*in);
        tileRecords = list;
    }
}

void CRoom::CreateInstancesFromRecords(const CRoom* s) {
    if (!s->instanceRecords) return;
    for (const RoomInstanceRecord* in : s->instanceRecords->items) {
        // A negative object index marks a record with nothing to create.
        if (in->objectIndex < 0) continue;
        Room_CoverInstanceID(in->id);
        auto* instance = new CInstance((float)in->x, (float)in->y, in->id, in->objectIndex, true);
        instance->creation_code = Code_GetByIndex(in->creationCode);
        instance->precreate_code = Code_GetByIndex(in->preCreateCode);
        instance->image_xscale = in->xscale;
        instance->image_yscale = in->yscale;
        instance->image_angle = in->rotation;
        instance->CreatePhysicsBody(this);
        // Scale and angle were written directly after construction, so the bounding box is flagged
        // as out of date.
        instance->bbox_dirty = 1;
        // The colour word is split: 0x80FF0000 gives a blend of 0xFF0000 and an alpha of about
        // 0.5.
        instance->image_blend = in->colour & 0xFFFFFF;
        instance->image_alpha = AlphaOf(in->colour);
        // The layer whose element names the id takes it (and its depth).
        if (g_IsVersion2) {
            if (CLayer* layer = LayerHoldingInstance(in->id)) Layer_AddInstance(this, layer, instance);
        }
        // Must follow the layer step, which may change the depth that decides the place in this
        // list.
        activeInstances.InsertByDepth(instance);
        g_InstanceMap.Insert(instance->id, instance);
        createdIds.push_back(instance->id);
        Collision_AddInstance(instance);
    }
}

// Rebuilds the live tile array from the source's records, replacing whatever tiles the room had. A
// missing or empty list leaves it with none.
void CRoom::CreateTilesFromRecords(const CRoom* s) {
    FreeTiles();
    uint32_t count = s->tileRecords ? s->tileRecords->Count() : 0;
    if (count == 0) return;
    // Cleared memory, so a tile field not set in the loop starts as zero.
    tiles = static_cast<RoomTile*>(MEM_ALLOC_CLEAR(sizeof(RoomTile) * count));
    tileCount = tileCapacity = (int32_t)count;
    for (uint32_t i = 0; i < count; ++i) {
        const RoomTileRecord* in = s->tileRecords->items[i];
        RoomTile& tile = tiles[i];
        tile.x = (float)in->x;
        tile.y = (float)in->y;
        tile.background = in->background;
        tile.left = in->left;
        tile.top = in->top;
        tile.width = in->width;
        tile.height = in->height;
        tile.depth = (float)in->depth;
        tile.id = in->id;
        tile.xscale = in->xscale;
        tile.yscale = in->yscale;
        tile.blend = (int32_t)(in->colour & 0xFFFFFF);
        tile.alpha = AlphaOf(in->colour);
        tile.visible = 1;
    }
}

// Duplicates live instances under the same ids, so two instances can share an id for a time. That
// is why LeaveInstanceMap compares pointers before it deletes an entry. Active copies are placed
// by depth; inactive ones are simply appended, as that list is not sorted.
void CRoom::CopyInstancesOf(const CRoom* s) {
    for (CInstance* from = s->activeInstances.head; from; from = from->next) {
        auto* copy = new CInstance(from->x, from->y, from->id, from->object_index, false);
        copy->Assign(from, true);
        activeInstances.InsertByDepth(copy);
        g_InstanceMap.Insert(copy->id, copy);
    }
    for (CInstance* from = s->inactiveInstances.head; from; from = from->next) {
        auto* copy = new CInstance(from->x, from->y, from->id, from->object_index, false);
        copy->Assign(from, false);
        inactiveInstances.Append(copy);
        g_InstanceMap.Insert(copy->id, copy);
    }
}

// ---- Instances of a live room ----

CInstance* CRoom::NewInstance(float x, float y, int32_t objectIndex) {
    // The instance is not yet in any list or in the id map. Callers can still set its depth before
    // EnterInstance makes it part of the room.
    auto* instance = new CInstance(x, y, Room_NextInstanceID(), objectIndex, true);
    instance->CreatePhysicsBody(this);
    return instance;
}

// The depth must be final before the call, since it decides the place in the active list. Pass
// false for placeOnLayer when the caller adds the instance to a chosen layer itself.
void CRoom::EnterInstance(CInstance* instance, bool placeOnLayer) {
    activeInstances.InsertByDepth(instance);
    g_InstanceMap.Insert(instance->id, instance);
    if (placeOnLayer) Layer_PlaceInstance(this, instance);
    Collision_AddInstance(instance);
}

// Gives null when no layer element of this room names the id.
CLayer* CRoom::LayerHoldingInstance(int32_t instanceId) {
    const int32_t layerId = Layer_GetInstanceLayerId(this, instanceId);
    return layerId == -1 ? nullptr : Layer_FindById(this, layerId);
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex) {
    CInstance* instance = NewInstance(x, y, objectIndex);
    EnterInstance(instance, true);
    return instance;
}

CInstance* CRoom::CreateInstanceDepth(float x, float y, int32_t depth, int32_t objectIndex) {
    CInstance* instance = NewInstance(x, y, objectIndex);
    // Set between creation and entry so that the instance is sorted by the requested depth.
    instance->depth = (float)depth;
    EnterInstance(instance, true);
    return instance;
}

CInstance* CRoom::CreateInstanceLayer(float x, float y, CLayer* layer, int32_t objectIndex) {
    // Checked before anything is created, so a missing layer uses up no instance id.
    if (!layer) return nullptr;
    CInstance* instance = NewInstance(x, y, objectIndex);
    instance->depth = (float)layer->depth;
    EnterInstance(instance, false);
    Layer_AddInstance(this, layer, instance);
    return instance;
}

// Detaches the instance from its layer, the id map and its list, then deletes it, so the pointer
// is dead on return. The deactivated flag chooses the list. No event is performed.
void CRoom::RemoveInstance(CInstance* instance) {
    Layer_RemoveInstance(this, instance);
    LeaveInstanceMap(instance);
    if (!instance->deactivated) activeInstances.Unlink(instance);
    else inactiveInstances.Unlink(instance);
    delete instance;
}

void CRoom::DeleteMarkedInstances() {
    // Skips the sweep when no destroyed mark was set since the last one and the active list has
    // kept its shape. The second test catches changes to the list that set no mark.
    if (m_marksSeen == DestroyedMark::MarksSet() && m_shapeSeen == activeInstances.Shape()) return;
    // After a mass destruction a fresh collision index beats one thinned
    // entry by entry: drop it first so the destructors find none.
    const bool rebuild = Collision_IndexOn() && DestroyedMark::MarksSet() - m_marksAtSweep > COLLISION_REBUILD_MARKS;
    // Taken before the sweep, so marks set while instances are being deleted still trigger the
    // next one. With a count of 500 now and 100 at the last sweep, 400 is what the rebuild
    // threshold was compared with.
    m_marksAtSweep = m_marksSeen = DestroyedMark::MarksSet();
    if (rebuild) Collision_DeleteTree();
    // The callback unlinks and deletes the instance being visited, so ForEach must not depend on
    // it afterwards.
    activeInstances.ForEach([this](CInstance* instance) {
        // Deleting it takes it out of the deferred lists too.
        if (instance->destroyed) RemoveInstance(instance);
    });
    if (rebuild) Collision_RebuildTree();
    // Read after the sweep, because the removals themselves change the shape and would otherwise
    // force a needless second pass.
    m_shapeSeen = activeInstances.Shape();
}

// Moves instances whose deactivated flag no longer matches their list, and keeps the object's own
// instance list in step. Those returning to the active list are sorted in by depth. The id map is
// untouched, so deactivated instances can still be found by id.
void CRoom::UpdateActivation() {
    inactiveInstances.ForEach([this](CInstance* instance) {
        if (!instance->deactivated) {
            inactiveInstances.Unlink(instance);
            activeInstances.InsertByDepth(instance);
            if (instance->object) instance->object->AddInstance(instance);
        }
    });
    activeInstances.ForEach([this](CInstance* instance) {
        if (instance->deactivated) {
            activeInstances.Unlink(instance);
            inactiveInstances.Append(instance);
            if (instance->object) instance->object->RemoveInstance(instance);
        }
    });
}

// Performs the clean-up event for the instances the destructor passes over. They are not deleted
// here.
void CRoom::CleanUpPersistent() {
    activeInstances.ForEach([](CInstance* instance) {
        if (instance->persistent) PerformEvent(instance, instance, instance->object_index, EVENT_CLEANUP, 0);
    });
}

// Moves layers by their speed once per call: an hspeed of 2 shifts a layer by 60 after 30 calls.
// The frame rate is read once and goes to the element animation alone.
void CRoom::UpdateLayers() {
    if (!g_IsVersion2) return;
    const double fps = GameSpeed_FramesPerSecond(0);
    for (CLayer* layer = layers.first; layer; layer = layer->next) {
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
        Layer_AnimateElements(layer, fps);
    }
}

// Offsets simply accumulate per call and are not wrapped here.
void CRoom::ScrollBackgrounds() {
    for (RoomBackground& background : backgrounds) {
        background.x += background.hspeed;
        background.y += background.vspeed;
    }
}

// ---- Template editing ----

namespace {

// A new list of private copies of the old records with one more last. Rooms
// built earlier keep the list they share, unchanged.
template <typename T>
std::shared_ptr<RoomRecordList<T>> ListWith(const std::shared_ptr<RoomRecordList<T>>& old, const T& added) {
    // A null old list yields a list with just the new record. Each addition copies all earlier
    // records, so adding 100 one by one makes 4950 such copies.
    auto list = std::make_shared<RoomRecordList<T>>();
    if (old)
        for (const T* record : old->items) list->AppendCopy(*record);
    list->AppendCopy(added);
    return list;
}

}  // namespace

// Changes the template alone: no live instance appears until a room is filled from these records.
// The returned id is the one that instance will carry.
int32_t CRoom::AddInstance(float x, float y, int32_t objectIndex) {
    RoomInstanceRecord added{};
    added.x = TruncToInt32(x);
    added.y = TruncToInt32(y);
    added.objectIndex = objectIndex;
    added.id = Room_NextInstanceID();
    // Stands for no creation code, as in the room entry.
    added.creationCode = -1;
    added.preCreateCode = -1;
    added.xscale = added.yscale = 1.0f;
    // Reads back as a white blend and an alpha of 1.
    added.colour = 0xFFFFFFFF;
    added.rotation = 0;
    instanceRecords = ListWith(instanceRecords, added);
    return added.id;
}

int32_t CRoom::AddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, int32_t x,
                       int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour) {
    // The values are matched by position to the record's fields, where x and y come first, unlike
    // in the parameter list.
    RoomTileRecord added{x, y, background, left, top, width, height, depth, Room_NextTileID(), xscale, yscale, colour};
    tileRecords = ListWith(tileRecords, added);
    return added.id;
}

// Swaps in a new empty list instead of emptying the old one, which other rooms may share. Live
// tiles stay as they are.
void CRoom::ClearTiles() { tileRecords = std::make_shared<TileRecordList>(); }

void CRoom::ClearInstances() {}
