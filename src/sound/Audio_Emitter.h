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
