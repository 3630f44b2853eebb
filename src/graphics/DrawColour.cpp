#include "graphics/DrawColour.h"

uint32_t g_DrawColour = 0;
uint32_t g_GameStartDrawColour = 0;
