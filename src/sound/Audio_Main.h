// Sounds and the audio system.
#pragma once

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
