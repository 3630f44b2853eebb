// The Function object: Function.prototype with toString, apply, call and
// bind, and the Function constructor. Every built-in method of the standard
// objects is a native function object inheriting from Function.prototype.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/Builtin.h"

class ZZObjectBase;

// The most arguments apply spreads: a larger "length" is a RangeError
// instead of an allocation without bound.
constexpr uint32_t JS_MAX_APPLY_ARGUMENTS = 1u << 20;

// Makes Function.prototype and the Function constructor; the first set-up
// of the built-in objects, before Object.prototype exists.
void JS_InitFunctionObject();

// Defines a native function object around routine on target.
ZZObjectBase* JS_DefineNativeMethod(ZZObjectBase* target, const char* name, TRoutine routine, int32_t length,
                                    uint32_t attributes);
// One method of a set-up's table.
struct JS_MethodRow {
    const char* name;
    TRoutine routine;
    int32_t length;
};
// Defines each row's method on target, in the table's order.
template <size_t N>
void JS_DefineNativeMethods(ZZObjectBase* target, const JS_MethodRow (&rows)[N], uint32_t attributes) {
    for (const JS_MethodRow& row : rows) JS_DefineNativeMethod(target, row.name, row.routine, row.length, attributes);
}
// Stores the prototype of a constructor's instances in its slot 0.
void JS_SetInstancePrototype(ZZObjectBase* constructor, ZZObjectBase* prototype, uint32_t attributes);
// Defines a standard object on the global object (when there is one).
void JS_DefineGlobal(const char* name, ZZObjectBase* value, uint32_t attributes);

void JS_Function_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_Apply(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
