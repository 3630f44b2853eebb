#include "object/Path_Main.h"

// No paths are loaded until the path table exists.
int Path_Find(const char* name) { return -1; }

// Nothing of these kinds exists yet either, so there is nothing to do.
void Path_ClearGlobals() {}

void Path_Free() {}
