#include "room/Function_Resource.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitResourceFunctions() {}
