// The whole audio system's start, per-frame entry and end: the engine and the
// older sound layer share one output, which the SoundHardware object starts
// and ends. Beside it, the older layer's back end: handles, each holding a
// sample (one buffer played on four sources in turn, with a per-frame volume
// fade) or, for music, nothing but its kind, as music plays by file name.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// An effect's sound: up to four plays of it overlap; a fifth restarts the
// source that started first.
struct SoundSample {
    static constexpr int kSources = 4;
    uint32_t buffer = 0;
    uint32_t sources[kSources] = {};
    int32_t nextSource = 0;
    float volume = 1.0f;
    float volumeStep = 0.0f;
    int32_t fadeFrames = 0;
};

class SoundHardware {
public:
    // Starts the output (nothing while sound is off).
    static void Init();
    // Ends the engine, the music and the output (only after a start).
    static void Quit();
    // Prints the output's and the WAVE reader's pending errors.
    static void CheckErrors();
    // The older layer's fades, once a frame.
    void Tick();

    // A sample of a whole RIFF WAVE file; null when it cannot be decoded.
    static std::unique_ptr<SoundSample> Load(const uint8_t* bytes, int32_t length);
    // Stops the sample and gives its sources and buffer back.
    static void Free(SoundSample* sample);
    void Play(SoundSample* sample, bool loop);
    void SetMasterVolume(float volume) { masterVolume = volume; }
    static void Stop(SoundSample* sample);
    static bool Playing(const SoundSample* sample);
    // A fade to the volume over the milliseconds, counted in whole frames of
    // the game's speed (at least one); null fades the music.
    static void SetVolume(SoundSample* sample, float volume, int32_t milliseconds);
    // Music, one piece at a time; a MIDI name plays the MP3 of that name.
    static void PlayMP3(const char* file, bool loop);
    static void PlayMIDI(const char* file, bool loop);
    static void StopMusic();
    static bool PlayingMP3();

    float masterVolume = 1.0f;
};

// Made by Sound_StartHardware, kept for the program's life (null before).
extern SoundHardware* g_pSoundHardware;

// Begins opening the output while the rest of start-up goes on; the output
// is the one Sound_StartHardware then starts (Sound_End closes it when the
// game ends before that).
void Sound_StartOpeningOutput();
// Game preparation: makes the SoundHardware object, starts the output and
// hands the object to the engine.
void Sound_StartHardware();
// Once a frame, before the step.
void SoundTick();
// At game close; true.
bool Sound_End();

// ---- The older layer's handles (never reused) ----

// A new handle of the kind (3 is kept as 1, music).
int32_t Sound_AllocHandle(int32_t kind);
// A handle whose sample is the AUDO entry {u32 length; bytes}; music and a
// missing entry load nothing.
int32_t Sound_LoadFromData(const uint8_t* entry, int32_t kind);
// A handle whose sample is the file's bytes, music kinds included.
int32_t Sound_LoadFromStream(const std::vector<uint8_t>& bytes, int32_t kind);
// Gives the handle's sample back; the handle stays taken.
void Sound_ReleaseHandle(int32_t handle);
// Frees every handle's sample and empties the table.
void Sound_ClearHandles();
// The handle's sample, null when none (or a bad handle).
SoundSample* Sound_HandleSample(int32_t handle);

// A file name ending in ".mp3", ".mid" or ".midi" plays as music; any other
// plays the handle's sample.
void Sound_PlayHandle(const char* fileName, int32_t handle, bool loop);
void Sound_StopHandle(const char* fileName, int32_t handle);
bool Sound_IsPlayingHandle(const char* fileName, int32_t handle);
void Sound_StopAllHandles();
void Sound_SetHandleVolume(int32_t handle, double volume, int32_t milliseconds);
void Sound_SetMasterVolume(float volume);
