// What the header chunk of the game image tells the runtime for the run.
#pragma once
#include <cstdint>

// The header's option flags (GameHeader::optionFlags).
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

// The header's fields for the run (g_GameHeader). The instance-id and
// tile-id counters go to the room table (SetLastInstanceID, SetLastTileID in
// room/Room_Main.h); whether the game is of the newer format is g_IsVersion2
// (base/RunFlags.h).
struct GameHeader {
    // The chunk's payload (null before one is read).
    const uint8_t* payload = nullptr;
    bool noDebug = false;  // debugger event tags are not sent
    int32_t gameId = 0;
    uint8_t guid[16] = {};
    char* configName = nullptr;  // a copy; null when the header has none
    // The project name, allocator-owned (null or empty until a header is
    // read); the save folder is named after it.
    char* gameName = nullptr;
    const char* displayName = nullptr;  // in the image; null: the default caption
    uint32_t majorVersion = 0, minorVersion = 0, release = 0, build = 0;
    // The default window size: 800 x 480 before bytecode 8.
    int32_t windowWidth = 1024;
    int32_t windowHeight = 768;
    uint32_t optionFlags = 0;  // GAME_OPTION_*; 2 for bytecode before 8
    uint8_t identifier[16] = {};
    uint64_t timeStamp = 0;
    uint64_t targetMask = 0;
    uint64_t usageFlags = ~0ull;  // all ones before bytecode 12; bit 2: gamepad polling
    uint32_t steamAppId = 0;
    uint32_t debuggerPort = 6502;
    // Room order: roomOrderCount room indices (an owned copy).
    int32_t roomOrderCount = 0;
    int32_t* roomOrder = nullptr;
    // Version-2 data from bytecode 14: game speed and the usage-report block
    // ({u32 flag; 16 bytes}; null without the block).
    float gameSpeed = 0.0f;
    const uint8_t* usageReportBlock = nullptr;
};
extern GameHeader g_GameHeader;

// Variable-list mode: objects carry named variable lists, instances carry
// accessors, the collector runs. The header's flag is the only record of it.
inline bool VariableListMode() { return (g_GameHeader.optionFlags & GAME_OPTION_VARIABLE_LIST_MODE) != 0; }

// Offset of the room order's count in the header for a bytecode version.
uint32_t GameHeader_RoomOrderOffset(int32_t bytecodeVersion);
// Back to the state before any header was read; the game id, name and
// window size stay until the next header sets them.
void GameHeader_Reset();
