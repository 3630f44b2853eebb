// Background resources: the table of backgrounds of the game image.
#pragma once

// Index of the background of that exact name, -1 when none.
int Background_Find(const char* name);
// Frees every background.
void Background_Free();
// Makes the device textures of the loaded backgrounds (none are loaded yet).
void Background_InitTextures();
