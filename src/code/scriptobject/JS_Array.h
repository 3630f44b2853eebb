// Arrays of the script object runtime: an object of class "Array" keeps its
// elements in the element store held in its slot 1, whose slot count is the
// length; a never-written cell is a hole (unset) and reads as undefined.
#pragma once
#include <cstdint>

#include "base/RValue.h"

class CInstance;
class ZZObjectBase;

// The most elements one store may hold: a larger length is a RangeError
// instead of gigabytes of cells.
constexpr uint32_t JS_MAX_ELEMENTS = 1u << 26;

// The element store of an Array or Arguments object, or null.
ZZObjectBase* JS_ElementStore(ZZObjectBase* object);
// A new element store of n cells, each of the given kind (unset: holes).
ZZObjectBase* JS_NewElementStore(uint32_t n, uint32_t cellKind);
// Resizes the store to n cells; new cells take cellKind, dropped ones are
// released. False, with a RangeError raised, beyond JS_MAX_ELEMENTS.
bool JS_ResizeElementStore(ZZObjectBase* store, uint32_t n, uint32_t cellKind);

// True when answered: an array's element (undefined beyond the length or
// for a hole), or another object's property found by the key's value.
bool JS_Array_GetElement(const RValue& objectValue, const RValue& key, RValue& result);
// A cell's value for a reader: a hole reads as undefined, an accessor as
// what its getter gives with the array as this (an exception it raises
// stays pending).
void JS_Array_ReadElement(ZZObjectBase* array, RValue& result, const RValue& cell);
// The hook of arrays: index names read elements, other names the generic way.
void JS_Array_GetOwnProperty(ZZObjectBase* object, RValue& result, const char* name);

// Routines of the built-in form behind "length" and the array methods.
void JS_Array_GetLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_SetLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_IsArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_IndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_LastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_Unshift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Whether every present element of the store takes a new value: none is
// frozen (an accessor counts as writable, its setter decides).
bool JS_Array_ElementsWritable(const ZZObjectBase* store);

// Sort statuses: an exception is pending, or an element failed to convert.
constexpr int32_t JS_SORT_EXCEPTION = -4;
constexpr int32_t JS_SORT_CONVERSION_FAILED = -5;

// Negative, zero or positive as a sorts before, with or after b, or one of
// the two stop statuses.
using JS_SortCompare = int32_t (*)(void* context, RValue* a, RValue* b);
// Stable sort of cells[low..high] in O(n log n) comparisons whatever the
// keys, moving whole values; stops with the comparison's stop status, each
// cell still held exactly once.
int32_t JS_ArrayQuickSort(RValue* cells, int32_t low, int32_t high, void* context, JS_SortCompare compare);
// Conversion status 1 gives JS_SORT_CONVERSION_FAILED, 2 JS_SORT_EXCEPTION,
// anything else 0.
int32_t JS_SortStatusFromConversion(int32_t status);
