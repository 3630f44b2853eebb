// What the game loader keeps of the game, its link record and its
// debug-symbol side file for the rest of the run.
#pragma once
#include <cstddef>
#include <cstdint>

struct GameLinkRecord;

// The compiled game's link record; null when the program carries no game.
extern GameLinkRecord* g_pGameLinkRecord;

// The game image, used in place for the whole run.
extern uint8_t* g_pGameImage;
extern size_t g_GameImageSize;
// Bytecode version from the header chunk (15 and later: shared code blocks).
extern int32_t g_BytecodeVersion;
// Number of global variables the game declares (VARI chunk or link record).
extern int32_t g_GlobalVariableCount;

// A CODE chunk was read: bytecode code units can be made.
extern bool g_CodeChunkPresent;
// CODE chunk: g_CodeCount u32 offsets from the image start to entries
// (0 = none). The list lies in the image at any byte position: read each
// word with LoadU32 (run/GameImage.h).
extern const uint8_t* g_pCodeChunkOffsets;
// Number of code units of the game: the CODE count, or the code-table size
// of the link record for compiled code.
extern int32_t g_CodeCount;

// Debug-symbol side file by code index (null arrays without the file): the
// source text of each unit, and its line table {u32 word count; words}.
extern int32_t g_DebugInfoCount;
extern const char* const* g_DebugSourceTexts;
extern const uint32_t* const* g_DebugLineTables;

// From the game header: the game's (project) name, allocator-owned; null
// or empty until a header is read.
extern char* g_GameName;
// The game header's default window size.
extern int32_t g_DefaultWindowWidth;
extern int32_t g_DefaultWindowHeight;

// The game's options file, parsed (null when there was none), and where it
// and the debug-symbol side file are looked for; allocator-owned.
class IniFile;
extern IniFile* g_pOptionsIni;
extern char* g_OptionsIniPath;
extern char* g_DebugInfoPath;
// The first game path of the process, kept across restarts.
extern char* g_FirstGamePath;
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
// Releases the loaded game.
void Runner_FreeGameData();

// Bytecode 15 and later: the current forms of the CODE, VARI and FUNC chunks.
constexpr int32_t BYTECODE_CURRENT_FORMS = 15;
extern bool g_BytecodeCurrentForms;
// Read by the built-in groups as they register (some take other argument
// counts below 800).
extern int32_t g_FormatMarker;

// STRG: the string count and the offset list (null without the chunk).
extern uint32_t g_StringCount;
extern const uint8_t* g_pStringOffsets;
// Payload of the CODE chunk, from the image start (0, 0 without it):
// reference chains of VARI and FUNC must stay inside it.
extern uint64_t g_CodeChunkStart;
extern uint64_t g_CodeChunkLength;
// TPAG payload, kept for the texture chunk's page fix-up (null without it).
extern uint8_t* g_pTexturePageChunk;
extern uint32_t g_TexturePageChunkLength;
// Texture ids of the TXTR entries, in entry order.
extern int32_t* g_TextureIds;
extern int32_t g_TextureCount;

// The chunk walk: every chunk to the loader of its tag. False for a null or
// malformed image, a failing loader, or a non-empty chunk of unknown tag.
bool LoadGameChunks(uint8_t* image, size_t size);
// Frees what the loader allocated (texture ids, header copies).
void LoadGame_Free();

// Number of instance variables the game declares (link record or VARI
// chunk): every instance's slot count.
extern int32_t g_InstanceVariableCount;
// The largest number of locals any code unit declares (VARI chunk): the
// slot count of a locals object made for a unit that gives none.
extern int32_t g_LocalVariableCount;
