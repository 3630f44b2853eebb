// Sprite resources: the table of sprites of the game image.
#pragma once

// Index of the sprite of that exact name, -1 when none.
int Sprite_Find(const char* name);

// Frees every sprite.
void Sprite_Free();
// Makes the device textures of the loaded sprites (none are loaded yet).
void Sprite_InitTextures();

class CSprite;
// The sprite of that index, or null when the index holds none.
CSprite* Sprite_Data(int index);
bool Sprite_Exists(int index);
