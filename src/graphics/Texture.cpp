/*
 * Keeps texture records in a growing array whose index is the texture id; ids stay valid until
 * shutdown empties it.
 */
#include "graphics/Texture.h"

#include <cstddef>
#include <vector>

namespace {
std::vector<TextureRecord>& Table() {
    static std::vector<TextureRecord> table;
    return table;
}
}  // namespace

int32_t GR_Texture_LoadFromData(const uint8_t* data, uint32_t length, int32_t, bool flag) {
    Table().push_back(TextureRecord{data, length, flag, 0, 0});
    return (int32_t)Table().size() - 1;
}

// Marks accumulate across calls, while the word is replaced.
bool GR_Texture_SetMarkWord(int32_t id, uint32_t mark, uint32_t word) {
    if (!GR_Texture_Exists(id)) return false;
    Table()[id].marks |= mark;
    Table()[id].word = word;
    return true;
}

// The pointer is short-lived: a later load may move the array.
const TextureRecord* GR_Texture_Record(int32_t id) { return GR_Texture_Exists(id) ? &Table()[id] : nullptr; }

bool GR_Texture_Exists(int32_t id) { return id >= 0 && (size_t)id < Table().size(); }

void GR_Texture_Shutdown() { Table().clear(); }
