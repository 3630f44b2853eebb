// The older sound layer: the sounds of games that do not use the audio engine.
// Its table and music player are not built yet; its entries keep their place
// in start-up and shut-down.
#pragma once

// Index of the sound of that exact name, -1 when none.
int Sound_Find(const char* name);

// Prepares the loaded sounds; false when one cannot be prepared.
bool Sound_Prepare();
// Empties the table of sound handles.
void Sound_ClearHandles();
// Forgets the name of the music last played.
void Sound_ClearMusicName();
// Stops the music.
void Music_Stop();
// Frees the sound table.
void Sound_Free();
