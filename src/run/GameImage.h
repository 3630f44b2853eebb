// Bounded reads of the game image's records. Records refer to each other by
// u32 offsets from the image start (0 meaning none); a string is referenced
// at its text, which follows a u32 length and ends with a NUL.
#pragma once
#include <cstdint>

// True when start <= p <= end (the end itself counts as inside).
bool IsWADPointer(const void* p);
// Image size in bytes (0 without an image).
uint64_t GameImage_Size();
// The u32 at an absolute offset; false when it does not lie in the image.
bool GameImage_ReadU32(uint64_t offset, uint32_t* out);
// The string referenced at an absolute offset: null for offset 0; false
// when its length word, text or terminator would lie outside the image.
bool GameImage_ReadString(uint64_t offset, const char** out);
