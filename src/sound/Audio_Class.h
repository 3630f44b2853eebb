// The records of the audio engine: voices, sounds, emitters and the listener.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Thread.h"

struct CAudioEmitter;

// A voice: one playing sound, bound for life to the pool source of its slot.
struct CSoundInstance {
    uint8_t loop = 0;
    uint8_t active = 0;
    uint32_t stopCountdown = 0;  // 1 to 3 while a soft stop runs
    uint8_t ogg = 0;             // played by the Ogg layer
    uint8_t stopped = 0;         // an immediate stop was asked of the Ogg layer
    int32_t sourceIndex = -1;
    int32_t voiceId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    float gainStep = 0.0f;  // per frame while a fade runs
    int32_t fadeFrames = 0;
    int32_t syncGroup = -1;
    uint32_t listenerMask = 1;
    CAudioEmitter* emitter = nullptr;
    float sourceGain = -1.0f;  // last written to its source; -1 unknown

    bool SoftStopping() const { return stopCountdown != 0; }
};

// A playable sound: an asset of the image, a buffer sound, a play queue or a
// stream.
struct CAudioAsset {
    CAudioAsset() = default;
    ~CAudioAsset();
    CAudioAsset(const CAudioAsset&) = delete;
    CAudioAsset& operator=(const CAudioAsset&) = delete;

    // Played by the Ogg layer (streamed or compressed).
    bool IsOgg() const { return streamed || compressed; }

    std::string fileName;  // for a stream: the resolved path
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* data = nullptr;  // the sound file's entry {u32 length; bytes}
    int32_t sourceBuffer = -1;      // buffer sounds: the game buffer the data came from
    int32_t audioIndex = 0;
    int32_t alBuffer = -1;  // -1 or 0: none
    float gainStep = 0.0f;
    int32_t fadeFrames = 0;
    uint8_t streamed = 0;
    uint8_t compressed = 0;
    uint8_t decompressOnLoad = 0;
    uint8_t deleted = 0;  // streams only
    const uint8_t* compressedData = nullptr;
    uint32_t compressedLength = 0;
    std::string resolvedPath;  // empty until resolved
    float length = 0.0f;       // seconds; -1.0 not yet known
    int32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float startOffset = 0.0f;  // every play starts there
    int32_t group = 0;
    int32_t queueFormat = 0;
    int32_t queueChannels = 0;
    CSoundInstance* queueVoice = nullptr;
    uint8_t isQueue = 0;
};

// A point that voices play from.
struct CAudioEmitter {
    // Back to a new emitter's settings, voice list emptied.
    void Reset(uint32_t listenerMask);
    // Attaches a voice: it takes this emitter and its listener mask.
    void AddVoice(CSoundInstance* voice);
    // Empties the slot holding the voice and clears its emitter; the list is
    // not compacted.
    void RemoveVoice(CSoundInstance* voice);

    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    uint8_t active = 0;
    float falloffReference = 100.0f;
    float falloffMaximum = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    std::vector<CSoundInstance*> voices;  // a slot may be empty
};

// The one ear.
struct CAudioListener {
    // Hands the record to the output (nothing without a current context).
    // What the output already has is not written again: a listener change
    // makes the mixer recompute every voice.
    void Apply();
    // The output's listener is unknown (a new context): the next Apply
    // writes everything.
    void Invalidate() { applied = false; }
    // The master gain, handed to the output at once.
    void SetGain(float value);

    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float lookAtX = 0, lookAtY = 0, lookAtZ = 1;
    float upX = 0, upY = 1, upZ = 0;
    float gain = 1.0f;

private:
    bool applied = false;
    float appliedPosition[3] = {}, appliedVelocity[3] = {}, appliedOrientation[6] = {};
};

// An audio group: sounds kept in the file "audiogroup<index>.dat".
struct CAudioGroup {
    enum State : int32_t { Unloaded = 0, Loading = 1, Loaded = 2, Unloading = 3 };

    int32_t state = Unloaded;
    int32_t index = 0;
    int32_t soundCount = 0;       // sounds of the asset table in this group
    int32_t soundsCollected = 0;  // entries filled in `sounds`
    int32_t soundsLoaded = 0;     // counted by the loader thread
    int32_t progress = 0;         // percent; under progressLock
    uint8_t* fileData = nullptr;  // the group file while loaded (allocator memory)
    std::string name;
    std::unique_ptr<Thread> loader;  // made on the first load
    Mutex progressLock{"TermMutex"};
    std::vector<CAudioAsset*> sounds;
};
