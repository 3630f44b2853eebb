#include "run/LoadGame.h"

#include <cstdio>
#include <cstring>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "code/Option.h"
#include "code/Script_Main.h"
#include "game/CompiledCode.h"
#include "host/Dialog.h"
#include "io/OpenFile.h"
#include "run/GameHeader.h"
#include "run/GlobalInit.h"
#include "run/Korvane_Main.h"
#include "run/Korvane_StartUp.h"
#include "run/Window.h"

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
    g_ScriptObjectMode = false;
    GameHeader_Reset();
}

char* g_GameName = nullptr;
int32_t g_DefaultWindowWidth = 1024;
int32_t g_DefaultWindowHeight = 768;

namespace {

// Reads the whole file into an allocator block; false when it cannot.
bool ReadWholeFile(const char* path, uint8_t*& data, size_t& size) {
    FILE* file = OpenFileUTF8(path, "rb");
    if (!file) return false;
    bool ok = fseek(file, 0, SEEK_END) == 0;
    long length = ok ? ftell(file) : -1;
    ok = ok && length >= 0 && fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        data = static_cast<uint8_t*>(MEM_ALLOC(length > 0 ? (size_t)length : 1));
        ok = fread(data, 1, (size_t)length, file) == (size_t)length;
        if (!ok) data = static_cast<uint8_t*>(MemFree(data), nullptr);
        size = ok ? (size_t)length : 0;
    }
    fclose(file);
    return ok;
}

// Without a game to return to the run ends with exit code 1.
bool NoGame() {
    if (g_GameChangeReturns) {
        RequestGameEnd();
    } else {
        g_ExitCode = 1;
    }
    return false;
}

// A compiled game carried by the program brings its image along.
bool TakeCompiledGameImage() {
    if (!CompiledGame_Link() || !CompiledGame_TakeImage(&g_pGameImage, &g_GameImageSize)) return false;
    g_DebugConsole->Output("Using the game image carried by the program (%d)\n", (int)g_GameImageSize);
    return true;
}

bool ReportIffImage() {
    if (g_GameImageSize >= 4 &&
        (memcmp(g_pGameImage, "FORM", 4) == 0 || memcmp(g_pGameImage, "MROF", 4) == 0)) {
        g_DebugConsole->Output("IFF wad found\n");
    }
    return true;
}

}  // namespace

bool RunnerLoadGame() {
    if (TakeCompiledGameImage()) return ReportIffImage();
    g_DebugConsole->Output("RunnerLoadGame: %s\n", g_GameFilePath ? g_GameFilePath : "(null)");
    if (!g_GameFilePath || g_GameFilePath[0] == '\0') {
        fprintf(stderr, "korvane: no game to run (no data.win beside the program and no -game file)\n");
        return NoGame();
    }
    g_DebugConsole->Output("Reading File %s\n", g_GameFilePath);
    if (!ReadWholeFile(g_GameFilePath, g_pGameImage, g_GameImageSize)) {
        g_ThirdConsole->Output("FAILED to load File %s\n", g_GameFilePath);
        char message[1024];
        snprintf(message, sizeof message, "Unable to find game!!: %s", g_GameFilePath);
        fprintf(stderr, "korvane: %s\n", message);
        if (!g_Headless) Host_MessageBox(Window_GetCaption(), message);
        return NoGame();
    }
    g_DebugConsole->Output("Loaded File %s(%d)\n", g_GameFilePath, (int)g_GameImageSize);
    return ReportIffImage();
}

// The device is made by the graphics layer once it exists.
bool Graphics_Startup() { return true; }

bool LoadGameData() {
    g_DebugConsole->Output("LoadGameData()\n");
    return LoadGameChunks(g_pGameImage, g_GameImageSize);
}

// Scripts are bound to their code (and the global initialisers run) here;
// the other resource kinds prepare themselves as they load.
bool PrepareGame() { return Script_Prepare(); }

void Runner_FreeGameData() {
    MemFree(g_pGameImage);
    g_pGameImage = nullptr;
    g_GameImageSize = 0;
    GlobalObject_Free();
    CompiledGame_Free();
}
int32_t g_InstanceVariableCount = 0;
bool g_ScriptObjectMode = false;
