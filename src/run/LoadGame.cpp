#include "run/LoadGame.h"

GameLinkRecord* g_pGameLinkRecord = nullptr;
uint8_t* g_pGameImage = nullptr;
size_t g_GameImageSize = 0;
int32_t g_BytecodeVersion = 0;
int32_t g_GlobalVariableCount = 0;
bool g_CodeChunkPresent = false;
const uint32_t* g_pCodeChunkOffsets = nullptr;
int32_t g_CodeCount = 0;
int32_t g_DebugInfoCount = 0;
const char* const* g_DebugSourceTexts = nullptr;
const uint32_t* const* g_DebugLineTables = nullptr;
int32_t g_InstanceVariableCount = 0;
bool g_ScriptObjectMode = false;
