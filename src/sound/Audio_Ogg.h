// The Ogg Vorbis player. A sound marked for decompression on load is decoded
// whole into one output buffer; every play of a compressed or file-streamed
// sound is streamed instead: one of four worker threads decodes it in chunks
// into two buffers queued on the voice's pool source. The main thread only
// posts commands and reads back whether a stream still sounds.
#pragma once
#include <tremor/ivorbisfile.h>

#include <cstdint>
#include <atomic>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "base/Thread.h"

struct CAudioAsset;
struct CSoundInstance;
class COggThread;

// Bytes of 16-bit PCM decoded per chunk; two chunks are queued per source.
constexpr int32_t OGG_CHUNK_BYTES = 16384;

// Channel states.
enum : int32_t { OGG_IDLE = 0, OGG_PLAYING = 1, OGG_LOOPING = 2, OGG_ENDED = 3 };
// Command bits posted by the main thread.
enum : uint8_t { OGG_CMD_PLAY = 1, OGG_CMD_LOOP = 2, OGG_CMD_PAUSED = 4, OGG_CMD_STOP = 8, OGG_CMD_SEEK = 16 };

// One playing stream. The decoder reads from `asset`'s bytes through the
// channel itself, so a channel never moves once opened.
struct SOggChannel {
    SOggChannel();
    ~SOggChannel() { Free(); }
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    // Makes the two output buffers and the PCM block; source -1 for channels
    // that mix in software.
    void Init(int32_t source);
    void Free();
    // Opens `asset` (its file, or its bytes in memory); failures are queued
    // on `messages` when given. False when the decoder refused the data.
    bool Open(COggThread* messages);
    // Closes the decoder (it closes a file it owns).
    void Close();

    OggVorbis_File vf;
    bool opened = false;  // vf holds an open stream
    vorbis_info* info = nullptr;
    uint8_t* pcmBlock = nullptr;
    uint8_t* pcm[2] = {nullptr, nullptr};
    int32_t currentHalf = 0;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int32_t sourceIndex = -1;
    CAudioAsset* asset = nullptr;
    uint32_t readPosition = 0;
    int32_t state = OGG_IDLE;
    uint8_t buffersMade = 0;
    uint8_t busy = 0;
    uint8_t command = 0;
    CAudioAsset* pendingAsset = nullptr;
    int32_t buffersDone = 0;  // buffers played out since the last start or seek
    int32_t seekMilliseconds = 0;
    float seekSeconds = 0.0f;
    float lastGain = 1.0f;
    int64_t lengthSamples = INT64_MAX;
};

// One stream thread and the channels it serves: channel i plays pool source
// firstSource + i * stride.
class COggThread {
public:
    bool Start(int32_t firstSource, int32_t stride, int32_t count);
    void Stop();
    void Free();
    // Any thread: appends a line for the main thread to print.
    void QueueMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Main thread: prints and empties the queued text.
    void FlushMessages();
    void PostPlay(int32_t channel, CAudioAsset* asset, bool loop, float offsetSeconds);
    void MarkPaused(int32_t channel, bool paused);
    // The channel's busy mark, read under the lock.
    bool IsBusy(int32_t channel);
    SOggChannel* Channel(int32_t index) {
        return index >= 0 && index < channelCount ? &channels[index] : nullptr;
    }

    char messages[2048] = {};
    uint8_t messagePending = 0;
    uint8_t stopRequested = 0;
    uint8_t running = 0;
    std::unique_ptr<SOggChannel[]> channels;
    int32_t channelCount = 0;
    int32_t firstSource = -1;
    std::vector<uint8_t> commandSnapshot;  // 8 bytes a channel; the first holds the cycle's command
    std::unique_ptr<Mutex> lock;
    std::unique_ptr<Thread> thread;
};

// A sync group: up to `capacity` Ogg sounds decoded on the group's own
// worker, kept at the group's common position and mixed in software into
// one source, so the sounds stay aligned while their gains change.
class COggSyncGroup {
public:
    COggSyncGroup() = default;
    ~COggSyncGroup() { Stop(); }
    COggSyncGroup(const COggSyncGroup&) = delete;
    COggSyncGroup& operator=(const COggSyncGroup&) = delete;

    bool Start(int32_t index, int32_t capacity);
    // Ends the worker and gives back everything Start made; false (nothing
    // given back) when the worker did not end within a few seconds.
    bool Stop();
    void Free();
    // The channel index the sound gets; `capacity` or more when full.
    int32_t AddSound(CAudioAsset* asset);
    void QueueMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints the queued text; true when the group finished and must go.
    bool FlushMessages();
    void Request(uint8_t COggSyncGroup::*request);

    char messages[2048] = {};
    uint8_t messagePending = 0;
    uint8_t finished = 0;
    uint8_t terminateRequested = 0;
    uint8_t started = 0;
    std::unique_ptr<SOggChannel[]> channels;
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t index = -1;
    std::atomic<int64_t> syncPosition{0};
    int64_t framesQueued = 0;
    std::atomic<int32_t> restarts{0};
    std::vector<uint8_t> commandSnapshot;
    std::unique_ptr<Mutex> lock;
    std::unique_ptr<Thread> thread;
    uint8_t isSyncGroup = 1;
    uint8_t stopRequest = 0, playRequest = 0, pauseRequest = 0, resumeRequest = 0;
    uint8_t looping = 0;
    uint8_t playing = 0;
    std::unique_ptr<uint8_t[]> mixBlock;
    int16_t* mix[2] = {nullptr, nullptr};
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    uint8_t madeSource = 0;
    int32_t currentMix = 0;
    int32_t active = 0;  // channels the worker mixes: one past the last with a sound
};

