/*
 * Writes texture page entries and returns their absolute offsets, the form in which an embedded
 * image names its entry, so the pages have to be written first when images refer to them.
 */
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
        // The cast keeps the bit pattern, so a page of -1 is stored as 0xFFFF.
        w.U16((uint16_t)pages[i].page);
    }
    w.EndChunk();
    return entries;
}

void WriteChunk_EMBI(ImageWriter& w, const std::vector<EmbeddedImageRecord>& images, uint32_t version) {
    w.BeginChunk("EMBI");
    w.U32(version);
    w.U32((uint32_t)images.size());
    for (const EmbeddedImageRecord& image : images) {
        w.StringRef(image.name);
        w.U32(image.entryOffset);
    }
    w.EndChunk();
}
