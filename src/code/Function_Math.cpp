#include "code/Function_Math.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitMathFunctions() {}
