// Emitters (points voices play from) and the listener.
#pragma once
#include <cstdint>

// A free emitter's index, the table growing by 8 when every slot is in use;
// -1 while the engine is off.
int32_t Audio_CreateEmitter();
// Soft-stops the emitter's voices and marks it free.
void Audio_FreeEmitter(int32_t index);
bool Audio_EmitterExists(int32_t index);
void Audio_EmitterPosition(int32_t index, double x, double y, double z);
void Audio_EmitterVelocity(int32_t index, double vx, double vy, double vz);
// Stores the falloff and hands it at once to every playing voice.
void Audio_EmitterFalloff(int32_t index, double reference, double maximum, double factor);
// A negative gain or pitch is ignored.
void Audio_EmitterGain(int32_t index, double gain);
void Audio_EmitterPitch(int32_t index, double pitch);
void Audio_EmitterSetListenerMask(int32_t index, uint32_t mask);
// The emitter's fields; for an index without an active emitter the defaults
// (position and velocity 0, gain 0, pitch 1, mask 1).
struct AudioEmitterView {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float gain = 0.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
};
AudioEmitterView Audio_EmitterGet(int32_t index);

// The listener: only index 0 exists ("default", mask bit 1).
void Audio_ListenerPosition(int32_t index, double x, double y, double z);
void Audio_ListenerVelocity(int32_t index, double vx, double vy, double vz);
void Audio_ListenerOrientation(int32_t index, double lookX, double lookY, double lookZ, double upX, double upY,
                               double upZ);
// A new map of the listener's twelve coordinates; -1 for another index.
int32_t Audio_GetListenerData(int32_t index);
// A new map {"name", "mask", "index"}; -1 for another index.
int32_t Audio_GetListenerInfo(int32_t index);
int32_t Audio_GetListenerCount();
// A negative gain is 0; only index 0 has a gain.
void Audio_SetMasterGain(int32_t index, double gain);
float Audio_GetMasterGain(int32_t index);

// Listener masks: the default one given to voices and emitters made later,
// and a voice's own.
uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);
uint32_t Audio_SoundGetListenerMask(int32_t voiceId);
void Audio_SoundSetListenerMask(int32_t voiceId, uint32_t mask);

// Falloff models 0 to 6, as the audio_falloff_* constants number them.
void Audio_SetFalloffModel(int32_t model);
