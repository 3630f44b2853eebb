#include "sprite/Font_Main.h"

int32_t g_FontTexturePageSize = 1024;

// No fonts are loaded until the font table exists.
int Font_Find(const char* name) { return -1; }

// Nothing of these kinds exists yet either, so there is nothing to do.
void Font_Shutdown() {}
void TextState_Reset() {}
void TextState_Free() {}

void Font_InitTextures() {}
