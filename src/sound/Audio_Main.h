// The audio engine: a pool of output sources, the voices that play on them,
// the sound tables and the per-frame update. Every operation returns at once
// (with the result given beside it) while sound is off ("-noaudio") or the
// game does not use this engine.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/Audio_Class.h"

class SoundHardware;

// Sound id ranges: assets from 0, then buffer sounds, play queues, streams
// and voices, each from its base.
constexpr int32_t AUDIO_BUFFER_SOUND_BASE = 100000;
constexpr int32_t AUDIO_QUEUE_BASE = 200000;
constexpr int32_t AUDIO_STREAM_BASE = 300000;
constexpr int32_t AUDIO_VOICE_BASE = 400000;
constexpr int32_t AUDIO_DEFAULT_SOURCES = 128;

inline bool Audio_IsQueueId(int32_t id) { return id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE; }
inline bool Audio_IsStreamId(int32_t id) { return id >= AUDIO_STREAM_BASE && id < AUDIO_VOICE_BASE; }

// What the engine asks of the application; installed at start-up.
struct AudioHooks {
    // The debug overlay's drawing, for the sync-group panel (colours 0xAARRGGBB):
    // a filled rectangle, and text outlined in black.
    void (*overlayRect)(float x, float y, float width, float height, uint32_t colour) = nullptr;
    void (*overlayText)(float x, float y, uint32_t colour, const char* text) = nullptr;
};
extern AudioHooks g_AudioHooks;

// The engine's state; one record for the program's life. Everything here is
// touched on the main thread only.
struct AudioEngine {
    SoundHardware* hardware = nullptr;  // kept, not used
    std::vector<uint32_t> sources;      // the pool; slot i of `voices` plays on sources[i]
    int32_t sourceCount = AUDIO_DEFAULT_SOURCES;
    int32_t voiceLimit = AUDIO_DEFAULT_SOURCES - 1;
    std::vector<std::unique_ptr<CSoundInstance>> voices;
    int32_t nextVoiceId = AUDIO_VOICE_BASE + 1;  // never reused
    uint32_t defaultListenerMask = 1;
    float plainMaxDistance = 100000.0f;  // of voices without a position
    std::unique_ptr<CAudioListener> listener;
    std::vector<std::unique_ptr<CAudioEmitter>> emitters;
    std::vector<std::unique_ptr<CAudioAsset>> assets;  // a slot may be empty
    std::vector<std::optional<std::string>> assetNames;
    std::vector<std::unique_ptr<CAudioAsset>> bufferSounds;
    std::vector<std::unique_ptr<CAudioAsset>> queues;
    std::vector<std::unique_ptr<CAudioAsset>> streams;
    std::vector<std::unique_ptr<CAudioGroup>> groups;  // by group index
};
extern AudioEngine g_Audio;

// The engine is in use (and sound is not off).
bool Audio_IsEnabled();

// Start-up, the pool and shut-down.
void Audio_Init(SoundHardware* hardware);
void Audio_CreateSources(int32_t count);
// audio_channel_num: rebuilds the pool with count rounded as the built-in
// documents (below 2 is 2; then count + count mod 4).
void Audio_SetChannelCount(int32_t count);
void Audio_Quit();
// The run's end: frees what the game made and puts the engine back to fresh,
// so the next game's ids start again.
void Audio_ResetForRun();
// Once a frame.
void Audio_Tick();
void Audio_DebugDraw();
const char* Audio_GetOutputDeviceName();
// Prints the pending library error, if any, with the label.
void Audio_CheckError(const char* label);

// Lookups.
CAudioAsset* Audio_GetSound(int32_t id);
CSoundInstance* Audio_FindInstance(int32_t voiceId);
// The output source of a voice's slot.
uint32_t Audio_Source(const CSoundInstance* voice);
// Sound gain x the voice's gain x its emitter's gain.
float Audio_EffectiveGain(const CSoundInstance* voice);
// Sets the gain of a voice's source; every write of it goes through here.
void Audio_WriteVoiceGain(CSoundInstance* voice, float gain);

// Voices.
CSoundInstance* Audio_AllocateInstance(int32_t soundId, double priority);
bool Audio_PlayOnSource(CAudioAsset* sound, CSoundInstance* voice);
int32_t Audio_PlaySimpleSound(int32_t soundId, double priority, double loop);
int32_t Audio_PlaySoundAt(int32_t soundId, double x, double y, double z, double falloffReference,
                          double falloffMaximum, double falloffFactor, double loop, double priority);
int32_t Audio_PlaySound(int32_t emitterIndex, int32_t soundId, double loop, double priority);
void Audio_StopInstance(CSoundInstance* voice, bool immediate);
void Audio_ReleaseInstance(CSoundInstance* voice);
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool immediate);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_InstanceIsPlaying(CSoundInstance* voice);
bool Audio_InstanceIsPaused(CSoundInstance* voice);
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
bool Audio_Exists(int32_t id);
int32_t Audio_GetType(int32_t id);

// Gain, pitch and track position.
void Audio_SoundGain(int32_t id, double gain, int32_t milliseconds);
float Audio_SoundGetGain(int32_t id);
void Audio_SoundPitch(int32_t id, double pitch);
float Audio_SoundGetPitch(int32_t id);
float Audio_GetTrackPos(int32_t id);
void Audio_SetTrackPos(int32_t id, double seconds);
// Frames per second the fades count in.
int32_t Audio_FadeFramesPerSecond();

// Sound names and lengths.
int32_t Audio_Find(const char* name);
int32_t Audio_Count();
const char* Audio_NameAt(int32_t index);
const char* Audio_GetName(int32_t id);
float Audio_SoundLength(int32_t id);

// Sync groups: Ogg sounds mixed together on one source.
int32_t Audio_CreateSyncGroup(bool looping);
// The sound's channel in the group; -1 when refused.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);
