/*
 * Writes rooms as a count, offsets and entries. A room starts with a fixed head that reserves one
 * slot for each of its lists; the lists are then laid out behind the head and their positions
 * patched into the slots. The same list template serves the room's lists and the ones nested
 * inside layers, which exist from format 2 on.
 */
#include "ImageWriter.h"

namespace {

// A list {count; offset[count]} whose items the writer lays out after it.
template <typename T, typename F>
void WriteList(ImageWriter& w, uint32_t slot, const std::vector<T>& items, F writeItem) {
    // The slot is patched even for an empty list, which then points at a count of 0. Callers that
    // want the slot left alone must skip the call.
    w.PatchU32(slot, w.Position());
    w.U32((uint32_t)items.size());
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < items.size(); ++i) slots.push_back(w.ReserveU32());
    // Items may differ in length and may write lists of their own, so each offset is known only
    // when its item begins.
    for (size_t i = 0; i < items.size(); ++i) {
        w.PatchU32(slots[i], w.Position());
        writeItem(items[i]);
    }
}

void WriteBackground(ImageWriter& w, const RoomBackgroundRecord& b) {
    w.U32(b.visible);
    w.U32(b.foreground);
    w.I32(b.index);
    w.I32(b.x);
    w.I32(b.y);
    w.U32(b.htiled);
    w.U32(b.vtiled);
    w.I32(b.hspeed);
    w.I32(b.vspeed);
    w.U32(b.stretch);
}

void WriteView(ImageWriter& w, const RoomViewRecord& v) {
    // The cast gives all fourteen values one type, which the braced list needs.
    for (int32_t word : {(int32_t)v.visible, v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport,
                         v.hborder, v.vborder, v.hspeed, v.vspeed, v.object})
        w.I32(word);
}

void WriteInstance(ImageWriter& w, const RoomInstancePlacement& p) {
    w.I32(p.x);
    w.I32(p.y);
    w.I32(p.objectIndex);
    w.I32(p.id);
    w.I32(p.creationCode);
    w.F32(p.xscale);
    w.F32(p.yscale);
    w.U32(p.colour);
    w.F32(p.rotation);
    w.I32(p.preCreateCode);
}

// Shared by the room's own tile list and by layers of kind 3, so a change to this layout affects
// both.
void WriteTile(ImageWriter& w, const RoomTilePlacement& t) {
    for (int32_t word : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id}) w.I32(word);
    w.F32(t.xscale);
    w.F32(t.yscale);
    w.U32(t.colour);
}

void WriteLayerSprite(ImageWriter& w, const RoomLayerSpriteRecord& s) {
    w.StringRef(s.name);
    w.I32(s.sprite);
    w.I32(s.x);
    w.I32(s.y);
    w.F32(s.xscale);
    w.F32(s.yscale);
    w.U32(s.colour);
    w.F32(s.imageSpeed);
    w.I32(s.speedType);
    w.F32(s.imageIndex);
    w.F32(s.angle);
}

void WriteLayer(ImageWriter& w, const RoomLayerRecord& l) {
    w.StringRef(l.name);
    w.I32(l.id);
    w.I32(l.kind);
    w.I32(l.depth);
    for (float f : {l.x, l.y, l.hspeed, l.vspeed}) w.F32(f);
    w.U32(l.visible);
    // The kind decides what follows the common fields; an unlisted kind adds nothing.
    switch (l.kind) {
        case 1: {
            const RoomLayerBackgroundRecord& b = l.background;
            for (bool flag : {b.visible, b.foreground}) w.U32(flag);
            w.I32(b.sprite);
            for (bool flag : {b.htiled, b.vtiled, b.stretch}) w.U32(flag);
            w.U32(b.colour);
            w.F32(b.imageIndex);
            w.F32(b.imageSpeed);
            w.I32(b.speedType);
            break;
        }
        case 2:
            // Only ids are stored here, not the placements.
            w.U32((uint32_t)l.instanceIds.size());
            for (int32_t id : l.instanceIds) w.I32(id);
            break;
        case 3: {
            // Both slots are reserved before either list is written, so they stay side by side. An
            // empty list leaves its slot as reserved.
            uint32_t tiles = w.ReserveU32();
            uint32_t sprites = w.ReserveU32();
            if (!l.tiles.empty())
                WriteList(w, tiles, l.tiles, [&](const RoomTilePlacement& t) { WriteTile(w, t); });
            if (!l.sprites.empty())
                WriteList(w, sprites, l.sprites, [&](const RoomLayerSpriteRecord& s) { WriteLayerSprite(w, s); });
            break;
        }
        case 4:
            w.I32(l.tileset);
            w.I32(l.tilemapWidth);
            w.I32(l.tilemapHeight);
            // No cell count is written, so the number of cells must agree with the size above: 4
            // by 3 needs 12.
            for (uint32_t cell : l.cells) w.U32(cell);
            break;
        default: break;
    }
}

void WriteRoomEntry(ImageWriter& w, const RoomRecord& r) {
    w.StringRef(r.name);
    w.StringRef(r.caption);
    w.I32(r.width);
    w.I32(r.height);
    w.I32(r.speed);
    w.U32(r.persistent);
    w.U32(r.colour);
    w.U32(r.showColour);
    w.I32(r.creationCode);
    // Flags take the low half and the format the high half: flags 5 with format 2 give 0x00020005.
    w.U32((r.flags & 0xFFFFu) | (r.format << 16));
    // The order of these four slots is part of the head's layout; the lists behind them are found
    // through the slots.
    uint32_t backgrounds = w.ReserveU32();
    uint32_t views = w.ReserveU32();
    uint32_t instances = w.ReserveU32();
    uint32_t tiles = w.ReserveU32();
    w.U32(r.physics);
    for (int i = 0; i < 4; ++i) w.U32(0);
    w.F32(r.gravityX);
    w.F32(r.gravityY);
    w.F32(r.pixelsToMetres);
    // Below format 2 the head has no such word. The 0 is not a position, and the format test
    // further down keeps it from being patched.
    uint32_t layers = r.format >= 2 ? w.ReserveU32() : 0;
    WriteList(w, backgrounds, r.backgrounds, [&](const RoomBackgroundRecord& b) { WriteBackground(w, b); });
    WriteList(w, views, r.views, [&](const RoomViewRecord& v) { WriteView(w, v); });
    WriteList(w, instances, r.instances, [&](const RoomInstancePlacement& p) { WriteInstance(w, p); });
    WriteList(w, tiles, r.tiles, [&](const RoomTilePlacement& t) { WriteTile(w, t); });
    // Unlike the four lists above, an empty layer list is not written at all and its slot stays as
    // reserved.
    if (r.format >= 2 && !r.layers.empty())
        WriteList(w, layers, r.layers, [&](const RoomLayerRecord& l) { WriteLayer(w, l); });
}

}  // namespace

void WriteChunk_ROOM(ImageWriter& w, const std::vector<RoomRecord>& rooms) {
    w.BeginChunk("ROOM");
    w.U32((uint32_t)rooms.size());
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < rooms.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < rooms.size(); ++i) {
        // An absent room is counted and keeps its slot but has no entry.
        if (!rooms[i].present) continue;
        w.PatchU32(slots[i], w.Position());
        WriteRoomEntry(w, rooms[i]);
    }
    w.EndChunk();
}
