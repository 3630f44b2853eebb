// The engine's state, start-up, pool, per-frame update, shut-down and the
// sound lookups.
#include "sound/Audio_Main.h"

#include <cstring>

#include "base/Console.h"
#include "base/GameSpeed.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "code/Option.h"
#include "host/audio/AudioDevice.h"
#include "base/Timing.h"
#include "sound/Audio_Buffer.h"
#include "sound/Audio_Group.h"
#include "sound/Audio_Ogg.h"

AudioHooks g_AudioHooks;
AudioEngine g_Audio;

namespace {

constexpr int32_t kOggThreads = 4;

audio::AudioDevice& Device() { return audio::Device(); }

CAudioAsset* SlotOf(std::vector<std::unique_ptr<CAudioAsset>>& table, int64_t slot) {
    if (slot < 0 || (uint64_t)slot >= table.size()) return nullptr;
    return table[slot].get();
}

// One frame of a fade: from 1.0 with step -0.25 and 4 frames the gain goes 0.75, 0.5, 0.25, 0. The
// limits catch rounding that would carry it past either end.
void AdvanceFade(float& gain, float step, int32_t& frames) {
    gain += step;
    if (gain < 0.0f) gain = 0.0f;
    if (gain > 1.0f) gain = 1.0f;
    --frames;
}

void AdvanceSoundFades(std::vector<std::unique_ptr<CAudioAsset>>& table) {
    for (auto& sound : table) {
        if (sound && sound->fadeFrames > 0) AdvanceFade(sound->gain, sound->gainStep, sound->fadeFrames);
    }
}

// Fades, soft-stop countdowns and the gain write of every active voice.
void TickVoices() {
    for (size_t i = 0; i < g_Audio.voices.size(); ++i) {
        CSoundInstance* voice = g_Audio.voices[i].get();
        if (!voice->active) continue;
        // 0 means the voice is not stopping. A countdown at 1 is 2 after one frame and 3 after the
        // next, where the voice is cut; until then its fade and gain are left alone here.
        if (voice->stopCountdown == 0) {
            if (voice->fadeFrames > 0) AdvanceFade(voice->gain, voice->gainStep, voice->fadeFrames);
            // Only the engine writes its sources' gains, so an unchanged
            // gain needs no write: the output's own cost of one is high.
            float gain = Audio_EffectiveGain(voice);
            if (voice->sourceIndex >= 0 && gain != voice->sourceGain) Audio_WriteVoiceGain(voice, gain);
            continue;
        }
        ++voice->stopCountdown;
        if (voice->stopCountdown == 3) {
            Audio_StopInstance(voice, true);
        } else if (voice->stopCountdown > 3) {
            voice->stopCountdown = 0;
        }
    }
}

bool SourceSounds(const CSoundInstance* voice) {
    audio::SourceState state = Device().GetSourceState(Audio_Source(voice));
    // A paused source still counts as sounding, so its voice keeps its place on the emitter.
    return state == audio::SourceState::Playing || state == audio::SourceState::Paused;
}

// Drops the voices that have ended from every active emitter and moves the
// rest with it.
void TickEmitters() {
    for (auto& emitter : g_Audio.emitters) {
        if (!emitter || !emitter->active) continue;
        for (CSoundInstance*& voice : emitter->voices) {
            if (!voice) continue;
            // An Ogg voice is judged by its active flag alone, not by its source's state. The slot
            // of an ended voice stays in the list as null.
            if (!voice->active || (!voice->ogg && !SourceSounds(voice))) {
                voice->active = 0;
                voice->stopCountdown = 0;
                voice->stopped = 0;
                // voice refers to the slot itself, so the voice's own fields are cleared before
                // the slot is set to null.
                voice->emitter = nullptr;
                voice = nullptr;
                continue;
            }
            uint32_t source = Audio_Source(voice);
            Device().SetSourceVector(source, audio::SourceVector::Position, emitter->x, emitter->y, emitter->z);
            Device().SetSourceVector(source, audio::SourceVector::Velocity, emitter->vx, emitter->vy, emitter->vz);
            if (Device().GetError() != audio::kNoError && Device().HasContext())
                g_ReleaseConsole->Output("Error updating emitter\n");
        }
    }
}

void TickQueues() {
    for (size_t slot = 0; slot < g_Audio.queues.size(); ++slot) {
        if (!g_Audio.queues[slot]) continue;
        int32_t queueId = AUDIO_QUEUE_BASE + (int32_t)slot;
        for (auto& voice : g_Audio.voices) {
            if (voice->stopCountdown == 0 && voice->soundId == queueId) {
                Audio_UnqueueProcessed(voice.get(), queueId, false);
                break;
            }
        }
    }
}

// Detaches every voice from the emitters and the play queues before the
// voice records go away, so no emitter or queue keeps a dangling pointer.
void ForgetVoices() {
    for (auto& emitter : g_Audio.emitters) {
        if (!emitter) continue;
        for (CSoundInstance*& voice : emitter->voices) voice = nullptr;
    }
    for (auto& queue : g_Audio.queues) {
        if (queue) queue->queueVoice = nullptr;
    }
    for (auto& voice : g_Audio.voices) voice->emitter = nullptr;
}

void FreePool() {
    if (g_Audio.sources.empty()) return;
    // Each source lets go of its buffer first, since OpenAL refuses to delete a buffer that is
    // still attached.
    for (uint32_t source : g_Audio.sources) Device().SetSourceInt(source, audio::SourceInt::Buffer, 0);
    Device().DeleteSources((int32_t)g_Audio.sources.size(), g_Audio.sources.data());
    g_Audio.sources.clear();
}

}  // namespace

