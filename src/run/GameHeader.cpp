/*
 * Holds the game header's option flags, zero until set.
 */
#include "run/GameHeader.h"

uint32_t g_GameHeaderOptionFlags = 0;
