#include "run/Gamepad_Class.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitGamepadFunctions() {}

// No gamepad is read yet, so none is connected.
void Gamepad_AnnounceConnected() {}
