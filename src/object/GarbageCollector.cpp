#include "object/GarbageCollector.h"

// Nothing of this kind exists yet, so there is nothing to do.
void GarbageCollect() {}
