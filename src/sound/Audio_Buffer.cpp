/*
 * Turns game buffers into playable sounds, feeds such sounds to a play queue's single voice,
 * registers Ogg files as streams, and records from capture devices. Audio_QueueSound has
 * Audio_CreateBufferSound fill an output buffer, then puts it on the voice's source;
 * ReturnProcessed takes it off and frees it once played. Sounds, queues and streams sit in slot
 * tables of g_Audio, and an id is a base plus the slot. Recorders sit in s_recording and need
 * Audio_GetRecorderCount first, because device indices refer to the list it stores.
 */
#include "sound/Audio_Buffer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/Error.h"
#include "base/IBuffer.h"
#include "host/audio/AudioDevice.h"
#include "io/AsyncMap.h"
#include "io/LoadSave.h"
#include "sound/Audio_Main.h"

namespace {

constexpr int32_t kFormatU8 = 1;   // buffer_u8
constexpr int32_t kFormatS16 = 4;  // buffer_s16
constexpr int32_t kStereo = 1;     // audio_stereo
constexpr int32_t kAsyncPlayback = 74;
constexpr int32_t kAsyncRecording = 73;
constexpr int32_t kRecordRate = 16000;
// The capture ring holds 32000 / 16000 = 2 seconds of sound, which also bounds what one delivery
// can carry.
constexpr int32_t kRecordRingSamples = 32000;

// Out-of-range rates are pulled in, not refused: 500 becomes 1000 and 96000 becomes 48000. A
// queue's rate passes through here twice, which changes nothing the second time.
int32_t ClampRate(int32_t rate) { return std::clamp(rate, 1000, 48000); }
bool ValidChannels(int32_t channels) { return channels >= 0 && channels <= 2; }
bool ValidFormat(int32_t format) { return format == kFormatU8 || format == kFormatS16; }

// The first empty slot of a table, grown by `step` slots when full.
template <typename T>
size_t FreeSlot(std::vector<std::unique_ptr<T>>& table, size_t step) {
    for (size_t slot = 0; slot < table.size(); ++slot) {
        if (!table[slot]) return slot;
    }
    // The old size is the first new slot: a full table of 16 grown by 16 returns slot 16. The
    // other new slots stay null, so code that walks a table must test each entry.
    size_t first = table.size();
    table.resize(first + step);
    return first;
}

template <typename T>
T* SlotAt(std::vector<std::unique_ptr<T>>& table, int32_t slot) {
    // The sign is tested before the cast, because a negative slot cast to size_t would become a
    // huge index.
    return slot >= 0 && (size_t)slot < table.size() ? table[slot].get() : nullptr;
}

// Frees the first buffer sound that plays from the output buffer; its game
// buffer index, or -1 when none does.
int32_t FreeBufferSoundOf(uint32_t buffer) {
    for (size_t slot = 0; slot < g_Audio.bufferSounds.size(); ++slot) {
        const auto& sound = g_Audio.bufferSounds[slot];
        // The test for a positive name comes before the cast, so a record without an output buffer
        // (-1 or 0) can never match.
        if (sound && sound->alBuffer > 0 && (uint32_t)sound->alBuffer == buffer) {
            // The index must be read first, since Audio_FreeBufferSound destroys the record it is
            // read from.
            int32_t index = sound->sourceBuffer;
            Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE + (int32_t)slot);
            return index;
        }
    }
    return -1;
}

// Matches on the id the voice was started with. A queue's voice carries the queue's id, not those
// of the buffer sounds on it, so freeing a played buffer sound does not stop the queue.
void StopVoicesOf(int32_t soundId) {
    for (auto& voice : g_Audio.voices) {
        if (voice->soundId == soundId) Audio_StopInstance(voice.get(), true);
    }
}

// The queue's voice while it still plays the queue (a voice record is
// reused by other sounds once released).
CSoundInstance* VoiceOfQueue(CAudioAsset* queue, int32_t queueId) {
    CSoundInstance* voice = queue->queueVoice;
    // All three tests are needed: the record may now carry another sound's id, and a voice in a
    // soft stop is on its way out and must not be fed. In either case the queue forgets the voice,
    // and the next buffer starts a new one.
    if (voice && voice->soundId == queueId && voice->stopCountdown == 0) return voice;
    queue->queueVoice = nullptr;
    return nullptr;
}

