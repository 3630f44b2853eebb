#include "sprite/Sprite_Main.h"

// Nothing of this kind exists yet, so there is nothing to do.
void Sprite_Free() {}
void Background_Free() {}

// The sprite table is not loaded yet, so no index holds a sprite.
CSprite* Sprite_Data(int index) { return nullptr; }
