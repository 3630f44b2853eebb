// Finding and performing events.
#pragma once
#include <cstdint>

class CInstance;

// Runs the handler of (type, subtype) that the object or its nearest
// ancestor has, with self and other.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
// PerformEvent through the dispatch gate with the instance's object; nothing for null.
void PerformEventOn(CInstance* instance, CInstance* other, int32_t type, int32_t subtype);
