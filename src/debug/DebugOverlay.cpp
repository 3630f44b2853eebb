#include "debug/DebugOverlay.h"

// Nothing of this kind exists yet, so there is nothing to do.
void DebugOverlay_PrintFPSStats() {}

int32_t g_GameVersionMajor = 0;
int32_t g_GameVersionMinor = 0;
