#include "sprite/Font_Main.h"

// Nothing of this kind exists yet, so there is nothing to do.
void Font_Shutdown() {}
void TextState_Reset() {}
void TextState_Free() {}
