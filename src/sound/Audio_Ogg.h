// The Ogg Vorbis player: compressed and streamed sounds play on the engine's
// pool sources through it. Its stream threads are not built yet: a streamed
// play is refused (the voice stays free) and no channel ever sounds.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct CAudioAsset;
struct CSoundInstance;

// One playing stream; the engine reads its progress for track positions.
struct SOggChannel {
    int32_t sourceIndex = -1;
    CAudioAsset* asset = nullptr;
    uint8_t busy = 0;
    int32_t buffersDone = 0;  // buffers played out since the last start or seek
    float seekSeconds = 0.0f;
};

class COggAudio {
public:
    // Sets up idle stream threads over the pool's sources; none starts here.
    void Init(int32_t threadCount, int32_t sourceCount);
    // Starts a streamed asset on a pool source (group -1) or in a sync group;
    // -1 when refused.
    int32_t PlaySound(int32_t sourceIndex, CAudioAsset* asset, bool loop, float offsetSeconds, int32_t group);
    void StopSound(int32_t sourceIndex);
    void PauseSound(int32_t sourceIndex);
    void ResumeSound(int32_t sourceIndex);
    void SetTrackPosition(int32_t sourceIndex, double seconds);
    SOggChannel* FindChannel(int32_t sourceIndex, int32_t group);
    // Once a frame: releases the Ogg voices whose channel has gone quiet.
    void Tick(std::vector<std::unique_ptr<CSoundInstance>>& voices);
    // Stops every stream thread and frees their channels.
    void Shutdown();
    void DrawSyncDebug();

    int32_t threadCount = 0;
    int32_t channelCapacity = 0;
};

extern COggAudio g_OggAudio;

// Decodes a whole Ogg asset into one output buffer; 0 on failure.
uint32_t DecompressOgg(CAudioAsset* asset);
// Fills an Ogg asset's length, rate and channel count when known.
void EnsureOggInfo(CAudioAsset* asset);
