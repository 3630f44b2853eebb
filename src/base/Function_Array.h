// Kind tests and array built-ins. The math group's registration enters them.
#pragma once

#include "base/RValue_Getters.h"

// The tests from here to F_IsBool set result to 1 or 0 as a real and take no notice of self and
// other.
void F_IsReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsPtr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsVec3(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsUndefined(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt32(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsVec4(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Tests for VALUE_VEC44, the kind that scripts know as a matrix.
void F_IsMatrix(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt64(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsBool(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The three size queries answer 0 for anything that is not an array, so a 0 does not prove that an
// array was passed.
void F_ArrayLength1D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayLength2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayHeight2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reports an index out of range, while F_ArrayGet2D quietly returns 0.
void F_ArrayGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayGet2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The six setters change the record the argument points to, so no array has to be returned to the
// script.
void F_ArraySet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2DPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2DPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayEquals(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Replaces result with a new array, freeing what it held.
void F_ArrayCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The packed element index of [row, column]; wraps instead of overflowing.
inline int32_t PackArrayIndex(int64_t row, int64_t column) {
    return (int32_t)(uint32_t)(uint64_t)(row * ARRAY_ROW_STRIDE + column);
}
