// The current draw colour (red in the low byte) and the colour a game starts
// drawing with; the game options can set both.
#pragma once
#include <cstdint>

extern uint32_t g_DrawColour;
extern uint32_t g_GameStartDrawColour;
