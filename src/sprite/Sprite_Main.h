// Sprite resources: the table of sprites of the game image.
#pragma once

// Index of the sprite of that exact name, -1 when none.
int Sprite_Find(const char* name);

// Deletes every sprite and empties the table (the start of a game).
void Sprite_Init();
// Frees every sprite.
void Sprite_Free();
// Makes the device textures of the loaded sprites (none are loaded yet).
void Sprite_InitTextures();

class CSprite;
// The sprite of that index, or null when the index holds none.
CSprite* Sprite_Data(int index);
bool Sprite_Exists(int index);
int Sprite_Count();
// Appends a slot holding an empty sprite; returns its index.
int Sprite_CreateEmpty();
// Deletes the sprite and empties its slot; indices are never reused. False
// when no sprite is there.
bool Sprite_Delete(int index);
