// The Boolean object: a Boolean object keeps its bool in "[[PrimitiveValue]]".
#pragma once

#include "base/Builtin.h"

class ZZObjectBase;

// Builds Boolean.prototype and the constructor, defined as "Boolean" on the
// global object.
void JS_InitBooleanObject(ZZObjectBase* global);

void JS_Boolean_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Boolean_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Boolean_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Boolean_ValueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
