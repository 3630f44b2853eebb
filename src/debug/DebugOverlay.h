// The debug overlay.
#pragma once
#include <cstdint>

// Prints the lowest, highest and mean frame rate on the release console.
void DebugOverlay_PrintFPSStats();

// The game's version as its named options "VersionMajor" and "VersionMinor"
// give it (shown on the overlay's game line).
extern int32_t g_GameVersionMajor;
extern int32_t g_GameVersionMinor;
