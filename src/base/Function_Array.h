// Kind tests and array built-ins. The math group's registration enters them.
#pragma once

#include "base/RValue_Getters.h"

BUILTIN_ROUTINE(F_IsReal);
BUILTIN_ROUTINE(F_IsString);
BUILTIN_ROUTINE(F_IsArray);
BUILTIN_ROUTINE(F_IsPtr);
BUILTIN_ROUTINE(F_IsVec3);
BUILTIN_ROUTINE(F_IsUndefined);
BUILTIN_ROUTINE(F_IsInt32);
BUILTIN_ROUTINE(F_IsVec4);
BUILTIN_ROUTINE(F_IsMatrix);
BUILTIN_ROUTINE(F_IsInt64);
BUILTIN_ROUTINE(F_IsBool);

BUILTIN_ROUTINE(F_ArrayLength1D);
BUILTIN_ROUTINE(F_ArrayLength2D);
BUILTIN_ROUTINE(F_ArrayHeight2D);
BUILTIN_ROUTINE(F_ArrayGet);
BUILTIN_ROUTINE(F_ArrayGet2D);
BUILTIN_ROUTINE(F_ArraySet);
BUILTIN_ROUTINE(F_ArraySetPre);
BUILTIN_ROUTINE(F_ArraySetPost);
BUILTIN_ROUTINE(F_ArraySet2D);
BUILTIN_ROUTINE(F_ArraySet2DPre);
BUILTIN_ROUTINE(F_ArraySet2DPost);
BUILTIN_ROUTINE(F_ArrayEquals);
BUILTIN_ROUTINE(F_ArrayCreate);
BUILTIN_ROUTINE(F_ArrayCopy);

// The packed element index of [row, column]; wraps instead of overflowing.
inline int32_t PackArrayIndex(int64_t row, int64_t column) {
    return (int32_t)(uint32_t)(uint64_t)(row * ARRAY_ROW_STRIDE + column);
}
