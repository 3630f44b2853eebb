/*
 * Reads numbers and strings from the loaded game image, checking the bounds on each read. InImage
 * guards the raw load in LoadU32, so a bad offset gives false.
 */
#include "run/GameImage.h"

#include <cstring>

#include "run/LoadGame.h"

namespace {

bool InImage(uint64_t offset, uint64_t length) {
    // Subtracting keeps a huge length from wrapping past the check, as offset + length could.
    return g_pGameImage && offset <= g_GameImageSize && length <= g_GameImageSize - offset;
}

uint32_t LoadU32(uint64_t offset) {
    uint32_t v;
    memcpy(&v, g_pGameImage + offset, sizeof v);  // records need not be aligned
    return v;
}

}  // namespace

bool IsWADPointer(const void* p) {
    const uint8_t* b = (const uint8_t*)p;
    return g_pGameImage && b >= g_pGameImage && b <= g_pGameImage + g_GameImageSize;
}

uint64_t GameImage_Size() { return g_pGameImage ? g_GameImageSize : 0; }

bool GameImage_ReadU32(uint64_t offset, uint32_t* out) {
    if (!InImage(offset, 4)) return false;
    *out = LoadU32(offset);
    return true;
}

bool GameImage_ReadString(uint64_t offset, const char** out) {
    *out = nullptr;
    if (offset == 0) return true;
    // Below 4 there is no room for the length word.
    if (offset < 4 || !InImage(offset, 0)) return false;
    uint64_t length = LoadU32(offset - 4);
    if (!InImage(offset, length + 1) || g_pGameImage[offset + length] != 0) return false;
    *out = (const char*)(g_pGameImage + offset);
    return true;
}
