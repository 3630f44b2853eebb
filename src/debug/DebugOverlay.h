// The debug overlay.
#pragma once
#include <cstdint>

// Prints the lowest, highest and mean frame rate on the release console.
void DebugOverlay_PrintFPSStats();

// The game's version line shows g_GameVersionMajor/Minor (code/Option.h).
