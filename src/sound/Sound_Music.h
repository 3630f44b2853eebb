// The older layer's music: one MP3 piece at a time, driven through the
// media-command service by the command strings the layer has always sent
// ("open \"<path>\" type mpegvideo alias MediaFile<n>", ...). Every failing
// command prints its message with the service's error text; the next is sent
// all the same.
#pragma once
#include <cstdint>

// Opens the file beside the game (through the read rule) under the next
// alias number and plays it at the music volume. A name holding a quote is
// refused and prints why.
void Music_Play(const char* file, bool loop);
// Stops and closes the open piece, finished or not.
void Music_Stop();
// The open piece's volume, clamped to 0 ... 1.
void Music_SetVolume(float volume);
bool Music_IsPlaying();
// Playing or paused.
bool Music_IsActive();

// The music volume's fade, stepped once a frame.
void Music_StartFade(float volume, int32_t frames);
void Music_Tick();
// Back to volume 1 with no fade and no piece (at each start).
void Music_Reset();
