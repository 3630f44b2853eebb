#include "sound/Audio_Main.h"

// No audio resources are loaded until the audio resource table exists.
int Audio_Find(const char* name) { return -1; }

// Nothing of these kinds exists yet either, so there is nothing to do.
void Audio_StopAll() {}
void Sound_Free() {}
void InitSoundFunctions() {}
void SoundHardware::Quit() {}

// Nothing plays yet, so a frame has nothing to advance.
void SoundTick() {}
