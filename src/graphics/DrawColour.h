// The current drawing colour: a vertex colour 0xAARRGGBB whose top byte is
// the current alpha (opaque black at start). The game options may store a
// value directly; g_GameStartDrawColour keeps it for the game start.
#pragma once
#include <cstdint>

extern uint32_t g_DrawColour;
extern uint32_t g_DrawAlpha;  // 0..255
extern uint32_t g_GameStartDrawColour;
