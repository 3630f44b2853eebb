#include "debug/DebugOverlay.h"

int32_t g_DebugOverlayFlags = 0;

// Nothing of this kind exists yet, so there is nothing to do.
void DebugOverlay_PrintFPSStats() {}

