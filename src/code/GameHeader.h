// What the header chunk of the game image tells the runtime for the run.
#pragma once
#include <cstdint>

// The header's option flags (2 for bytecode before 8).
extern uint32_t g_GameHeaderOptionFlags;
constexpr uint32_t GAME_OPTION_FULL_SCREEN = 0x1;
constexpr uint32_t GAME_OPTION_VSYNC = 0x2;
constexpr uint32_t GAME_OPTION_SOFTWARE_VERTICES = 0x4;
constexpr uint32_t GAME_OPTION_INTERPOLATE = 0x8;
constexpr uint32_t GAME_OPTION_KEEP_ASPECT = 0x10;
constexpr uint32_t GAME_OPTION_SHOW_CURSOR = 0x20;
constexpr uint32_t GAME_OPTION_RESIZABLE = 0x40;
constexpr uint32_t GAME_OPTION_NO_EXTERNAL_CALLS = 0x1000;
constexpr uint32_t GAME_OPTION_ROAMING_SAVES = 0x2000;
constexpr uint32_t GAME_OPTION_BORDERLESS = 0x4000;
// Bit 15: variable-list (script-object) mode for the whole run.
constexpr uint32_t GAME_OPTION_VARIABLE_LIST_MODE = 0x8000;

// Variable-list mode: objects carry named variable lists, instances carry
// accessors, the collector runs. The header's flag is the only record of it.
inline bool VariableListMode() { return (g_GameHeaderOptionFlags & GAME_OPTION_VARIABLE_LIST_MODE) != 0; }

// The header chunk's payload (null before one is read).
extern const uint8_t* g_pGameHeader;
extern bool g_HeaderNoDebug;          // debugger event tags are not sent
// The game id is g_GameId (run/Korvane_StartUp.h).
extern uint8_t g_GameGuid[16];
extern char* g_ConfigName;            // a copy; null when the header has none
// The project name is copied to g_LoadedImage.gameName (run/LoadGame.h).
extern const char* g_DisplayName;     // in the image; null: the default caption
extern uint32_t g_GameMajorVersion, g_GameMinorVersion, g_GameRelease, g_GameBuild;
// The default window size is g_LoadedImage.defaultWindowWidth/Height (run/LoadGame.h):
// 800 x 480 before bytecode 8.
extern uint8_t g_GameIdentifier[16];
extern uint64_t g_GameTimeStamp;
extern uint64_t g_TargetMask;
extern uint64_t g_UsageFlags;         // all ones before bytecode 12; bit 2: gamepad polling
extern uint32_t g_SteamAppId;
extern uint32_t g_DebuggerPort;
// Room order: g_RoomOrderCount room indices (an owned copy).
extern int32_t g_RoomOrderCount;
extern int32_t* g_RoomOrder;
// Version-2 data from bytecode 14: game speed and the usage-report block
// ({u32 flag; 16 bytes}; null without the block).
extern float g_HeaderGameSpeed;
extern const uint8_t* g_pUsageReportBlock;
// The header's instance-id and tile-id counters go to the room table
// (SetLastInstanceID, SetLastTileID in room/Room_Main.h).

// Offset of the room order's count in the header for a bytecode version.
uint32_t GameHeader_RoomOrderOffset(int32_t bytecodeVersion);
// Back to the state before any header was read.
void GameHeader_Reset();