bool Audio_IsEnabled() { return g_Options.newAudio && !g_SoundOff; }

void Audio_CheckError(const char* label) {
    // Read even when nothing is printed, as reading clears it and a later check would otherwise
    // show it under the wrong label.
    int32_t error = Device().GetError();
    // Without an output every call fails alike; start-up said so once.
    if (error == audio::kNoError || !Device().HasContext()) return;
    if (label) {
        g_ReleaseConsole->Output("OpenAL error: %d (%s)\n", error, label);
    } else {
        g_ReleaseConsole->Output("OpenAL error: %d\n", error);
    }
}

void Audio_Init(SoundHardware* hardware) {
    g_Audio.hardware = hardware;
    if (g_SoundOff) {
        g_Options.newAudio = false;
        return;
    }
    if (!g_Options.newAudio) return;
    if (!g_Audio.listener) g_Audio.listener = std::make_unique<CAudioListener>();
    Audio_CreateSources(g_Audio.voiceLimit + 1);
    Device().SetDistanceModel(audio::DistanceModel::InverseDistance);
    CAudioListener& listener = *g_Audio.listener;
    listener.x = listener.y = listener.z = 0.0f;
    listener.lookAtX = 0.0f, listener.lookAtY = 0.0f, listener.lookAtZ = 1.0f;
    listener.upX = 0.0f, listener.upY = 1.0f, listener.upZ = 0.0f;
    listener.vx = listener.vy = listener.vz = 0.0f;
    listener.Invalidate();
    listener.SetGain(1.0f);
    Audio_CheckError("Audio_Init");
}

void Audio_CreateSources(int32_t count) {
    if (count < 1) count = 1;
    g_Audio.voiceLimit = count - 1;
    g_Audio.sourceCount = count;
    g_Audio.sources.assign(count, 0);
    Device().GenSources(count, g_Audio.sources.data());
    if (int32_t error = Device().GetError(); error && Device().HasContext())
        g_ReleaseConsole->Output("Error creating audio sources %d\n", error);
    // The Ogg player is given the pool size, so it starts after the sources and has to be shut
    // down before they are deleted.
    g_OggAudio.Init(kOggThreads, count);
    g_Audio.voiceLimit = count;
    Audio_CheckError("Audio_CreateSources");
}

