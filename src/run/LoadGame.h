// Finding, reading and walking the game image, and what the application
// keeps of its options and side files for the run (the image itself and
// what its chunks said live in g_LoadedImage).
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/RunFlags.h"
#include "code/LoadedImage.h"

// The game's options file, parsed (null when there was none), and where it
// and the debug-symbol side file are looked for; allocator-owned.
class IniFile;
extern IniFile* g_pOptionsIni;
extern char* g_OptionsIniPath;
extern char* g_DebugInfoPath;
// The game was read from the game's own files rather than the save area.
extern bool g_ReadFromGameFiles;
// The side file's INST chunk: its count and offset list (null without).
extern uint32_t g_DebugInstanceNameCount;
extern const uint8_t* g_pDebugInstanceNames;

// Finds and reads the game image. False when there is no game: the reason
// was shown, and the run ends with exit code 1 unless the game was entered
// through a returning game change (then the game end is requested).
bool RunnerLoadGame();
// The pre-pass over the image: records the image, the strings, the header
// (registering every built-in group there), the code chunk and the
// variables. False when the container is malformed or a chunk it reads is
// (the reason is on the release console).
bool Code_Load(uint8_t* image, size_t size);
// Walks the debug-symbol side file (kept until the game ends); true.
bool DebugInfo_Load(uint8_t* data, size_t size);
// Changes the display mode when the options ask for it, starts the graphics
// device and makes the textures; false when the device cannot start.
bool Graphics_Startup();
// The display mode the option codes name; -1 for a part left unchanged.
struct DisplayModeRequest {
    int width, height, frequency, depth;
};
DisplayModeRequest DisplayMode_FromOptionCodes(int depthCode, int resolutionCode, int frequencyCode);
// Walks the image's chunks; false when the game cannot be loaded.
bool LoadGameData();
// Prepares every resource kind; false after showing what failed.
bool PrepareGame();
// The message of the preparation step that last failed ("" when none did).
const char* PrepareGame_Failure();
// Releases the loaded game.
void Runner_FreeGameData();

// Bytecode 15 and later: the current forms of the CODE, VARI and FUNC chunks.
constexpr int32_t BYTECODE_CURRENT_FORMS = 15;

// The chunk walk: every chunk to the loader of its tag. False for a null or
// malformed image, a failing loader, or a non-empty chunk of unknown tag.
bool LoadGameChunks(uint8_t* image, size_t size);
// Frees what the loader allocated (texture ids, header copies).
void LoadGame_Free();
