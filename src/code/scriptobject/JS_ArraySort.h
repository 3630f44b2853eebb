// Array.prototype's sort and callback methods: they work on the element
// store of the array itself, a hole being an unset cell.
#pragma once
#include <cstdint>

#include "base/Builtin.h"

// The order a script function gives (context: its JSCallee): the
// sign of its result truncated to a signed 32-bit integer.
int32_t JS_CompareByFunction(void* context, RValue* x, RValue* y);

void JS_Array_Sort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Every(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Some(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_ForEach(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Map(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Filter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Reduce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_ReduceRight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
