#include "sound/Sound_Main.h"

// No sounds are loaded until the sound table exists.
int Sound_Find(const char* name) { return -1; }

// No sound is loaded yet, so every sound is ready.
bool Sound_Prepare() { return true; }

void Sound_ClearHandles() {}
void Sound_ClearMusicName() {}
void Music_Stop() {}
void Sound_Free() {}
