#include "ImageWriter.h"

std::vector<uint32_t> WriteChunk_TPAG(ImageWriter& w, const std::vector<TexturePageRecord>& pages) {
    w.BeginChunk("TPAG");
    w.U32((uint32_t)pages.size());
    std::vector<uint32_t> slots, entries;
    for (size_t i = 0; i < pages.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < pages.size(); ++i) {
        entries.push_back(w.Position());
        w.PatchU32(slots[i], w.Position());
        for (uint16_t field : pages[i].fields) w.U16(field);
        w.U16((uint16_t)pages[i].page);
    }
    w.EndChunk();
    return entries;
}
