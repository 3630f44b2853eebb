#include "object/Object_Lists.h"

// Nothing of this kind exists yet, so there is nothing to do.
void ObjectLists_Free() {}
