#include "debug/DebugOverlay.h"

#include "graphics/VertexBatch.h"

int32_t g_DebugOverlayFlags = 0;

// Nothing of this kind exists yet, so there is nothing to do.
void DebugOverlay_PrintFPSStats() {}


void DebugOverlay_BeginFrame() { g_DrawCallCount = 0; }

// The overlay's text needs the built-in font image, which is not loaded yet.
void DebugOverlay_Draw() {}
