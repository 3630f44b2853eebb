// The file layer's whole-file reads: the save area and the game's own files.
#pragma once
#include <cstdint>

// The whole file resolved into the save area, as a new allocator block, and
// its length; null when it is missing.
void* LoadSave_ReadSaveFile(const char* fileName, int32_t* length);
// The same for the file resolved among the game's own files.
void* LoadSave_ReadBundleFile(const char* fileName, int32_t* length);
