#include "sprite/Background_Main.h"

// No backgrounds are loaded until the background table exists.
int Background_Find(const char* name) { return -1; }
void Background_Free() {}

void Background_InitTextures() {}
