#include "sound/Audio_Main.h"

// Nothing of this kind exists yet, so there is nothing to do.
void Audio_StopAll() {}
void Sound_Free() {}
void InitSoundFunctions() {}
void SoundHardware::Quit() {}

// Nothing plays yet, so a frame has nothing to advance.
void SoundTick() {}
