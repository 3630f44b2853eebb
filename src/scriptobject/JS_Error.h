// Errors that native code of the script object runtime raises for scripts.
#pragma once

#include "base/Builtin.h"

class ZZObjectBase;

// Until scripts can catch what is thrown, each of these reports the error,
// named by its kind ("TypeError: ..."), as a runtime error.
void JS_ThrowTypeError(const char* message);
void JS_ThrowRangeError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowReferenceError(const char* message);

// The routine behind every standard function the runtime declares but does
// not implement: a ReferenceError "unimplemented function".
void JS_Unimplemented(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The prototypes of the seven error kinds, kept by the Error set-up.
extern ZZObjectBase* g_JSErrorPrototype;
extern ZZObjectBase* g_JSEvalErrorPrototype;
extern ZZObjectBase* g_JSRangeErrorPrototype;
extern ZZObjectBase* g_JSReferenceErrorPrototype;
extern ZZObjectBase* g_JSSyntaxErrorPrototype;
extern ZZObjectBase* g_JSTypeErrorPrototype;
extern ZZObjectBase* g_JSURIErrorPrototype;

// A new error object of the kind in result: class "Error", the kind's
// prototype, "message" (argument 0's text, else empty) and "name".
void JS_CreateErrorObject(const char* name, ZZObjectBase* prototype, RValue& result, CInstance* self,
                          CInstance* other, int argc, RValue* args);
// The constructors of the seven kinds, for calls and new alike.
void JS_Error_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_EvalError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RangeError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ReferenceError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_SyntaxError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_TypeError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_URIError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
