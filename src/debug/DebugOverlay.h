// The debug overlay.
#pragma once

// Prints the lowest, highest and mean frame rate on the release console.
void DebugOverlay_PrintFPSStats();
