#include "code/Variable_Main.h"

// Nothing of this kind exists yet, so there is nothing to do.
void Variable_BuiltIn_Init() {}
void Variable_Free() {}
