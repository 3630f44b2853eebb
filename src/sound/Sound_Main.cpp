#include "sound/Sound_Main.h"

// No sounds are loaded until the sound table exists.
int Sound_Find(const char* name) { return -1; }

void Sound_Start() {}

// No sound is loaded yet, so every sound is ready.
bool Sound_Prepare() { return true; }
