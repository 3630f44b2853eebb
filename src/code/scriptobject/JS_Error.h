// Error objects and the throwers with which native code raises a script
// exception carrying a message; "@@NewObject@@" of object literals.
#pragma once
#include <cstdint>

#include "base/RValue.h"

class CInstance;
class ZZObjectBase;

// The error kinds, in the order of their prototypes.
enum JSErrorKind : int32_t {
    JS_ERROR = 0,
    JS_EVAL_ERROR,
    JS_RANGE_ERROR,
    JS_REFERENCE_ERROR,
    JS_SYNTAX_ERROR,
    JS_TYPE_ERROR,
    JS_URI_ERROR,
    JS_ERROR_KIND_COUNT
};
extern const char* const kJSErrorNames[JS_ERROR_KIND_COUNT];

// A new error object of class "Error" in result: "message" from argument 0
// and "name", both attribute bits 0, and the given prototype.
void JS_CreateErrorObject(const char* name, ZZObjectBase* prototype, RValue& result, CInstance* self,
                          CInstance* other, int argc, RValue* args);

// The seven constructors, each both the call and the [[Construct]] of its kind.
void JS_Error_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_EvalError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RangeError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ReferenceError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_SyntaxError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_TypeError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_URIError_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Throw a new error object of the kind with the message. The caller returns
// right after: the handler has been found, or the unhandled report made.
void JS_ThrowTypeError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowRangeError(const char* message);
void JS_ThrowReferenceError(const char* message);

// The routine behind every standard function the runtime declares but does
// not implement: a ReferenceError "unimplemented function".
void JS_Unimplemented(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// "@@NewObject@@"(name, value, ...): a new ordinary object with those
// properties, each enumerable, configurable and writable.
void F_JS_NewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
