// What the header chunk of the game image tells the runtime for the run.
#pragma once
#include <cstdint>

// The header's option flags.
extern uint32_t g_GameHeaderOptionFlags;
// Bit 15: variable-list (script-object) mode for the whole run.
constexpr uint32_t GAME_OPTION_VARIABLE_LIST_MODE = 0x8000;
