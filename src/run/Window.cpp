#include "run/Window.h"

// No game window exists yet, so there is nothing to pump or to close.
void PumpMessages() {}
void PostQuitToMainWindow() {}
