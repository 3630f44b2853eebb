/*
 * Keeps the emitters and the listener, and passes their settings on to the output. Setters reach
 * an emitter through ActiveEmitter and the listener through Listener, which answer null for a bad
 * index or a disabled engine, so such calls do nothing. Falloff and pitch are also written to the
 * sources of voices already playing, while positions, velocities and emitter gain are only stored
 * here. The listener's position, velocity and orientation reach the output when
 * CAudioListener::Apply runs, and its gain at once.
 */
#include "sound/Audio_Emitter.h"

#include <algorithm>
#include <cstring>

#include "base/Console.h"
#include "base/DsMapBuilders.h"
#include "base/RunFlags.h"
#include "io/AsyncMap.h"
#include "host/audio/AudioDevice.h"
#include "sound/Audio_Main.h"

namespace {

constexpr size_t kEmitterGrowth = 8;

// Freed emitters stay in the table with active at 0 and are refused here like an index out of
// range. The table holds pointers, so growing it does not move an emitter that a voice points to.
CAudioEmitter* ActiveEmitter(int32_t index) {
    if (!Audio_IsEnabled() || index < 0 || (size_t)index >= g_Audio.emitters.size()) return nullptr;
    CAudioEmitter* emitter = g_Audio.emitters[index].get();
    return emitter && emitter->active ? emitter : nullptr;
}

void Store(float& a, float& b, float& c, double x, double y, double z) {
    a = (float)x;
    b = (float)y;
    c = (float)z;
}

}  // namespace

// Assigning a new emitter also clears the active flag, so Audio_CreateEmitter sets it afterwards.
void CAudioEmitter::Reset(uint32_t mask) {
    *this = CAudioEmitter();
    listenerMask = mask;
}

void CAudioEmitter::AddVoice(CSoundInstance* voice) {
    voice->emitter = this;
    voice->listenerMask = listenerMask;
    // A slot whose voice has gone inactive counts as free, so the list grows only when each entry
    // is still active.
    auto slot = std::find_if(voices.begin(), voices.end(), [](CSoundInstance* v) { return !v || !v->active; });
    if (slot != voices.end()) {
        *slot = voice;
    } else {
        voices.push_back(voice);
    }
}

void CAudioEmitter::RemoveVoice(CSoundInstance* voice) {
    for (CSoundInstance*& slot : voices) {
        // Blanking the slot instead of erasing it keeps a loop over the list valid if a voice is
        // removed during it.
        if (slot == voice) slot = nullptr;
    }
    voice->emitter = nullptr;
}

namespace {

// Copies `count` values into `kept` and answers whether they differed (or
// nothing was kept yet).
bool Changed(float* kept, const float* values, int count, bool known) {
    // With nothing kept yet the comparison is skipped and the answer is true. The comparison is by
    // bytes, so 0.0 and -0.0 count as different, which costs one extra write.
    bool changed = !known || memcmp(kept, values, sizeof(float) * count) != 0;
    memcpy(kept, values, sizeof(float) * count);
    return changed;
}

}  // namespace

void CAudioListener::Apply() {
    audio::AudioDevice& device = audio::Device();
    // Leaves before anything is recorded as applied, so the values are still written once a
    // context exists.
    if (!device.HasContext()) return;
    const float position[3] = {x, y, z}, velocity[3] = {vx, vy, vz};
    const float orientation[6] = {lookAtX, lookAtY, lookAtZ, upX, upY, upZ};
    if (Changed(appliedPosition, position, 3, applied)) {
        device.SetListenerVector(audio::SourceVector::Position, x, y, z);
        if (int32_t error = device.GetError(); error && device.HasContext())
            g_ReleaseConsole->Output("Error setting listener position %d\n", error);
    }
    if (Changed(appliedVelocity, velocity, 3, applied)) {
        device.SetListenerVector(audio::SourceVector::Velocity, vx, vy, vz);
        if (int32_t error = device.GetError(); error && device.HasContext())
            g_ReleaseConsole->Output("Error setting listener velocity %d\n", error);
    }
    if (Changed(appliedOrientation, orientation, 6, applied)) {
        device.SetListenerOrientation(orientation);
        if (int32_t error = device.GetError(); error && device.HasContext()) {
            g_ReleaseConsole->Output("Error setting listener orientation %d\n", error);
        }
    }
    // Set only after all three groups, since each of them needs the old value to know whether its
    // kept copy means anything.
    applied = true;
}

