// Event, variable, alarm and game-speed built-ins.
#pragma once
#include "base/Builtin.h"

// event_inherited: the current event of the parent of the event's object.
void F_EventInherited(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
