// Buffer sounds and play queues: sounds made at run time from game buffers.
#pragma once
#include <cstdint>

struct CSoundInstance;

// Takes the played buffers off a voice's source; the buffer sound each one
// came from is freed. `shutdown`: the voice or its queue is ending.
void Audio_UnqueueProcessed(CSoundInstance* voice, int32_t queueId, bool shutdown);

// Buffer sounds: game buffer bytes (buffer_u8 or buffer_s16; audio_mono,
// audio_stereo or audio_3d) made into a sound of id 100000 + slot; -1 when
// refused. Play queues: one voice fed buffer after buffer, id 200000 + slot;
// each played buffer is freed and reported to the game.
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

// Recording: 16-bit mono at 16000 samples per second from a capture device.
// The count enumerates the devices again; info and start take an index of
// that enumeration. Recorders are addressed by their slot.
int32_t Audio_GetRecorderCount();
int32_t Audio_GetRecorderInfo(int32_t deviceIndex);
int32_t Audio_StartRecording(int32_t deviceIndex);
int32_t Audio_StopRecording(int32_t recorder);
// Once a frame: each recorder with more than 0.1 s waiting hands it to the
// game in a new buffer.
void Audio_DeliverRecordings();
// Shut-down: closes every capture device.
void Audio_StopAllRecorders();
// The run's end: stops every recorder and forgets the listed devices.
void Audio_FreeRecording();
