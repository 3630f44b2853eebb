#include "object/Path_Main.h"

// Nothing of this kind exists yet, so there is nothing to do.
void Path_ClearGlobals() {}
