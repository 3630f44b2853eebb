/*
 * Holds the run's one header record, finds the room order's byte offset by bytecode version, and
 * puts the record back to its defaults.
 */
#include "code/GameHeader.h"

#include "base/MemoryManager.h"

GameHeader g_GameHeader;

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
    MEM_FREE(g_GameHeader.configName);
    MEM_FREE(g_GameHeader.roomOrder);
    GameHeader fresh;
    fresh.gameId = g_GameHeader.gameId;
    // The name's block is not freed above, so its pointer must carry over or the block would leak.
    fresh.gameName = g_GameHeader.gameName;
    fresh.windowWidth = g_GameHeader.windowWidth;
    fresh.windowHeight = g_GameHeader.windowHeight;
    g_GameHeader = fresh;
}
