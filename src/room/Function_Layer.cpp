#include "room/Function_Layer.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitLayerFunctions() {}
