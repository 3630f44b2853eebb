#include "sound/Audio_Group.h"

// No group table is read yet: only the default group exists.
bool CAudioGroupTable::IsLoaded(int32_t group) { return group == 0; }
void CAudioGroupTable::Tick() {}
void CAudioGroupTable::Clear() {}