void Audio_SetChannelCount(int32_t count) {
    if (!g_Options.newAudio) return;
    if (count < 2) count = 2;
    count += count % 4;
    // Compared after the count has been adjusted: a request that ends at the present size leaves
    // playing voices alone.
    if (count == g_Audio.sourceCount) return;
    g_ReleaseConsole->Output("Audio setting channel count to %d\n", count);
    // The order matters: voices stop while their sources exist, the Ogg player ends before the
    // sources go, and pointers to voices are dropped before the records are freed.
    Audio_StopAll(true);
    Audio_StopAllRecorders();
    g_OggAudio.Shutdown();
    FreePool();
    ForgetVoices();
    g_Audio.voices.clear();
    Audio_CreateSources(count);
}

// The product of sound, voice and emitter gain: 0.5 * 0.8 * 0.5 = 0.2. A sound that is not found
// counts as 1, and a voice without an emitter leaves that factor out.
float Audio_EffectiveGain(const CSoundInstance* voice) {
    const CAudioAsset* sound = Audio_GetSound(voice->soundId);
    float gain = (sound ? sound->gain : 1.0f) * voice->gain;
    if (voice->emitter) gain *= voice->emitter->gain;
    return gain;
}

void Audio_WriteVoiceGain(CSoundInstance* voice, float gain) {
    Device().SetSourceFloat(Audio_Source(voice), audio::SourceFloat::Gain, gain);
    // Remembers what the source was given. TickVoices compares with it, so a gain set on the
    // device by another way would go unnoticed.
    voice->sourceGain = gain;
}

uint32_t Audio_Source(const CSoundInstance* voice) {
    int32_t index = voice->sourceIndex;
    if (index < 0 || (size_t)index >= g_Audio.sources.size()) return 0;
    return g_Audio.sources[index];
}

// The kinds of id lie in rising ranges, so each test relies on the ones above it. A voice id gives
// null; callers with one look up the voice and pass its soundId.
CAudioAsset* Audio_GetSound(int32_t id) {
    if (id < 0) return nullptr;
    if (id < AUDIO_BUFFER_SOUND_BASE) return SlotOf(g_Audio.assets, id);
    if (id < AUDIO_QUEUE_BASE) return SlotOf(g_Audio.bufferSounds, id - AUDIO_BUFFER_SOUND_BASE);
    if (id < AUDIO_STREAM_BASE) return SlotOf(g_Audio.queues, id - AUDIO_QUEUE_BASE);
    if (id < AUDIO_VOICE_BASE) {
        CAudioAsset* stream = SlotOf(g_Audio.streams, id - AUDIO_STREAM_BASE);
        return stream && !stream->deleted ? stream : nullptr;
    }
    return nullptr;
}

CSoundInstance* Audio_FindInstance(int32_t voiceId) {
    for (auto& voice : g_Audio.voices) {
        // A voice in its soft-stop countdown is treated as gone, although it is still active for a
        // few frames.
        if (voice->active && voice->stopCountdown == 0 && voice->voiceId == voiceId) return voice.get();
    }
    return nullptr;
}

// Sound fades advance before TickVoices, so the gain it writes holds this frame's step.
// TickEmitters follows, so a voice cut there can leave its emitter in the same frame. The check
// near the start takes up errors left by calls made between frames, so they are not put down to
// the tick.
void Audio_Tick() {
    if (!g_Options.newAudio) return;
    CAudioGroupTable::Tick();
    if (g_Audio.listener) g_Audio.listener->Apply();
    Audio_CheckError("Audio_Tick Start");
    g_OggAudio.Tick(g_Audio.voices);
    AdvanceSoundFades(g_Audio.assets);
    AdvanceSoundFades(g_Audio.bufferSounds);
    AdvanceSoundFades(g_Audio.queues);
    TickVoices();
    TickEmitters();
    Audio_DeliverRecordings();
    TickQueues();
    Audio_CheckError("Audio_Tick End");
}

