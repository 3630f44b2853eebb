// Buffer sounds and play queues: sounds made at run time from game buffers.
#pragma once
#include <cstdint>

struct CSoundInstance;

// Takes the played buffers off a voice's source; the buffer sound each one
// came from is freed. `shutdown`: the voice or its queue is ending.
void Audio_UnqueueProcessed(CSoundInstance* voice, int32_t queueId, bool shutdown);

// Buffer sounds and play queues are not made yet: creation is refused and
// there is nothing to free.
int32_t Audio_CreateBufferSound(int32_t bufferIndex, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
int32_t Audio_FreeBufferSound(int32_t soundId);
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
int32_t Audio_FreePlayQueue(int32_t queueId);
int32_t Audio_QueueSound(int32_t queueId, int32_t bufferIndex, int32_t offset, int32_t length);

// Streams: an Ogg file of the save area or of the game's files, played like
// any Ogg sound. The stream id, or -1 when there is no such file.
int32_t Audio_CreateStream(const char* fileName);
// Stops the stream's voices and marks it deleted; the Ogg layer frees it
// once nothing plays it. 1, or -1 for an id that names no stream.
int32_t Audio_DestroyStream(int32_t streamId);

// Capture devices are not opened yet: none is listed and none records.
int32_t Audio_GetRecorderCount();
int32_t Audio_GetRecorderInfo(int32_t deviceIndex);
int32_t Audio_StartRecording(int32_t deviceIndex);
int32_t Audio_StopRecording(int32_t recorder);
