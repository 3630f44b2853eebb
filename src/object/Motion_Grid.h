// Motion-planning grids.
#pragma once

// Frees every motion-planning grid.
void MPGrid_Free();
