/*
 * Turns offsets into values or pointers within the loaded image, with InImage as the shared range
 * check; strings and records are not copied, so they last only as long as the image's memory.
 */
#include "code/LoadedImage.h"

#include "base/ImageReader.h"

LoadedImage g_LoadedImage;

namespace {

bool InImage(uint64_t offset, uint64_t length) {
    const LoadedImage& image = g_LoadedImage;
    // Testing offset first keeps the subtraction from wrapping, and no sum of offset and length is
    // formed that could overflow.
    return image.data && offset <= image.size && length <= image.size - offset;
}

}  // namespace

bool IsWADPointer(const void* p) {
    const uint8_t* b = (const uint8_t*)p;
    const LoadedImage& image = g_LoadedImage;
    return image.data && b >= image.data && b <= image.data + image.size;
}

uint64_t GameImage_Size() { return g_LoadedImage.data ? g_LoadedImage.size : 0; }

bool GameImage_ReadU32(uint64_t offset, uint32_t* out) {
    if (!InImage(offset, 4)) return false;
    *out = LoadU32(g_LoadedImage.data + offset);
    return true;
}

bool GameImage_ReadString(uint64_t offset, const char** out) {
    *out = nullptr;
    if (offset == 0) return true;
    // An offset below 4 would wrap when the length word's position is computed.
    if (offset < 4 || !InImage(offset, 0)) return false;
    const uint8_t* data = g_LoadedImage.data;
    uint64_t length = LoadU32(data + offset - 4);
    // The length is held in 64 bits, so 0xFFFFFFFF plus the terminator stays 0x100000000 instead
    // of becoming 0.
    if (!InImage(offset, length + 1) || data[offset + length] != 0) return false;
    *out = (const char*)(data + offset);
    return true;
}

const char* GameImage_StringAt(uint32_t index) {
    if (!g_LoadedImage.stringOffsets || index >= g_LoadedImage.stringCount) return nullptr;
    const uint64_t at = LoadU32(g_LoadedImage.stringOffsets + 4 * (size_t)index);
    const char* text = nullptr;
    // List entries point at the length word, so an entry of 100 has its text at 104; zero must be
    // caught before the addition.
    if (!at || !GameImage_ReadString(at + 4, &text)) return nullptr;
    return text;
}

uint8_t* GameImage_Record(uint64_t offset, uint64_t size) {
    if (offset == 0 || !InImage(offset, size)) return nullptr;
    return g_LoadedImage.data + offset;
}
