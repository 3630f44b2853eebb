// The save area and the game's own files. Scripts name files relative to the
// game; writes are confined to the save area, reads look in the save area and
// then among the game's files.
#pragma once
#include <cstddef>
#include <cstdint>

// Set by start-up: the save-area root and the game's (bundle) directory.
void LoadSave_SetSaveArea(const char* directory);
void LoadSave_SetBundleDirectory(const char* directory);
const char* LoadSave_GetSaveArea();
const char* LoadSave_GetBundleDirectory();

// The name resolved for writing into the save area; false (and an empty out)
// for a name outside it.
bool LoadSave_SavePath(char* out, int room, const char* fileName);
// The name resolved for reading among the game's files; false (and an empty
// out) for a name outside them.
bool LoadSave_BundlePath(char* out, int room, const char* fileName);

// Writes the bytes to the file in the save area, creating its folders.
bool LoadSave_WriteSaveFile(const char* fileName, const void* bytes, int length);
// The whole file in a new allocator block (released with MemFree); null when missing.
uint8_t* LoadSave_ReadSaveFile(const char* fileName, int32_t* length);
uint8_t* LoadSave_ReadBundleFile(const char* fileName, int32_t* length);
// The first bytes of a file of the save area or of the game's files, and its
// size, without reading the rest (see Host_ReadFileHead).
bool LoadSave_ReadSaveFileHead(const char* fileName, void* out, size_t room, size_t* got, int64_t* fileSize);
bool LoadSave_ReadBundleFileHead(const char* fileName, void* out, size_t room, size_t* got, int64_t* fileSize);
bool LoadSave_SaveFileExists(const char* fileName);
bool LoadSave_BundleFileExists(const char* fileName);
