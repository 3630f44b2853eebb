#include "sound/Sound_Main.h"

// No sounds are loaded until the sound table exists.
int Sound_Find(const char* name) { return -1; }
