#include "window/Gamepad_Class.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitGamepadFunctions() {}

// No gamepad is read yet, so none is connected.
void Gamepad_AnnounceConnected() {}

// No gamepad back end is open yet: nothing to read or release.
void Gamepad_Update() {}
void Gamepad_Shutdown() {}
