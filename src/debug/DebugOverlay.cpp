#include "debug/DebugOverlay.h"

#include "graphics/VertexBatch.h"


// Nothing of this kind exists yet, so there is nothing to do.
void DebugOverlay_PrintFPSStats() {}



// The overlay's text needs the built-in font image, which is not loaded yet.
void DebugOverlay_Draw() {}
