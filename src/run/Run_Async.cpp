#include "run/Run_Async.h"

// Nothing posts results yet.
void HandleAsyncEvents() {}
