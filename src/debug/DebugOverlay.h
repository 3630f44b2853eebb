// The debug overlay.
#pragma once
#include <cstdint>

// Prints the lowest, highest and mean frame rate on the release console.
void DebugOverlay_PrintFPSStats();

// The overlay's flag word: 2 shows the overlay ("-debug", show_debug_overlay),
// 16 the audio lines ("-audiodebug").
constexpr int32_t DEBUG_OVERLAY_SHOWN = 2;
extern int32_t g_DebugOverlayFlags;

// The game's version line shows g_Options.versionMajor/Minor (code/Option.h).

// Clears the per-frame counters (the batch's draw calls among them).
void DebugOverlay_BeginFrame();
// Draws the overlay at the end of a frame while it is shown.
void DebugOverlay_Draw();
