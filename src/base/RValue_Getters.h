// Argument getters: every built-in reads argument `index` of its argument
// array through these. A wrong kind is reported in the running built-in's
// name and the getter gives its neutral value; an argument the call did not
// give (see Builtin_Call) gives it without a report.
#pragma once
#include <cstdint>

#include "base/Builtin.h"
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

// A built-in may be called with fewer arguments than it declares: a missing
// argument reads as 0 or as no text.
inline double ArgReal(int argc, RValue* args, int i) { return i < argc ? ZZGetReal(args, i) : 0.0; }
inline float ArgFloat(int argc, RValue* args, int i) { return i < argc ? ZZGetFloat(args, i) : 0.0f; }
inline int32_t ArgInt32(int argc, RValue* args, int i) { return i < argc ? ZZGetInt32(args, i) : 0; }
inline uint32_t ArgUint32(int argc, RValue* args, int i) { return i < argc ? ZZGetUint32(args, i) : 0; }
inline int64_t ArgInt64(int argc, RValue* args, int i) { return i < argc ? ZZGetInt64(args, i) : 0; }
inline const char* ArgString(int argc, RValue* args, int i) { return i < argc ? ZZGetString(args, i) : nullptr; }

// Releases what the result holds and makes it the number d.
inline void SetReal(RValue& result, double d) {
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_REAL;
    result.val = d;
}