// A new voice for the queue, set up to play its buffers as they come.
CSoundInstance* StartQueueVoice(CAudioAsset* queue, int32_t queueId) {
    CSoundInstance* voice = Audio_AllocateInstance(queueId, 10.0);
    if (!voice) return nullptr;
    // Voice records are reused, so the fields left over from an earlier sound are overwritten here
    // before the source is touched.
    voice->voiceId = g_Audio.nextVoiceId++;
    voice->soundId = queueId;
    voice->gain = 1.0f;
    voice->fadeFrames = 0;
    voice->listenerMask = g_Audio.defaultListenerMask;
    voice->loop = 0;
    voice->priority = 10.0f;
    audio::AudioDevice& device = audio::Device();
    uint32_t source = Audio_Source(voice);
    device.SetSourceFloat(source, audio::SourceFloat::MaxDistance, 100000.0f);
    Audio_WriteVoiceGain(voice, queue->gain);
    device.SetSourceFloat(source, audio::SourceFloat::Pitch, queue->pitch);
    // Position zero relative to the listener places the queue at the ear, so moving the listener
    // neither pans nor attenuates it.
    device.SetSourceInt(source, audio::SourceInt::SourceRelative, 1);
    device.SetSourceVector(source, audio::SourceVector::Position, 0, 0, 0);
    device.SetSourceVector(source, audio::SourceVector::Velocity, 0, 0, 0);
    queue->queueVoice = voice;
    return voice;
}

// Unqueues the processed buffers of a source, freeing their buffer sounds
// and reporting each to the game when the voice plays a queue.
void ReturnProcessed(uint32_t source, int32_t soundId, int32_t queueId, bool shutdown) {
    audio::AudioDevice& device = audio::Device();
    // The count is taken once; a buffer that finishes during the loop is left for the next call.
    int32_t processed = device.QuerySource(source, audio::SourceQuery::BuffersProcessed);
    for (int32_t i = 0; i < processed; ++i) {
        // The buffer is unqueued before its sound is freed, because OpenAL refuses to delete a
        // buffer that is still attached to a source. The index is -1 when no buffer sound owns the
        // name any more.
        int32_t index = FreeBufferSoundOf(device.UnqueueBuffer(source));
        // Checked after the unqueue, so a voice that plays no queue still has its buffers taken
        // off and freed, only without an event.
        if (!Audio_IsQueueId(soundId)) continue;
        Async_PostDsMapEvent(
            AsyncMap_Create({{"queue_id", queueId}, {"buffer_id", index}, {"queue_shutdown", shutdown ? 1 : 0}}),
            kAsyncPlayback);
    }
}

// ---- Recording ----

struct CAudioRecorder {
    int32_t sampleRate = 0;
    int32_t format = 0;  // 16-bit mono
    std::string deviceName;
    uint8_t recording = 0;
    // Handle from the capture device's Open. The record has no destructor to close it, so it has
    // to go through Audio_StopRecording before it is dropped.
    uintptr_t captureDevice = 0;
};

// The game's recorders, and the capture devices as it last listed them
// (the indices it passes name these).
struct RecordingRun {
    std::vector<std::unique_ptr<CAudioRecorder>> recorders;
    // Empty until Audio_GetRecorderCount has run; until then each device index is refused.
    std::vector<std::string> captureNames;
};
RecordingRun s_recording;

}  // namespace

void Audio_UnqueueProcessed(CSoundInstance* voice, int32_t queueId, bool shutdown) {
    if (!voice) return;
    // Whether events are posted depends on the voice's own soundId; queueId only fills in the
    // event.
    ReturnProcessed(Audio_Source(voice), voice->soundId, queueId, shutdown);
}

