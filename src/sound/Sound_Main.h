// Sounds of the older sound layer: the table of sounds of the game image.
#pragma once

// Index of the sound of that exact name, -1 when none.
int Sound_Find(const char* name);

// Starts the older sound layer (nothing to start yet).
void Sound_Start();
// Prepares the loaded sounds; false when one cannot be prepared.
bool Sound_Prepare();
