// Type conversions of the script object runtime. Conversions that may run
// script code (an object's toString or valueOf) answer a status: 0 done,
// 1 failed (the caller raises its own TypeError), 2 an exception is pending.
#pragma once
#include <cstdint>

#include "base/Builtin.h"
#include "base/NumberText.h"
#include "base/RValue.h"

class ZZObjectBase;

constexpr int32_t JS_STATUS_DONE = 0;
constexpr int32_t JS_STATUS_FAILED = 1;
constexpr int32_t JS_STATUS_EXCEPTION = 2;

// Hints of ToPrimitive: a number (0, and the int32 and int64 kinds) or a
// string (1); anything else is no hint.
constexpr int32_t JS_HINT_NUMBER = 0;
constexpr int32_t JS_HINT_STRING = 1;
constexpr int32_t JS_HINT_NONE = -1;

// The kinds of the language's Number type (real, int32, int64), and the
// value of one as a double.
bool JS_IsNumberKind(uint32_t kind);
double JS_NumberOf(const RValue& value);

// ToBoolean: numbers false for zero and NaN, strings for the empty text,
// undefined and null false, objects true, bools by value. Any other kind is
// reported as a runtime error and gives false.
bool JS_ToBoolean(const RValue& value);
int32_t F_JS_ToPrimitive(RValue& result, const RValue& value, int32_t hint);
// [[DefaultValue]]: the first of toString and valueOf (in the hint's order)
// that is callable and gives a primitive.
int32_t JS_Object_DefaultValue(ZZObjectBase* object, RValue& result, int32_t hint);
// result becomes a string; an array, pointer or the like gives "[[unknown]]".
int32_t F_JS_ToString(RValue& result, const RValue& value);
// result becomes a number; kinds that have none leave it as it was.
int32_t F_JS_ToNumber(RValue& out, const RValue& value);
double F_JS_ToInteger(const RValue& value);
int32_t F_JS_ToInt32(RValue& result, const RValue& value);
int32_t F_JS_ToUint32(RValue& result, const RValue& value);
// Objects are copied; numbers, strings and bools are boxed by the
// constructors the built-in objects' start-up names in g_JSBoxing (1 while
// there is none); undefined and null answer 1.
int32_t F_JS_ToObject(RValue& result, const RValue& value);
struct JS_BoxingConstructors {
    TRoutine number = nullptr;
    TRoutine string = nullptr;
    TRoutine boolean = nullptr;
};
extern JS_BoxingConstructors g_JSBoxing;
// A new ordinary object describing the descriptor ("value" and "writable",
// or "get" and "set"; "enumerable", "configurable"); undefined for an unset
// or undefined descriptor.
void JS_FromPropertyDescriptor(RValue& result, const RValue& descriptor);