// Each argument is checked before anything is acquired, so the early returns have nothing to undo.
// From GenBuffers on, a failure must give the output buffer back, until a CAudioAsset owns it.
int32_t Audio_CreateBufferSound(int32_t bufferIndex, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels) {
    if (!ValidFormat(format)) {
        ShowError("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    IBuffer* buffer = BufferManager_Get(bufferIndex);
    if (!buffer) {
        g_ReleaseConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferIndex);
        return -1;
    }
    if (buffer->used <= 0) {
        g_ReleaseConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferIndex);
        return -1;
    }
    rate = ClampRate(rate);
    if (!ValidChannels(channels)) {
        ShowError("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    // A negative offset means the start of the data. The sum below is made in 64 bits so that a
    // large offset and length cannot wrap round and pass the test.
    if (offset < 0) offset = 0;
    // A negative length, or one past the data, would copy outside the buffer.
    if (length < 0 || (int64_t)offset + length > buffer->used) {
        g_ReleaseConsole->Output(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d", offset,
            length);
        return -1;
    }
    // Length 0 asks for everything from the offset on: 1000 bytes used and offset 200 give 800.
    if (length == 0) length = buffer->used - offset;

    audio::AudioDevice& device = audio::Device();
    device.GetError();  // a stale error is not this sound's
    uint32_t alBuffer = 0;
    device.GenBuffers(1, &alBuffer);
    if (int32_t error = device.GetError(); error != audio::kNoError || alBuffer == 0) {
        // Without an output every call fails alike; start-up said so once.
        if (device.HasContext())
            g_ReleaseConsole->Output("OpenAL error: %d (%s)\n", error, "Audio_CreateBufferSound(1)");
        return -1;
    }
    // Only audio_stereo interleaves two channels; audio_mono and audio_3d both go out as one.
    int32_t channelCount = channels == kStereo ? 2 : 1;
    int32_t bits = format == kFormatU8 ? 8 : 16;
    device.BufferPcm(alBuffer, bits, channelCount, buffer->data + offset, length, rate);
    if (int32_t error = device.GetError(); error != audio::kNoError) {
        if (device.HasContext())
            g_ReleaseConsole->Output("OpenAL error: %d (%s)\n", error, "Audio_CreateBufferSound(2)");
        // No record owns the buffer yet, so it has to be deleted by hand here.
        device.DeleteBuffer(alBuffer);
        return -1;
    }

    size_t slot = FreeSlot(g_Audio.bufferSounds, 16);
    auto sound = std::make_unique<CAudioAsset>();
    sound->alBuffer = (int32_t)alBuffer;
    sound->channels = channelCount;
    sound->sampleRate = rate;
    // Seconds are bytes / bytes per frame / rate: 32000 bytes of 16-bit stereo at 8000 are 32000 /
    // 4 / 8000 = 1.0.
    sound->length = (float)((double)length / (channelCount * (bits / 8)) / rate);
    sound->sourceBuffer = bufferIndex;
    g_Audio.bufferSounds[slot] = std::move(sound);
    // Counts the buffer sounds made from this game buffer; Audio_FreeBufferSound takes the count
    // back down.
    ++buffer->useCount;
    return AUDIO_BUFFER_SOUND_BASE + (int32_t)slot;
}

int32_t Audio_FreeBufferSound(int32_t soundId) {
    CAudioAsset* sound = SlotAt(g_Audio.bufferSounds, soundId - AUDIO_BUFFER_SOUND_BASE);
    if (!sound || soundId < AUDIO_BUFFER_SOUND_BASE) return 0;
    // Voices are stopped before the record goes, since its destructor deletes the output buffer
    // they would still be playing.
    StopVoicesOf(soundId);
    // The game buffer may have been deleted in the meantime, so it is looked up again by index and
    // the count is kept from going below zero.
    if (IBuffer* buffer = BufferManager_Get(sound->sourceBuffer); buffer && buffer->useCount > 0) --buffer->useCount;
    g_Audio.bufferSounds[soundId - AUDIO_BUFFER_SOUND_BASE].reset();
    return 1;
}

// Only makes the record. A voice is taken when the first buffer arrives, so an unused queue
// occupies none.
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels) {
    if (!ValidChannels(channels)) {
        ShowError("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    rate = ClampRate(rate);
    if (!ValidFormat(format)) {
        ShowError("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    size_t slot = FreeSlot(g_Audio.queues, 1);
    auto queue = std::make_unique<CAudioAsset>();
    // A queue owns no output buffer itself, so its destructor has nothing to delete. The layout
    // its buffers will have is kept in queueFormat and queueChannels, which Audio_QueueSound
    // passes on for each one.
    queue->alBuffer = -1;
    queue->channels = 1;
    queue->length = 0.0f;
    queue->sampleRate = rate;
    queue->queueFormat = format;
    queue->queueChannels = channels;
    queue->isQueue = 1;
    g_Audio.queues[slot] = std::move(queue);
    int32_t id = AUDIO_QUEUE_BASE + (int32_t)slot;
    g_ReleaseConsole->Output("create queue %d\n", id);
    return id;
}

// Makes a buffer sound in the queue's format, finds or starts the queue's voice, and appends the
// sound to its source. Returns the voice id, which stays the same as long as the queue keeps its
// voice, or -1.
int32_t Audio_QueueSound(int32_t queueId, int32_t bufferIndex, int32_t offset, int32_t length) {
    if (!Audio_IsEnabled()) return -1;
    CAudioAsset* queue = Audio_IsQueueId(queueId) ? SlotAt(g_Audio.queues, queueId - AUDIO_QUEUE_BASE) : nullptr;
    if (!queue) {
        g_ReleaseConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    int32_t soundId = Audio_CreateBufferSound(bufferIndex, queue->queueFormat, queue->sampleRate, offset, length,
                                              queue->queueChannels);
    // A refused buffer gives -1, which is below the base and so never reaches the lookup.
    CAudioAsset* sound = soundId >= AUDIO_BUFFER_SOUND_BASE ? Audio_GetSound(soundId) : nullptr;
    if (!sound) {
        g_ReleaseConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    CSoundInstance* voice = VoiceOfQueue(queue, queueId);
    if (!voice) voice = StartQueueVoice(queue, queueId);
    if (!voice) {
        // Without a voice the new sound would never be played or unqueued, so it is freed at once,
        // which also lowers the game buffer's use count.
        Audio_FreeBufferSound(soundId);
        return -1;
    }
    audio::AudioDevice& device = audio::Device();
    uint32_t source = Audio_Source(voice);
    // Clears any earlier error, so that the check after QueueBuffers speaks only of that call.
    device.GetError();
    uint32_t alBuffer = (uint32_t)sound->alBuffer;
    device.QueueBuffers(source, 1, &alBuffer);
    if (device.GetError() != audio::kNoError) {
        // The buffer is not on the source: nothing would ever free it.
        if (device.HasContext()) g_ReleaseConsole->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        Audio_FreeBufferSound(soundId);
        return -1;
    }
    // A looping source never reports its buffers as processed, so ReturnProcessed would have
    // nothing to collect.
    device.SetSourceInt(source, audio::SourceInt::Looping, 0);
    if (device.GetError() != audio::kNoError) {
        if (device.HasContext())
            g_ReleaseConsole->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
        return -1;
    }
    return voice->voiceId;
}

int32_t Audio_FreePlayQueue(int32_t queueId) {
    CAudioAsset* queue = Audio_IsQueueId(queueId) ? SlotAt(g_Audio.queues, queueId - AUDIO_QUEUE_BASE) : nullptr;
    if (!queue) return 0;
    // A queue without a live voice has nothing on a source; only its record is dropped.
    if (CSoundInstance* voice = VoiceOfQueue(queue, queueId)) {
        audio::AudioDevice& device = audio::Device();
        uint32_t source = Audio_Source(voice);
        // Play then stop: every queued buffer then counts as processed.
        device.SourcePlay(source);
        device.SourceStop(source);
        // Runs while the voice still carries the queue's id, as the events depend on it. Each
        // buffer still waiting is freed and reported with queue_shutdown set to 1.
        ReturnProcessed(source, voice->soundId, queueId, true);
        Audio_StopInstance(voice, true);
    }
    g_Audio.queues[queueId - AUDIO_QUEUE_BASE].reset();
    return 1;
}

int32_t Audio_CreateStream(const char* fileName) {
    if (!Audio_IsEnabled() || !fileName) return -1;
    char path[2048];
    // The save area is tried first, so a file there hides one of the same name among the game's
    // files. The path is written by whichever lookup succeeds.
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
    // Either flag makes IsOgg true, which hands the stream to the Ogg layer.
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
    if (slot >= g_Audio.streams.size() || !g_Audio.streams[slot]) return -1;
    // Destroyed already: the record stays until the audio layer's next tick frees it.
    if (g_Audio.streams[slot]->deleted) return 1;
    for (auto& voice : g_Audio.voices) {
        if (voice->soundId == id) Audio_StopInstance(voice.get(), true);
    }
    // Only marked here, so the slot stays taken and its id is not given to a new stream until the
    // record is gone.
    g_Audio.streams[slot]->deleted = 1;
    return 1;
}

int32_t Audio_GetRecorderCount() {
    // Replaces the whole list, so an index from an earlier count may now name another device or
    // none.
    s_recording.captureNames = audio::Capture().Names();
    return (int32_t)s_recording.captureNames.size();
}

int32_t Audio_GetRecorderInfo(int32_t deviceIndex) {
    int32_t count = (int32_t)s_recording.captureNames.size();
    if (deviceIndex < 0 || deviceIndex > count) {
        g_ReleaseConsole->Output("audio_get_recorder_info: device %d not available\n", deviceIndex);
        return -1;
    }
    if (deviceIndex == count) {
        g_ReleaseConsole->Output("audio_get_recorder_info: device %d no longer attached\n", deviceIndex);
        return -1;
    }
    return AsyncMap_Create({{"name", s_recording.captureNames[deviceIndex].c_str()},
                            {"index", deviceIndex},
                            {"data_format", kFormatS16},
                            {"sample_rate", kRecordRate},
                            {"channels", 0}});
}

int32_t Audio_StartRecording(int32_t deviceIndex) {
    int32_t count = (int32_t)s_recording.captureNames.size();
    if (deviceIndex < 0 || deviceIndex > count) {
        g_ReleaseConsole->Output("audio_start_recording: device %d out of range\n", deviceIndex);
        return -1;
    }
    if (deviceIndex == count) {
        g_ReleaseConsole->Output("audio_start_recording: device %d not available\n", deviceIndex);
        return -1;
    }
    const std::string& name = s_recording.captureNames[deviceIndex];
    // Compared by name rather than index, because the list may have been renewed since the
    // recorder started.
    for (const auto& recorder : s_recording.recorders) {
        if (recorder && recorder->deviceName == name && recorder->recording) {
            g_ReleaseConsole->Output("audio_start_recording: device %d already recording\n", deviceIndex);
            return -1;
        }
    }
    audio::CaptureDevice& capture = audio::Capture();
    uintptr_t handle = capture.Open(name.c_str(), kRecordRate, kRecordRingSamples);
    if (!handle) {
        g_ReleaseConsole->Output("audio_start_recording : Unable to open recording device '%s'\n", name.c_str());
        return -1;
    }
    // The slot is taken only after the device has opened, so a failed start leaves the table as it
    // was.
    size_t slot = FreeSlot(s_recording.recorders, 1);
    auto recorder = std::make_unique<CAudioRecorder>();
    recorder->sampleRate = kRecordRate;
    recorder->format = kFormatS16;
    recorder->deviceName = name;
    recorder->captureDevice = handle;
    capture.Start(handle);
    recorder->recording = 1;
    s_recording.recorders[slot] = std::move(recorder);
    return (int32_t)slot;
}

int32_t Audio_StopRecording(int32_t slot) {
    CAudioRecorder* recorder = SlotAt(s_recording.recorders, slot);
    if (!recorder || !recorder->recording) {
        g_ReleaseConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", slot);
        return -1;
    }
    // Stop and Close need the handle held in the record, so the slot is emptied last. The table
    // does not shrink, and other recorders keep their numbers.
    audio::Capture().Stop(recorder->captureDevice);
    audio::Capture().Close(recorder->captureDevice);
    s_recording.recorders[slot].reset();
    return 0;
}

void Audio_DeliverRecordings() {
    audio::CaptureDevice& capture = audio::Capture();
    for (size_t slot = 0; slot < s_recording.recorders.size(); ++slot) {
        CAudioRecorder* recorder = s_recording.recorders[slot].get();
        if (!recorder || !recorder->recording) continue;
        // The device cannot hold more than the ring it was opened with; a
        // larger count is a fault of the device, not sound to allocate for.
        const int32_t samples = std::clamp(capture.Available(recorder->captureDevice), 0, kRecordRingSamples);
        // Short reads are not worth an event; they wait for a later frame.
        if ((double)samples / recorder->sampleRate <= 0.1) continue;
        int32_t index = BufferManager_Create(samples * 2, buffer_fast, 0);
        IBuffer* buffer = BufferManager_Get(index);
        // Nothing has been taken from the device yet, so the samples can still be delivered on a
        // later frame.
        if (!buffer) continue;
        capture.Take(recorder->captureDevice, buffer->data, samples);
        // Take writes through the raw data pointer, so the fill level is set by hand: two bytes a
        // sample, and no more than the buffer holds.
        buffer->used = std::min(samples * 2, buffer->size);
        Async_PostDsMapBufferEvent(
            AsyncMap_Create({{"buffer_id", index}, {"channel_index", slot}, {"data_len", samples * 2}}), index,
            kAsyncRecording);
    }
}

void Audio_StopAllRecorders() {
    for (size_t slot = 0; slot < s_recording.recorders.size(); ++slot) {
        // Stopping empties the slot without resizing the table, so the loop's indices hold. The
        // clear comes after, once the devices are closed.
        if (s_recording.recorders[slot] && s_recording.recorders[slot]->recording) Audio_StopRecording((int32_t)slot);
    }
    s_recording.recorders.clear();
}

void Audio_FreeRecording() {
    // The recorders must be stopped first; assigning a fresh RecordingRun alone would drop their
    // handles without closing them.
    Audio_StopAllRecorders();
    s_recording = RecordingRun{};
}
