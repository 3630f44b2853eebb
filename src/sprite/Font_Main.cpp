#include "sprite/Font_Main.h"

// No fonts are loaded until the font table exists.
int Font_Find(const char* name) { return -1; }
