// The Number object: a Number object keeps its number in
// "[[PrimitiveValue]]"; its prototype's methods write the number as text.
#pragma once
#include <string>

#include "base/Builtin.h"

class ZZObjectBase;

// Builds Number.prototype and the constructor (whose own prototype is
// Object.prototype), defined as "Number" on the global object.
void JS_InitNumberObject(ZZObjectBase* global);

// The digits of a finite magnitude in radix 2 to 36, most significant
// first, with a fraction after "." when there is one.
std::string JS_RadixText(double magnitude, int radix);

void JS_Number_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_ToLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_ValueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_ToFixed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_ToExponential(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_ToPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
