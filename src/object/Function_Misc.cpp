#include "object/Function_Misc.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitMiscFunctions() {}
