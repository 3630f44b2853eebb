// The Array object: making arrays, writing their elements, the Array
// constructor and the Array.prototype methods that read and rearrange
// elements by name (so they work on any object with a "length").
#pragma once
#include <cstdint>

#include "base/Builtin.h"
#include "base/RValue.h"

class ZZObjectBase;

// Makes Array.prototype, its methods and the constructor.
void JS_InitArrayObject();

// A new array of n holes in result; its object.
ZZObjectBase* JS_CreateArray(RValue& result, uint32_t n);
// Writes value into cell index with the attribute bits (configurable and
// writable unless given), growing the store by half again and turning the
// holes it passes over into undefined. False, with a RangeError raised,
// beyond the element bound.
bool JS_Array_StoreElement(ZZObjectBase* store, uint32_t index, const RValue& value,
                           uint32_t attributes = RVFLAG_CONFIGURABLE | RVFLAG_WRITABLE);
// Makes room for count cells in the store without changing its length, so
// a method that knows how many elements it writes grows the store once.
void JS_Array_ReserveElements(ZZObjectBase* store, uint32_t count);
// An index key (a number holding a non-negative int32) of an array goes to
// its store (true); any other key becomes a named entry keyed by the value.
bool JS_Array_PutByKey(const RValue& arrayValue, const RValue& key, const RValue& descriptor);
// The arrays' [[DefineOwnProperty]]: index names are elements, defined under
// the generic rules (a sealed or frozen element keeps its value and bits).
int32_t JS_Array_DefineOwnProperty(ZZObjectBase* object, const char* name, const RValue& descriptor,
                                   bool throwFlag);
// The array branch of [[Put]].
void JS_Array_PutElement(ZZObjectBase* object, const RValue& value, const char* name);

// Array(...) and new Array(...) alike.
void JS_Array_Constructor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@NewArray@@": an array of the arguments, each enumerable.
void F_JS_NewArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void JS_Array_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_ToLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Join(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Pop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Push(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Reverse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Shift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Splice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
