// The Math object: eight constants and eighteen functions. Every argument
// is read as a number that is never NaN nor infinite (those read as 0).
#pragma once

#include "base/Builtin.h"

class ZZObjectBase;

// Builds the Math object and defines it as "Math" on the global object.
void JS_InitMathObject(ZZObjectBase* global);

void JS_Math_Random(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Pow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Round(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Max(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_Min(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
