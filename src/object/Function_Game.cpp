#include "object/Function_Game.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitGameFunctions() {}
