#include "sound/Audio_Buffer.h"

#include "host/audio/AudioDevice.h"
#include "sound/Audio_Main.h"

namespace {

// The game buffer index of the first buffer sound that plays from the
// output buffer, which is freed; -1 when none does.
int32_t FreeBufferSoundOf(uint32_t buffer) {
    for (auto& sound : g_Audio.bufferSounds) {
        if (sound && sound->alBuffer > 0 && (uint32_t)sound->alBuffer == buffer) {
            int32_t index = sound->sourceBuffer;
            sound.reset();
            return index;
        }
    }
    return -1;
}

}  // namespace

void Audio_UnqueueProcessed(CSoundInstance* voice, int32_t queueId, bool shutdown) {
    if (!voice) return;
    audio::AudioDevice& device = audio::Device();
    uint32_t source = Audio_Source(voice);
    int32_t processed = device.QuerySource(source, audio::SourceQuery::BuffersProcessed);
    for (int32_t i = 0; i < processed; ++i) {
        FreeBufferSoundOf(device.UnqueueBuffer(source));
        // A play queue reports each returned buffer to the game once play
        // queues exist.
    }
}