void Audio_Quit() {
    if (!g_Options.newAudio) return;
    Audio_StopAll(true);
    Audio_StopAllRecorders();
    g_OggAudio.Shutdown();
    // Waits for loader threads, which walk g_Audio.assets, so it has to come before the tables are
    // cleared.
    CAudioGroupTable::Clear();
    ForgetVoices();
    FreePool();
    g_Audio.assets.clear();
    g_Audio.voices.clear();
    g_Audio.assetNames.clear();
    g_Audio.bufferSounds.clear();
    g_Audio.queues.clear();
    g_Audio.streams.clear();
    // A later start of the game builds the default pool again.
    g_Audio.sourceCount = AUDIO_DEFAULT_SOURCES;
    // One less than the pool because Audio_Init adds 1. Audio_CreateSources leaves the limit equal
    // to the pool, so without this a restart would ask for one source more.
    g_Audio.voiceLimit = AUDIO_DEFAULT_SOURCES - 1;
}

void Audio_ResetForRun() {
    // What a game made stays made when its run ended without the engine's
    // shut-down (sound off, or the old sound system in use).
    Audio_FreeRecording();
    // Must precede the assignment, which would replace the tables under a running loader thread
    // and lose the group files' memory.
    CAudioGroupTable::Clear();
    g_Audio = AudioEngine{};
}

void Audio_DebugDraw() { g_OggAudio.DrawSyncDebug(); }

const char* Audio_GetOutputDeviceName() { return Device().OutputDeviceName(); }

int32_t Audio_FadeFramesPerSecond() {
    // An older room's speed of -1 reads as no room, as it always has.
    constexpr double none = -1;
    const double speed = GameSpeed_FramesPerSecond(none);
    // The fraction is cut off, so 59.9 frames per second gives 59.
    return speed != none ? TruncToInt32(speed) : (int32_t)GAME_SPEED_FALLBACK;
}

int32_t Audio_Find(const char* name) {
    int32_t found = -1;
    if (!name) return found;
    for (size_t i = 0; i < g_Audio.assetNames.size(); ++i) {
        const auto& entry = g_Audio.assetNames[i];
        // No early exit: when two entries share a name, the later index wins.
        if (entry && *entry == name) found = (int32_t)i;
    }
    return found;
}

int32_t Audio_Count() { return (int32_t)g_Audio.assetNames.size(); }

// The index is not checked, so it must be from 0 to Audio_Count() - 1. Null means the slot has no
// name.
const char* Audio_NameAt(int32_t index) {
    const auto& entry = g_Audio.assetNames[index];
    return entry ? entry->c_str() : nullptr;
}

const char* Audio_GetName(int32_t id) {
    constexpr const char* kUndefined = "<undefined>";
    if (!g_Options.newAudio) return kUndefined;
    if (id >= AUDIO_VOICE_BASE) {
        CSoundInstance* voice = Audio_FindInstance(id);
        id = voice ? voice->soundId : -1;
    }
    if (id < 0 || (size_t)id >= g_Audio.assets.size()) return kUndefined;
    const char* name = Audio_NameAt(id);
    return name ? name : kUndefined;
}

float Audio_SoundLength(int32_t id) {
    if (!Audio_IsEnabled()) return -1.0f;
    CAudioAsset* sound = nullptr;
    if (id >= AUDIO_VOICE_BASE) {
        if (CSoundInstance* voice = Audio_FindInstance(id)) sound = Audio_GetSound(voice->soundId);
    } else {
        sound = Audio_GetSound(id);
    }
    if (!sound) return -1.0f;
    // Once measured, the length is kept in the asset; the failures below return -1 without storing
    // it, so a later call tries again.
    if (sound->length >= 0.0f) return sound->length;
    if (sound->IsOgg()) {
        EnsureOggInfo(sound);
        return sound->length;
    }
    if (sound->alBuffer == -1) return sound->length;
    audio::BufferInfo info = Device().GetBufferInfo((uint32_t)sound->alBuffer);
    if (Device().GetError() != audio::kNoError) return -1.0f;
    // A buffer that reports no format has no length to give.
    if (info.channels < 1 || info.bits < 8 || info.frequency < 1) return -1.0f;
    // Bytes to seconds: 176400 bytes, 2 channels and 16 bits make 44100 samples, 1 second at 44100
    // Hz. The test above rules out a zero divisor, as bits below 8 would give bits / 8 = 0.
    int32_t samples = info.size / info.channels / (info.bits / 8);
    sound->length = (float)samples / (float)info.frequency;
    return sound->length;
}
