#include "object/Instance.h"

// Nothing of this kind exists yet, so there is nothing to do.
void Instance_FreeAll() {}
