/*
 * Writes the code table and returns the position of each body's first word, in input order. The
 * older form puts a body right behind its size, while the current form writes all the headers
 * first and the bodies after them.
 */
#include "ImageWriter.h"

std::vector<uint32_t> WriteChunk_CODE(ImageWriter& w, const std::vector<CodeRecord>& codes, bool currentForms) {
    w.BeginChunk("CODE");
    w.U32((uint32_t)codes.size());
    std::vector<uint32_t> slots, bodyAt, relativeSlots;
    for (size_t i = 0; i < codes.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < codes.size(); ++i) {
        const CodeRecord& code = codes[i];
        w.PatchU32(slots[i], w.Position());
        w.StringRef(code.name);
        w.U32((uint32_t)(code.words.size() * 4));
        if (!currentForms) {
            bodyAt.push_back(w.Position());
            for (uint32_t word : code.words) w.U32(word);
            continue;
        }
        w.U16(code.localCount);
        w.U16(code.argumentCount);
        relativeSlots.push_back(w.ReserveU32());
        w.U32(code.entryOffset);
    }
    if (currentForms) {
        for (size_t i = 0; i < codes.size(); ++i) {
            bodyAt.push_back(w.Position());
            // The distance counts from the slot itself: a slot at 200 with its body at 260 holds
            // 60.
            w.PatchU32(relativeSlots[i], w.Position() - relativeSlots[i]);
            for (uint32_t word : codes[i].words) w.U32(word);
        }
    }
    w.EndChunk();
    return bodyAt;
}
