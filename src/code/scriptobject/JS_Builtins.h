// The internal built-ins that language constructs compile to ("@@typeof@@",
// "@@new@@", try and for-in support...), registered at every start.
#pragma once

#include "base/RValue.h"

class CInstance;

// "$ERROR", "ERROR", "testFailed": a runtime error with the text as given.
void F_JS_Error(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_TypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Delete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_This(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Null(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Other(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_GlobalScope(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_NewKVLArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_NewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
