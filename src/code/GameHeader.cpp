#include "code/GameHeader.h"

#include <cstring>

#include "base/MemoryManager.h"

uint32_t g_GameHeaderOptionFlags = 0;
const uint8_t* g_pGameHeader = nullptr;
bool g_HeaderNoDebug = false;
uint8_t g_GameGuid[16] = {};
char* g_ConfigName = nullptr;
const char* g_DisplayName = nullptr;
uint32_t g_GameMajorVersion = 0, g_GameMinorVersion = 0, g_GameRelease = 0, g_GameBuild = 0;
uint8_t g_GameIdentifier[16] = {};
uint64_t g_GameTimeStamp = 0;
uint64_t g_TargetMask = 0;
uint64_t g_UsageFlags = ~0ull;
uint32_t g_SteamAppId = 0;
uint32_t g_DebuggerPort = 6502;
int32_t g_RoomOrderCount = 0;
int32_t* g_RoomOrder = nullptr;
float g_HeaderGameSpeed = 0.0f;
const uint8_t* g_pUsageReportBlock = nullptr;

uint32_t GameHeader_RoomOrderOffset(int32_t bytecodeVersion) {
    // Each version added fields in front of the room order.
    if (bytecodeVersion < 8) return 36;
    if (bytecodeVersion < 10) return 100;
    if (bytecodeVersion == 10) return 104;
    if (bytecodeVersion == 11) return 112;
    if (bytecodeVersion == 12) return 120;
    if (bytecodeVersion == 13) return 124;
    return 128;
}

void GameHeader_Reset() {
    MEM_FREE(g_ConfigName);
    MEM_FREE(g_RoomOrder);
    g_ConfigName = nullptr;
    g_RoomOrder = nullptr;
    g_RoomOrderCount = 0;
    g_GameHeaderOptionFlags = 0;
    g_pGameHeader = nullptr;
    g_HeaderNoDebug = false;
    memset(g_GameGuid, 0, sizeof g_GameGuid);
    g_DisplayName = nullptr;
    g_GameMajorVersion = g_GameMinorVersion = g_GameRelease = g_GameBuild = 0;
    memset(g_GameIdentifier, 0, sizeof g_GameIdentifier);
    g_GameTimeStamp = 0;
    g_TargetMask = 0;
    g_UsageFlags = ~0ull;
    g_SteamAppId = 0;
    g_DebuggerPort = 6502;
    g_HeaderGameSpeed = 0.0f;
    g_pUsageReportBlock = nullptr;
}
