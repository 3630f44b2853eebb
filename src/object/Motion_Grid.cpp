#include "object/Motion_Grid.h"

// Nothing of this kind exists yet, so there is nothing to do.
void MPGrid_Free() {}
