#include "object/Function_Action.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitActionFunctions() {}
