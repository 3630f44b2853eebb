#include "object/Event.h"

// No object has handlers yet, so there is nothing to run.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {}
void PerformEventOn(CInstance* instance, CInstance* other, int32_t type, int32_t subtype) {}
