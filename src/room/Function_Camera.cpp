#include "room/Function_Camera.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitCameraFunctions() {}
