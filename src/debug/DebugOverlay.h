// The debug overlay.
#pragma once
#include <cstdint>

#include "base/RunFlags.h"

// Prints the lowest, highest and mean frame rate on the release console.
void DebugOverlay_PrintFPSStats();

// The overlay's flag word is g_DebugOverlayFlags (base/RunFlags.h).

// The game's version line shows g_Options.versionMajor/Minor (code/Option.h).

// Draws the overlay at the end of a frame while it is shown.
void DebugOverlay_Draw();
