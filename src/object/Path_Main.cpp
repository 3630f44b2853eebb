#include "object/Path_Main.h"

// No paths are loaded until the path table exists.
int Path_Find(const char* name) { return -1; }
