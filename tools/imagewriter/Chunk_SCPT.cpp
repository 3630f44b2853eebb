/*
 * Writes a count, one offset for each script and the entries, each a name and a code index.
 */
#include "ImageWriter.h"

void WriteChunk_SCPT(ImageWriter& w, const std::vector<ScriptRecord>& scripts) {
    w.BeginChunk("SCPT");
    w.U32((uint32_t)scripts.size());
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < scripts.size(); ++i) slots.push_back(w.ReserveU32());
    for (size_t i = 0; i < scripts.size(); ++i) {
        // Skipping only the entry keeps later script indices unchanged.
        if (!scripts[i].present) continue;
        w.PatchU32(slots[i], w.Position());
        w.StringRef(scripts[i].name);
        w.U32(scripts[i].codeIndex);
    }
    w.EndChunk();
}
