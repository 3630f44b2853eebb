#include "sound/Audio_Emitter.h"

#include <algorithm>
#include <cstring>

#include "base/Console.h"
#include "host/audio/AudioDevice.h"
#include "sound/Audio_Main.h"

namespace {

constexpr size_t kEmitterGrowth = 8;

CAudioEmitter* ActiveEmitter(int32_t index) {
    if (!Audio_IsEnabled() || index < 0 || (size_t)index >= g_Audio.emitters.size()) return nullptr;
    CAudioEmitter* emitter = g_Audio.emitters[index].get();
    return emitter && emitter->active ? emitter : nullptr;
}

}  // namespace

void CAudioEmitter::Reset(uint32_t mask) {
    *this = CAudioEmitter();
    listenerMask = mask;
}

void CAudioEmitter::AddVoice(CSoundInstance* voice) {
    voice->emitter = this;
    voice->listenerMask = listenerMask;
    auto slot = std::find_if(voices.begin(), voices.end(), [](CSoundInstance* v) { return !v || !v->active; });
    if (slot != voices.end()) {
        *slot = voice;
    } else {
        voices.push_back(voice);
    }
}

void CAudioEmitter::RemoveVoice(CSoundInstance* voice) {
    for (CSoundInstance*& slot : voices) {
        if (slot == voice) slot = nullptr;
    }
    voice->emitter = nullptr;
}

namespace {

// Copies `count` values into `kept` and answers whether they differed (or
// nothing was kept yet).
bool Changed(float* kept, const float* values, int count, bool known) {
    bool changed = !known || memcmp(kept, values, sizeof(float) * count) != 0;
    memcpy(kept, values, sizeof(float) * count);
    return changed;
}

}  // namespace

void CAudioListener::Apply() {
    audio::AudioDevice& device = audio::Device();
    if (!device.HasContext()) return;
    const float position[3] = {x, y, z}, velocity[3] = {vx, vy, vz};
    const float orientation[6] = {lookAtX, lookAtY, lookAtZ, upX, upY, upZ};
    if (Changed(appliedPosition, position, 3, applied)) {
        device.SetListenerVector(audio::SourceVector::Position, x, y, z);
        if (int32_t error = device.GetError()) g_ReleaseConsole->Output("Error setting listener position %d\n", error);
    }
    if (Changed(appliedVelocity, velocity, 3, applied)) {
        device.SetListenerVector(audio::SourceVector::Velocity, vx, vy, vz);
        if (int32_t error = device.GetError()) g_ReleaseConsole->Output("Error setting listener velocity %d\n", error);
    }
    if (Changed(appliedOrientation, orientation, 6, applied)) {
        device.SetListenerOrientation(orientation);
        if (int32_t error = device.GetError()) {
            g_ReleaseConsole->Output("Error setting listener orientation %d\n", error);
        }
    }
    applied = true;
}

int32_t Audio_CreateEmitter() {
    if (!Audio_IsEnabled()) return -1;
    auto& table = g_Audio.emitters;
    for (size_t i = 0; i < table.size(); ++i) {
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
        if (voice && voice->active && !voice->SoftStopping() && voice->sourceIndex >= 0) {
            Audio_StopSound(voice->voiceId);
        }
    }
    emitter->active = 0;
}

bool Audio_EmitterExists(int32_t index) { return ActiveEmitter(index) != nullptr; }

void Audio_EmitterPosition(int32_t index, double x, double y, double z) {
    if (CAudioEmitter* emitter = ActiveEmitter(index)) {
        emitter->x = (float)x;
        emitter->y = (float)y;
        emitter->z = (float)z;
    }
}
