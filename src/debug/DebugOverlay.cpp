#include "debug/DebugOverlay.h"

// Nothing of this kind exists yet, so there is nothing to do.
void DebugOverlay_PrintFPSStats() {}

