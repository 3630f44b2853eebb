// The debug overlay: over each finished frame, a strip of timing bars from
// the frame's markers with the frame-rate line, and a hidden menu panel
// opened by tapping two patterns on a 10 x 10 grid. Every frame it also
// keeps the lowest, highest and running mean frame rate, printed at
// shut-down.
#pragma once
#include <cstdint>

#include "base/RunFlags.h"

// The overlay's flag word is g_DebugOverlayFlags (base/RunFlags.h):
constexpr int32_t DEBUG_OVERLAY_MENU = 1;
constexpr int32_t DEBUG_OVERLAY_SWITCHES = 8;
constexpr int32_t DEBUG_OVERLAY_AUDIO = 16;
constexpr int32_t DEBUG_OVERLAY_SYNC_GROUPS = 32;

// Marker colours (0xAABBGGRR, as scripts write colours).
constexpr uint32_t DEBUG_MARKER_TOTAL = 0xFF000080;
constexpr uint32_t DEBUG_MARKER_WAIT = 0xFF804040;
constexpr uint32_t DEBUG_MARKER_UPDATE = 0xFF0000FF;
constexpr uint32_t DEBUG_MARKER_DRAW = 0xFF00FFFF;

// Opens a timing marker (starting the overlay's frame when it has not
// begun); markers past 1024 in a frame are not kept.
void DebugOverlay_BeginMarker(uint32_t colour, const char* label);
// Closes the innermost open marker; nothing when none is open.
void DebugOverlay_EndMarker();

// The overlay pass, once a frame before the present: frame-rate statistics,
// the menu's taps, then what the flags ask to be drawn.
void DebugOverlay_Draw();

// Lowest, highest and mean frame rate, counted from the 102nd pass.
struct DebugOverlayStats {
    int32_t minimum, maximum, average;
};
// Prints the statistics between two lines of dashes on the release console.
void DebugOverlay_PrintFPSStats();
// The end of a run: the statistics and markers start again, and the font,
// the device's, is made again by the next device.
void DebugOverlay_Reset();

// Drawing for panels of other layers while the overlay draws (colours
// 0xAARRGGBB, back-buffer pixels): a filled rectangle, and text in the
// built-in font with a one-pixel outline.
void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t argb);
void DebugOverlay_PrintOutlined(float x, float y, uint32_t outlineArgb, uint32_t argb, const char* text);
