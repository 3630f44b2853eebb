#include "sprite/Sprite_Main.h"

// No sprites are loaded until the sprite table exists.
int Sprite_Find(const char* name) { return -1; }

void Sprite_Free() {}


void Sprite_InitTextures() {}
// The sprite table is not loaded yet, so no index holds a sprite.
CSprite* Sprite_Data(int index) { return nullptr; }
bool Sprite_Exists(int index) { return Sprite_Data(index) != nullptr; }
