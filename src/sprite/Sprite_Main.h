// Sprite resources: the table of sprites, from the game image's sprite
// chunk and made at run time. Indices are never reused.
#pragma once
#include <cstdint>

class CSprite;

// Index of the sprite of that exact name, -1 when none.
int32_t Sprite_Find(const char* name);
// Deletes every sprite and name (the start of a game).
void Sprite_Init();
// Reads the sprite chunk; false (reported) for a damaged one.
bool Sprite_Load(const uint8_t* payload, uint32_t length);
// Frees every sprite's textures, then every sprite.
void Sprite_Free();
// Makes the device textures and page entries of sprites made at run time.
void Sprite_InitTextures();

// The sprite of that index, or null when the index holds none.
CSprite* Sprite_Data(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_Count();
// The name, or "<undefined>" when the sprite does not exist.
const char* Sprite_Name(int32_t index);
// Appends a slot holding an empty sprite; returns its index.
int Sprite_CreateEmpty();
// A new slot holding a copy; -1 when the source does not exist.
int Sprite_Duplicate(int index);
// Copies source into destination (keeping its index and name); false when
// either index is invalid or the source slot is empty.
bool Sprite_Assign(int destination, int source);
// Deletes the sprite and empties its slot; indices are never reused. False
// when no sprite is there.
bool Sprite_Delete(int index);

// Sprites from image files (PNG, JPEG, GIF by signature; ".zzs" vector
// files for adds) of the save area or the game's own files, the image cut
// into `frames` frames side by side. Adds give the new index or -1 (the slot
// given back); replaces give whether the load succeeded.
int Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth, bool preload,
               int32_t xorigin, int32_t yorigin);
bool Sprite_Replace(int index, const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth,
                    bool preload, int32_t xorigin, int32_t yorigin);
int Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xorigin, int32_t yorigin);
bool Sprite_ReplaceAlpha(int index, const char* name, int32_t frames, bool precise, bool preload, int32_t xorigin,
                         int32_t yorigin);
