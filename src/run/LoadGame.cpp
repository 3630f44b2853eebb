#include "run/LoadGame.h"

#include "base/MemoryManager.h"
#include "run/GameHeader.h"

GameLinkRecord* g_pGameLinkRecord = nullptr;
uint8_t* g_pGameImage = nullptr;
size_t g_GameImageSize = 0;
int32_t g_BytecodeVersion = 0;
bool g_CodeChunkPresent = false;
const uint32_t* g_pCodeChunkOffsets = nullptr;
int32_t g_CodeCount = 0;
int32_t g_DebugInfoCount = 0;
const char* const* g_DebugSourceTexts = nullptr;
const uint32_t* const* g_DebugLineTables = nullptr;
bool g_BytecodeCurrentForms = false;
int32_t g_FormatMarker = 0;
uint32_t g_StringCount = 0;
const uint8_t* g_pStringOffsets = nullptr;
uint64_t g_CodeChunkStart = 0;
uint64_t g_CodeChunkLength = 0;
uint8_t* g_pTexturePageChunk = nullptr;
uint32_t g_TexturePageChunkLength = 0;
int32_t* g_TextureIds = nullptr;
int32_t g_TextureCount = 0;

void LoadGame_Free() {
    MEM_FREE(g_TextureIds);
    g_TextureIds = nullptr;
    g_TextureCount = 0;
    g_pTexturePageChunk = nullptr;
    g_TexturePageChunkLength = 0;
    g_StringCount = 0;
    g_pStringOffsets = nullptr;
    g_CodeChunkStart = g_CodeChunkLength = 0;
    g_CodeChunkPresent = false;
    g_pCodeChunkOffsets = nullptr;
    g_CodeCount = 0;
    g_BytecodeVersion = 0;
    g_BytecodeCurrentForms = false;
    GameHeader_Reset();
}
