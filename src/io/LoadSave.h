// The save area and the game's own files. Every file name a script or a
// subsystem hands to the file layer passes one of two rules before the
// system sees it: the read rule finds the game's files beside the game, the
// write rule maps every name into the save area. Names that point anywhere
// else are refused unless a whitelist admits them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// ---- The roots ----

// The save area (the save prefix) and the game's folder, which is both the
// game directory and working_directory; set at start-up.
void LoadSave_SetSaveArea(const char* directory);
void LoadSave_SetBundleDirectory(const char* directory);
const char* LoadSave_GetSaveArea();
const char* LoadSave_GetBundleDirectory();
// working_directory as scripts read it: the game's folder with its '/'.
const char* LoadSave_GetWorkingDirectory();

// ---- Whitelists ----

struct WhitelistEntry {
    WhitelistEntry* next;
    char* path;      // a file's full path, or a folder
    uint8_t prefix;  // 1: admits every name that begins with path
};
// What the run's files may reach: the files the user picked in a file
// dialog and folders other parts opened (newest first), and the roots, kept
// without a trailing '/' ("/" itself excepted) and empty when unset.
struct FileAccess {
    WhitelistEntry* readable = nullptr;
    WhitelistEntry* writable = nullptr;
    std::string saveArea;
    std::string gameDirectory;
    std::string workingDirectory;  // the game's folder with its '/'
};
extern FileAccess g_FileAccess;

void Whitelist_Add(WhitelistEntry** list, const char* path, bool prefix);
// Exact entries by the whole text, prefix entries by their length; letters
// compare without case.
bool Whitelist_Match(const WhitelistEntry* list, const char* path);
// Only prefix entries are tried.
bool Whitelist_MatchFolder(const WhitelistEntry* list, const char* path);
// Frees both lists.
void Whitelist_FreeAll();
// The end of a run: the lists freed and the roots unset.
void LoadSave_FreeAll();

// ---- The rules ----

// The read rule: the resolved path among the game's files in out (room
// bytes); false, with out empty, when the name leads nowhere.
bool LoadSave_BundlePath(char* out, int room, const char* fileName);
// The write rule: the resolved path in the save area; false, with out empty
// and the refusal printed, for a name outside it.
bool LoadSave_SavePath(char* out, int room, const char* fileName);

// True when the path (resolved by a rule) is the save area or lies in it.
bool LoadSave_InsideSaveArea(const char* path);

// ---- Whole files ----

// The file at the path (used unchanged) in a new allocator block released
// with MemFree (one byte for an empty file); null when it cannot be read.
uint8_t* LoadSave_ReadFileWhole(const char* path, int32_t* length);
bool LoadSave_CanOpenRead(const char* path);
uint8_t* LoadSave_ReadSaveFile(const char* fileName, int32_t* length);
uint8_t* LoadSave_ReadBundleFile(const char* fileName, int32_t* length);
// The first bytes of a file of the save area or of the game's files, and its
// size, without reading the rest (see Host_ReadFileHead).
bool LoadSave_ReadSaveFileHead(const char* fileName, void* out, size_t room, size_t* got, int64_t* fileSize);
bool LoadSave_ReadBundleFileHead(const char* fileName, void* out, size_t room, size_t* got, int64_t* fileSize);
bool LoadSave_SaveFileExists(const char* fileName);
bool LoadSave_BundleFileExists(const char* fileName);
// Writes the bytes to the file the write rule gives, creating its folders
// and replacing it whole; false, with a line on the release console saying
// why, when it could not be written (a file that was there stays as it was).
bool LoadSave_WriteSaveFile(const char* fileName, const void* bytes, int length);
// True when a write of the resolved path would be let in (see
// Host_CanWriteFile); else false with a line on the release console.
bool LoadSave_CanWritePath(const char* path);
// Removes, in the whole save area, the temporaries that writes killed in
// earlier runs left behind.
void LoadSave_RemoveStaleTemporaries();
// Deletes the file the write rule gives; true when it was deleted.
bool LoadSave_DeleteSaveFile(const char* fileName);
