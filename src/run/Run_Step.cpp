#include "run/Run_Step.h"

// Nothing of this kind exists yet, so there is nothing to do.
void ResetDeferredLists() {}
