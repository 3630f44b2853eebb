/*
 * Writes a room's live state into a save buffer and reads it back as one run of values with no
 * field names, so a writer and its reader must agree on order and kind. SaveState sets that order:
 * plain fields, background slots, views, tiles, layers, then active and inactive instances.
 * LoadState follows it with one BufferItemReader and tests its ok flag before it trusts a count.
 * EnterLoadedState registers the instances afterwards, for the current room alone, and DropState
 * destroys them. A load that returns false leaves the room partly overwritten.
 */
#include "world/room/Room_SaveGame.h"

#include <algorithm>

#include "base/Error.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "world/object/Instance.h"
#include "world/object/Collision.h"
#include "world/object/InstanceList.h"
#include "world/object/Object_Main.h"
#include "world/object/Object_Class.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Class.h"

namespace {

// Bytes of the smallest record of each kind, to refuse counts the buffer
// cannot hold before anything is allocated for them.
constexpr int32_t kTileRecordBytes = 14 * 4;
constexpr int32_t kMinimumInstanceRecordBytes = 4;

// Bytes left to read, bounded by both used and size; a position past the end gives 0 instead of a
// negative number.
int32_t Remaining(const IBuffer* b) { return std::max(0, std::min(b->used, b->size) - b->position); }

// The product is taken in 64 bits because a damaged count could overflow: 100,000,000 tiles of 56
// bytes make 5,600,000,000, which int32_t cannot hold.
bool CountFits(const IBuffer* b, int32_t count, int32_t recordBytes) {
    return count >= 0 && int64_t(count) * recordBytes <= Remaining(b);
}

// The slot takes over the string the reader returns, so the old text is freed first; loading over
// an existing caption would leak it otherwise.
void ReadText(BufferItemReader& r, char*& slot) {
    FreeText(slot);
    slot = r.String();
}

}  // namespace

void RoomBackground_Write(IBuffer* b, const RoomBackground& s) {
    b->WriteInt32(s.visible);
    b->WriteInt32(s.foreground);
    b->WriteInt32(s.index);
    b->WriteFloat(s.x);
    b->WriteFloat(s.y);
    b->WriteInt32(s.htiled);
    b->WriteInt32(s.vtiled);
    for (float f : {s.hspeed, s.vspeed, s.xscale, s.yscale}) b->WriteFloat(f);
    b->WriteInt32(s.blend);
    b->WriteFloat(s.alpha);
}

void RoomBackground_Read(BufferItemReader& r, RoomBackground& s) {
    s.visible = r.Flag();
    s.foreground = r.Flag();
    s.index = r.S32();
    s.x = r.F32();
    s.y = r.F32();
    s.htiled = r.Flag();
    s.vtiled = r.Flag();
    for (float* f : {&s.hspeed, &s.vspeed, &s.xscale, &s.yscale}) *f = r.F32();
    s.blend = r.S32();
    s.alpha = r.F32();
}

void RoomView_Write(IBuffer* b, const RoomView& v) {
    b->WriteInt32(v.visible);
    // The view rectangle travels as whole numbers.
    for (float f : {v.xview, v.yview, v.wview, v.hview}) b->WriteInt32(int32_t(f));
    for (int32_t i : {v.xport, v.yport, v.wport, v.hport}) b->WriteInt32(i);
    b->WriteFloat(v.angle);
    for (int32_t i : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surfaceId, v.cameraId}) b->WriteInt32(i);
}

void RoomView_Read(BufferItemReader& r, RoomView& v) {
    v.visible = r.Flag();
    // The writer cut off the fraction toward zero, so an xview of 10.75 comes back as 10.0 and
    // -10.75 as -10.0.
    for (float* f : {&v.xview, &v.yview, &v.wview, &v.hview}) *f = float(r.S32());
    for (int32_t* i : {&v.xport, &v.yport, &v.wport, &v.hport}) *i = r.S32();
    v.angle = r.F32();
    for (int32_t* i : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object, &v.surfaceId, &v.cameraId})
        *i = r.S32();
}

// Writes fourteen values, the 14 in kTileRecordBytes; a field added or removed here and in
// RoomTile_Read must change that constant as well.
void RoomTile_Write(IBuffer* b, const RoomTile& t) {
    b->WriteFloat(t.x);
    b->WriteFloat(t.y);
    for (int32_t i : {t.background, t.left, t.top, t.width, t.height}) b->WriteInt32(i);
    b->WriteFloat(t.depth);
    b->WriteInt32(t.id);
    b->WriteFloat(t.xscale);
    b->WriteFloat(t.yscale);
    b->WriteInt32(t.blend);
    b->WriteFloat(t.alpha);
    b->WriteInt32(t.visible);
}

void RoomTile_Read(BufferItemReader& r, RoomTile& t) {
    t.x = r.F32();
    t.y = r.F32();
    for (int32_t* i : {&t.background, &t.left, &t.top, &t.width, &t.height}) *i = r.S32();
    t.depth = r.F32();
    t.id = r.S32();
    t.xscale = r.F32();
    t.yscale = r.F32();
    t.blend = r.S32();
    t.alpha = r.F32();
    t.visible = r.Flag();
}

