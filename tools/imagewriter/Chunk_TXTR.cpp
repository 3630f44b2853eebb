/*
 * Writes the texture entries in one pass and their image data in a second, so the entries stay
 * together and each data offset is patched once it is known.
 */
#include "ImageWriter.h"

std::vector<uint32_t> WriteChunk_TXTR(ImageWriter& w, const std::vector<TextureEntryRecord>& textures,
                                      bool version2) {
    w.BeginChunk("TXTR");
    w.U32((uint32_t)textures.size());
    std::vector<uint32_t> slots, dataSlots, dataAt;
    for (size_t i = 0; i < textures.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < textures.size(); ++i) {
        w.PatchU32(slots[i], w.Position());
        w.U32(textures[i].flags);
        if (version2) w.U32(textures[i].word);
        dataSlots.push_back(w.ReserveU32());
    }
    for (size_t i = 0; i < textures.size(); ++i) {
        dataAt.push_back(w.Position());
        // Empty data still gets an offset, the same one as the data after it.
        w.PatchU32(dataSlots[i], w.Position());
        w.Bytes(textures[i].data.data(), textures[i].data.size());
    }
    w.EndChunk();
    return dataAt;
}
