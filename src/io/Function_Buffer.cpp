#include "io/Function_Buffer.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitBufferFunctions() {}