void CRoom::SaveState(IBuffer* b) {
    if (physicsWorldEnabled) ShowError("ERROR: game_save unavailable for rooms using physics", true);
    b->WriteString(caption);
    for (int32_t i : {width, height, speed, int32_t(persistent)}) b->WriteInt32(i);
    b->WriteUInt32(colour);
    b->WriteInt32(showColour);
    b->WriteString(codeText);
    for (const RoomBackground& slot : backgrounds) RoomBackground_Write(b, slot);
    b->WriteInt32(viewsEnabled);
    for (const RoomView& view : views) RoomView_Write(b, view);
    b->WriteInt32(tileCount);
    for (int32_t i = 0; i < tileCount; ++i) RoomTile_Write(b, tiles[i]);
    b->WriteInt32(layers.count);
    for (const CLayer* layer = layers.first; layer; layer = layer->next) Layer_SaveLayer(b, layer);
    // The active list goes first, and LoadState relies on that to tell which list an instance
    // belongs to.
    for (InstanceList* list : {&activeInstances, &inactiveInstances}) {
        b->WriteInt32(list->count);
        for (CInstance* i = list->head; i; i = i->next) i->WriteToBuffer(b);
    }
}

bool CRoom::LoadState(IBuffer* b, bool current) {
    BufferItemReader r{b};
    ReadText(r, caption);
    width = r.S32();
    height = r.S32();
    speed = r.S32();
    persistent = r.Flag();
    colour = r.U32();
    showColour = r.Flag();
    ReadText(r, codeText);
    for (RoomBackground& slot : backgrounds) RoomBackground_Read(r, slot);
    viewsEnabled = r.Flag();
    for (RoomView& view : views) RoomView_Read(r, view);

    // The tiles keep their saved ids; the tile-id counter is left alone.
    const int32_t tileTotal = r.S32();
    // The old tiles go only after the count is accepted; a refused count returns with them still
    // in place.
    if (!r.ok || !CountFits(b, tileTotal, kTileRecordBytes)) return false;
    FreeTiles();
    if (tileTotal > 0) {
        tiles = static_cast<RoomTile*>(MEM_ALLOC_CLEAR(sizeof(RoomTile) * size_t(tileTotal)));
        tileCount = tileCapacity = tileTotal;
        for (int32_t i = 0; i < tileTotal; ++i) RoomTile_Read(r, tiles[i]);
    }

    const int32_t layerTotal = r.S32();
    if (!r.ok || !CountFits(b, layerTotal, 4)) return false;
    for (int32_t i = 0; i < layerTotal; ++i)
        if (!Layer_LoadLayer(this, b)) return false;
    // Two layers under one id would leave the id map naming only one of them.
    if (layers.count != layerTotal) return false;
    for (const CLayer* layer = layers.first; layer; layer = layer->next)
        if (Layer_FindById(this, layer->id) != layer) return false;

    for (InstanceList* list : {&activeInstances, &inactiveInstances}) {
        const int32_t count = r.S32();
        if (!r.ok || !CountFits(b, count, kMinimumInstanceRecordBytes)) return false;
        for (int32_t k = 0; k < count; ++k) {
            auto* instance = new CInstance(0, 0, 0, 0, false);
            // The instance joins its lists once the whole room has been read.
            const bool read = instance->ReadFromBuffer(b, false);
            // The instance joins a list even after a failed read, so that DropState can still
            // reach and destroy it. Active ones are sorted in by depth, which is why this comes
            // after the read; inactive ones keep the saved order.
            if (list == &activeInstances) list->InsertByDepth(instance);
            else list->Append(instance);
            if (!read || !Object_Exists(instance->object_index)) return false;
        }
    }
    if (!r.ok) return false;
    // For a room that is not current the load stops here, and its instances stay out of
    // g_InstanceMap and collision until EnterLoadedState runs.
    if (current) EnterLoadedState();
    return true;
}

// Layer elements are made ready before instances are placed on the layers. An instance on the
// active list that is marked deactivated still enters the id map and is placed on a layer, but
// joins neither its object's list nor collision.
void CRoom::EnterLoadedState() {
    for (CLayer* layer = layers.first; layer; layer = layer->next)
        for (CLayerElement* e = layer->elements.first; e; e = e->next) Layer_ReadyElement(this, layer, e);
    for (InstanceList* list : {&activeInstances, &inactiveInstances}) {
        for (CInstance* instance = list->head; instance; instance = instance->next) {
            const bool active = list == &activeInstances && !instance->deactivated;
            if (active && instance->object) instance->object->AddInstance(instance);
            g_InstanceMap.Insert(instance->id, instance);
            if (active) Collision_AddInstance(instance);
            Layer_PlaceInstance(this, instance);
        }
    }
}

// Resets the views' camera ids to -1 and destroys the instances of both lists; tiles, layers and
// texts are not touched here.
void CRoom::DropState() {
    for (RoomView& view : views) view.cameraId = -1;
    DestroyInstances(activeInstances);
    DestroyInstances(inactiveInstances);
}
