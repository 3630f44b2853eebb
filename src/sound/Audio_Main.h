// Audio resources of the sound system.
#pragma once

// Index of the audio resource of that exact name, -1 when none.
int Audio_Find(const char* name);

// Stops every playing sound.
void Audio_StopAll();
// Frees the sound table.
void Sound_Free();
// Enters the group's built-ins into the registry.
void InitSoundFunctions();

class SoundHardware {
public:
    // Shuts the sound hardware down (nothing when audio is off).
    static void Quit();
};

// Advances the audio system by one frame.
void SoundTick();
