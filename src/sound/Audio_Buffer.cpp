#include "sound/Audio_Buffer.h"

#include "base/Console.h"
#include "host/audio/AudioDevice.h"
#include "io/LoadSave.h"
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

int32_t Audio_CreateBufferSound(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return -1; }
int32_t Audio_FreeBufferSound(int32_t) { return 0; }
int32_t Audio_CreatePlayQueue(int32_t, int32_t, int32_t) { return -1; }
int32_t Audio_FreePlayQueue(int32_t) { return 0; }
int32_t Audio_QueueSound(int32_t, int32_t, int32_t, int32_t) { return -1; }

int32_t Audio_CreateStream(const char* fileName) {
    if (!Audio_IsEnabled() || !fileName) return -1;
    char path[2048];
    bool found = (LoadSave_SaveFileExists(fileName) && LoadSave_SavePath(path, sizeof path, fileName)) ||
                 (LoadSave_BundleFileExists(fileName) && LoadSave_BundlePath(path, sizeof path, fileName));
    if (!found) {
        g_ReleaseConsole->Output("audio_create_stream : could not file file '%s'\n", fileName);
        return -1;
    }
    auto& table = g_Audio.streams;
    size_t slot = 0;
    while (slot < table.size() && table[slot]) ++slot;
    if (slot == table.size()) table.emplace_back();
    auto stream = std::make_unique<CAudioAsset>();
    stream->fileName = fileName;
    stream->resolvedPath = path;
    stream->streamed = 1;
    stream->compressed = 1;
    table[slot] = std::move(stream);
    int32_t id = AUDIO_STREAM_BASE + (int32_t)slot;
    g_ReleaseConsole->Output("create stream %d\n", id);
    return id;
}

int32_t Audio_DestroyStream(int32_t id) {
    if (!Audio_IsEnabled()) return -1;
    if (!Audio_IsStreamId(id)) {
        g_ReleaseConsole->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    size_t slot = (size_t)(id - AUDIO_STREAM_BASE);
    if (slot >= g_Audio.streams.size() || !g_Audio.streams[slot] || g_Audio.streams[slot]->deleted) return -1;
    for (auto& voice : g_Audio.voices) {
        if (voice->soundId == id) Audio_StopInstance(voice.get(), true);
    }
    g_Audio.streams[slot]->deleted = 1;
    return 1;
}

int32_t Audio_GetRecorderCount() { return 0; }

int32_t Audio_GetRecorderInfo(int32_t deviceIndex) {
    g_ReleaseConsole->Output("audio_get_recorder_info: device %d not available\n", deviceIndex);
    return -1;
}

int32_t Audio_StartRecording(int32_t) { return -1; }

int32_t Audio_StopRecording(int32_t recorder) {
    g_ReleaseConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", recorder);
    return -1;
}