// Adds `bytes` of 16-bit samples of `pcm` into `target`, the gain ramping
// linearly from `from` to `to` sample by sample; clamped to +-32767.
void MixPcm(int16_t* target, const int16_t* pcm, int32_t bytes, float from, float to);

// Appends a formatted line to a worker's message text under its lock; the
// main thread prints it on its next tick.
void Ogg_QueueText(Mutex& lock, char* messages, uint8_t* pending, const char* format, va_list args);

// Decodes up to one chunk into the channel's current PCM half, from its
// start again at the end when looping; the bytes decoded (0 after a decode
// error). A looping stream whose rewind yields nothing before its next end
// ends as a stream at its end does. What went wrong is appended to `failure`.
int32_t Ogg_DecodeChunk(SOggChannel& channel, bool loop, std::string* failure);

// Moves an open stream to the sample frame, as the decoder's own seek would,
// in steps that each make progress; false when the frame lies beyond the
// stream's length (nothing moves) or the data does not reach it (the stream
// stays where its data ended).
bool Ogg_SeekFrame(SOggChannel& channel, int64_t frame);

class COggAudio {
public:
    // Sets up idle stream threads over the pool's sources; none starts here.
    void Init(int32_t threadCount, int32_t sourceCount);
    // Starts a streamed asset on a pool source (group -1); the channel index,
    // or -1 when a file-streamed asset has no resolved path.
    int32_t PlaySound(int32_t sourceIndex, CAudioAsset* asset, bool loop, float offsetSeconds, int32_t group);
    void StopSound(int32_t sourceIndex);
    void PauseSound(int32_t sourceIndex) { SetPaused(sourceIndex, true); }
    void ResumeSound(int32_t sourceIndex) { SetPaused(sourceIndex, false); }
    void SetTrackPosition(int32_t sourceIndex, double seconds);
    SOggChannel* FindChannel(int32_t sourceIndex, int32_t group);
    // Once a frame: prints the threads' messages, releases the Ogg voices
    // whose stream has gone quiet and frees deleted streams nobody plays.
    void Tick(std::vector<std::unique_ptr<CSoundInstance>>& voices);
    // True while a channel of a running thread plays the stream or a sync
    // group holds it.
    bool StreamInUse(const CAudioAsset* stream);
    // Stops every stream thread and frees their channels.
    void Shutdown();
    int32_t CreateSyncGroup(bool looping);
    void DestroySyncGroup(int32_t group);
    void StartSyncGroup(int32_t group);
    void StopSyncGroup(int32_t group);
    void PauseSyncGroup(int32_t group);
    void ResumeSyncGroup(int32_t group);
    bool SyncGroupIsPlaying(int32_t group);
    float SyncGroupTrackPosition(int32_t group);
    // The group in a slot, null when the index names none.
    COggSyncGroup* Group(int32_t group);
    void SetDebugGroup(int32_t group) { debugGroup = group; }
    void DrawSyncDebug();

    void SetPaused(int32_t sourceIndex, bool pause);
    // The thread serving a pool source (started when needed) and the
    // source's channel index in it; null when no thread can serve it.
    COggThread* GetThread(int32_t sourceIndex, int32_t* channel);

    std::unique_ptr<COggThread[]> threads;
    int32_t threadCount = 0;
    int32_t channelCapacity = 0;
    int32_t debugGroup = 0;
    std::vector<std::unique_ptr<COggSyncGroup>> groups;
};

extern COggAudio g_OggAudio;

// Decodes Ogg Vorbis bytes whole into 16-bit PCM. False (out emptied) when
// the data cannot be opened or its length is unknown; a decode error keeps
// what was decoded before it.
// The decoded samples: a block of the standard heap, so that a size the
// heap cannot give is told and refused rather than fatal.
class OggPcmBlock {
public:
    bool Allocate(size_t length);  // zero-filled; false when the heap refuses it
    void Clear();
    void Shrink(size_t length) { m_length = length < m_length ? length : m_length; }
    uint8_t* data() const { return m_block.get(); }
    size_t size() const { return m_length; }
    bool operator==(const std::vector<uint8_t>& other) const;

private:
    struct Release {
        void operator()(uint8_t* block) const;
    };
    std::unique_ptr<uint8_t, Release> m_block;
    size_t m_length = 0;
};

struct OggPcm {
    OggPcmBlock bytes;
    int32_t channels = 0;
    int32_t rate = 0;
};
bool Ogg_DecodeWhole(const uint8_t* data, uint32_t length, const char* name, OggPcm* out);

// Finds a file-streamed asset's file among the game's files and keeps its
// path; false (path unchanged) when there is no such file. `path` receives
// the path tried.
bool Ogg_ResolvePath(CAudioAsset* asset, char* path, int32_t room);
// Decodes a whole Ogg asset into one output buffer; 0 on failure.
uint32_t DecompressOgg(CAudioAsset* asset);
// Fills an Ogg asset's length, rate and channel count from its header.
void ReadOggInfo(CAudioAsset* asset);
// Resolves a file-streamed asset's path when needed, then ReadOggInfo.
void EnsureOggInfo(CAudioAsset* asset);
