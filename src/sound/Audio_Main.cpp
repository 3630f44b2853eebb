#include "sound/Audio_Main.h"

// No audio resources are loaded until the audio resource table exists.
int Audio_Find(const char* name) { return -1; }
