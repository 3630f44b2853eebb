#include "sprite/Sprite_Main.h"

// Nothing of this kind exists yet, so there is nothing to do.
void Sprite_Free() {}
void Background_Free() {}
