// The whole audio system's start, per-frame entry and end: the engine and the
// older sound layer share one output, which the SoundHardware object starts
// and ends.
#pragma once

class SoundHardware {
public:
    // Starts the output (nothing while sound is off).
    static void Init();
    // Ends the engine and the output (only after a start).
    static void Quit();
    // Prints the output's and the WAVE reader's pending errors.
    static void CheckErrors();
    // The older layer's fades, once a frame.
    void Tick();

    float masterVolume = 1.0f;
};

// Made by Sound_StartHardware, kept for the program's life (null before).
extern SoundHardware* g_pSoundHardware;

// Game preparation: makes the SoundHardware object, starts the output and
// hands the object to the engine.
void Sound_StartHardware();
// Once a frame, before the step.
void SoundTick();
// At game close; true.
bool Sound_End();
