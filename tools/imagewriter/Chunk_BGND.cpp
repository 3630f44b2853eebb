/*
 * Lays out the backgrounds as a count, one offset for each and then the records, patching every
 * offset once its record's position is known. An absent background still counts and keeps its
 * slot, so later indices do not shift.
 */
#include "ImageWriter.h"

namespace {

void WriteBackground(ImageWriter& w, const BackgroundRecord& b, bool version2) {
    w.StringRef(b.name);
    for (bool flag : {b.transparent, b.smooth, b.preload}) w.U32(flag ? 1 : 0);
    w.U32(b.pageEntryOffset);
    if (!version2) return;
    w.U32(b.tileSetVersion);
    // Records below tile set version 2 end after the version word.
    if (b.tileSetVersion < 2) return;
    for (int32_t v : {b.tileWidth, b.tileHeight, b.borderX, b.borderY, b.tileColumns, b.framesPerTile, b.tileCount})
        w.I32(v);
    w.U32(0);
    // The 64-bit frame time goes out low word first.
    w.U32(uint32_t(b.frameTime));
    w.U32(uint32_t(b.frameTime >> 32));
    for (uint32_t id : b.tileIds) w.U32(id);
}

}  // namespace

void WriteChunk_BGND(ImageWriter& w, const std::vector<BackgroundRecord>& backgrounds, bool version2) {
    w.BeginChunk("BGND");
    w.U32((uint32_t)backgrounds.size());
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < backgrounds.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        if (!backgrounds[i].present) continue;
        w.PatchU32(slots[i], w.Position());
        WriteBackground(w, backgrounds[i], version2);
    }
    w.EndChunk();
}