int32_t Audio_CreateEmitter() {
    if (!Audio_IsEnabled()) return -1;
    auto& table = g_Audio.emitters;
    for (size_t i = 0; i < table.size(); ++i) {
        // A null slot gets a record that is still inactive, so the next test claims it straight
        // away. The lowest usable slot wins.
        if (!table[i]) {
            table[i] = std::make_unique<CAudioEmitter>();
            table[i]->listenerMask = g_Audio.defaultListenerMask;
        }
        if (!table[i]->active) {
            table[i]->active = 1;
            return (int32_t)i;
        }
    }
    size_t index = table.size();
    // With 8 slots all in use the table grows to 16 and index 8 is returned; slots 9 to 15 stay
    // null until a later call fills them.
    table.resize(index + kEmitterGrowth);
    table[index] = std::make_unique<CAudioEmitter>();
    table[index]->Reset(g_Audio.defaultListenerMask);
    table[index]->active = 1;
    return (int32_t)index;
}

void Audio_FreeEmitter(int32_t index) {
    CAudioEmitter* emitter = ActiveEmitter(index);
    if (!emitter) return;
    for (CSoundInstance* voice : emitter->voices) {
        // Voices already fading out in a soft stop are left to finish, and those without a source
        // have nothing to stop.
        if (voice && voice->active && !voice->SoftStopping() && voice->sourceIndex >= 0) {
            Audio_StopSound(voice->voiceId);
        }
    }
    // The record is kept rather than destroyed, because voices may still hold a pointer to it.
    emitter->active = 0;
}

bool Audio_EmitterExists(int32_t index) { return ActiveEmitter(index) != nullptr; }

void Audio_EmitterPosition(int32_t index, double x, double y, double z) {
    if (CAudioEmitter* emitter = ActiveEmitter(index)) Store(emitter->x, emitter->y, emitter->z, x, y, z);
}

void Audio_EmitterVelocity(int32_t index, double vx, double vy, double vz) {
    if (CAudioEmitter* emitter = ActiveEmitter(index)) Store(emitter->vx, emitter->vy, emitter->vz, vx, vy, vz);
}

// Stored for later voices and written at once to those that are playing, so a change is heard
// without restarting them.
void Audio_EmitterFalloff(int32_t index, double reference, double maximum, double factor) {
    CAudioEmitter* emitter = ActiveEmitter(index);
    if (!emitter) return;
    emitter->falloffReference = (float)reference;
    emitter->falloffMaximum = (float)maximum;
    emitter->falloffFactor = (float)factor;
    audio::AudioDevice& device = audio::Device();
    for (CSoundInstance* voice : emitter->voices) {
        if (!voice || !Audio_InstanceIsPlaying(voice)) continue;
        uint32_t source = Audio_Source(voice);
        device.SetSourceFloat(source, audio::SourceFloat::MaxDistance, emitter->falloffMaximum);
        device.SetSourceFloat(source, audio::SourceFloat::ReferenceDistance, emitter->falloffReference);
        device.SetSourceFloat(source, audio::SourceFloat::RolloffFactor, emitter->falloffFactor);
        if (device.GetError() != audio::kNoError && device.HasContext())
            g_ReleaseConsole->Output("Error updating emitter\n");
    }
}

void Audio_EmitterGain(int32_t index, double gain) {
    CAudioEmitter* emitter = ActiveEmitter(index);
    // A negative gain is ignored and the former one stays; no source is written here.
    if (emitter && gain >= 0.0) emitter->gain = (float)gain;
}

void Audio_EmitterPitch(int32_t index, double pitch) {
    CAudioEmitter* emitter = ActiveEmitter(index);
    if (!emitter || pitch < 0.0) return;
    emitter->pitch = (float)pitch;
    for (CSoundInstance* voice : emitter->voices) {
        if (!voice || !voice->active || voice->SoftStopping() || voice->sourceIndex < 0) continue;
        const CAudioAsset* sound = Audio_GetSound(voice->soundId);
        // The sound may be gone while its voice is still listed, and its own pitch is needed for
        // the product below.
        if (!sound) continue;
        // The two pitches multiply: an emitter at 1.5 and a sound at 2.0 play at 3.0.
        audio::Device().SetSourceFloat(Audio_Source(voice), audio::SourceFloat::Pitch, emitter->pitch * sound->pitch);
    }
}

// AddVoice copies the mask to a voice when it is attached, so voices already attached keep the one
// they have.
void Audio_EmitterSetListenerMask(int32_t index, uint32_t mask) {
    if (CAudioEmitter* emitter = ActiveEmitter(index)) emitter->listenerMask = mask;
}

AudioEmitterView Audio_EmitterGet(int32_t index) {
    // For an index without an active emitter the view goes back with its default values.
    AudioEmitterView view;
    if (const CAudioEmitter* e = ActiveEmitter(index)) {
        view = {e->x, e->y, e->z, e->vx, e->vy, e->vz, e->gain, e->pitch, e->listenerMask};
    }
    return view;
}

