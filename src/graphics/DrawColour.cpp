/*
 * Defines the drawing colour, its alpha and the game-start colour.
 */
#include "graphics/DrawColour.h"

uint32_t g_DrawColour = 0xFF000000u;
uint32_t g_DrawAlpha = 255;
uint32_t g_GameStartDrawColour = 0;
