// Argument getters: every built-in reads argument `index` of its argument
// array through these. A wrong kind is reported in the running built-in's
// name and the getter gives its neutral value.
#pragma once
#include <cstdint>

#include "base/RValue.h"

bool ZZGetBool(RValue* args, int index);
int32_t ZZGetInt32(RValue* args, int index);
uint32_t ZZGetUint32(RValue* args, int index);
int64_t ZZGetInt64(RValue* args, int index);
double ZZGetReal(RValue* args, int index);
float ZZGetFloat(RValue* args, int index);
// The string's text (null for a missing record); null without a report for an object.
const char* ZZGetString(RValue* args, int index);
// A pointer value gives its pointer; numbers and integers their value.
intptr_t ZZGetPtrOrInt(RValue* args, int index);