namespace {

// The one listener, while the engine is on.
CAudioListener* Listener(int32_t index) {
    if (index != 0 || !Audio_IsEnabled()) return nullptr;
    return g_Audio.listener.get();
}

}  // namespace

void Audio_ListenerPosition(int32_t index, double x, double y, double z) {
    if (CAudioListener* listener = Listener(index)) Store(listener->x, listener->y, listener->z, x, y, z);
}

void Audio_ListenerVelocity(int32_t index, double vx, double vy, double vz) {
    if (CAudioListener* listener = Listener(index)) Store(listener->vx, listener->vy, listener->vz, vx, vy, vz);
}

void Audio_ListenerOrientation(int32_t index, double lookX, double lookY, double lookZ, double upX, double upY,
                               double upZ) {
    if (CAudioListener* listener = Listener(index)) {
        Store(listener->lookAtX, listener->lookAtY, listener->lookAtZ, lookX, lookY, lookZ);
        Store(listener->upX, listener->upY, listener->upZ, upX, upY, upZ);
    }
}

// Reports the stored values, which the output may not have until the next Apply. Returns -1
// without a listener.
int32_t Audio_GetListenerData(int32_t index) {
    const CAudioListener* l = Listener(index);
    if (!l) return -1;
    return AsyncMap_Create({{"x", l->x},
                            {"y", l->y},
                            {"z", l->z},
                            {"vx", l->vx},
                            {"vy", l->vy},
                            {"vz", l->vz},
                            {"lookat_x", l->lookAtX},
                            {"lookat_y", l->lookAtY},
                            {"lookat_z", l->lookAtZ},
                            {"up_x", l->upX},
                            {"up_y", l->upY},
                            {"up_z", l->upZ}});
}

int32_t Audio_GetListenerInfo(int32_t index) {
    if (!Listener(index)) return -1;
    // Only index 0 gets past Listener, so the mask is always 1 << 0 = 1.
    return AsyncMap_Create({{"name", "default"}, {"mask", 1u << index}, {"index", index}});
}

int32_t Audio_GetListenerCount() { return 1; }

// Goes straight to the output and is not among the values Apply compares.
void CAudioListener::SetGain(float value) {
    gain = value;
    audio::Device().SetListenerGain(value);
}

void Audio_SetMasterGain(int32_t index, double gain) {
    // A negative gain becomes silence here, whereas Audio_EmitterGain ignores one.
    if (CAudioListener* listener = Listener(index)) listener->SetGain(gain < 0.0 ? 0.0f : (float)gain);
}

float Audio_GetMasterGain(int32_t index) {
    const CAudioListener* listener = Listener(index);
    return listener ? listener->gain : 0.0f;
}

uint32_t Audio_GetListenerMask() { return g_Audio.defaultListenerMask; }

void Audio_SetListenerMask(uint32_t mask) {
    // The default is copied when a queue voice starts or an emitter record is made, so existing
    // ones keep their mask.
    if (Audio_IsEnabled()) g_Audio.defaultListenerMask = mask;
}

uint32_t Audio_SoundGetListenerMask(int32_t voiceId) {
    // Ids below the voice base belong to sounds, not voices; they and unknown voices answer 1.
    if (!Audio_IsEnabled() || voiceId < AUDIO_VOICE_BASE) return 1;
    const CSoundInstance* voice = Audio_FindInstance(voiceId);
    return voice ? voice->listenerMask : 1;
}

void Audio_SoundSetListenerMask(int32_t voiceId, uint32_t mask) {
    if (!Audio_IsEnabled() || voiceId < AUDIO_VOICE_BASE) return;
    if (CSoundInstance* voice = Audio_FindInstance(voiceId)) voice->listenerMask = mask;
}

void Audio_SetFalloffModel(int32_t model) {
    if (g_SoundOff) return;
    // Indexed directly by the model number, so 2 selects InverseDistanceClamped. The order is part
    // of the interface, and the range check below must match the seven entries.
    static constexpr audio::DistanceModel kModels[] = {
        audio::DistanceModel::None,
        audio::DistanceModel::InverseDistance,
        audio::DistanceModel::InverseDistanceClamped,
        audio::DistanceModel::LinearDistance,
        audio::DistanceModel::LinearDistanceClamped,
        audio::DistanceModel::ExponentDistance,
        audio::DistanceModel::ExponentDistanceClamped,
    };
    if (model < 0 || model > 6) {
        g_ReleaseConsole->Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    audio::Device().SetDistanceModel(kModels[model]);
}
