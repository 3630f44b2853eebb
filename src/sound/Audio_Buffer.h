// Buffer sounds and play queues: sounds made at run time from game buffers.
#pragma once
#include <cstdint>

struct CSoundInstance;

// Takes the played buffers off a voice's source; the buffer sound each one
// came from is freed. `shutdown`: the voice or its queue is ending.
void Audio_UnqueueProcessed(CSoundInstance* voice, int32_t queueId, bool shutdown);
