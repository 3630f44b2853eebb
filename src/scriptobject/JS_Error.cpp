/*
 * Reports script errors by kind and builds the error objects scripts create. The throw functions
 * put the kind's name before the message and pass it to ZZError. The constructors, stamped out by
 * one macro, all go through JS_CreateErrorObject with their own name and prototype.
 */
#include "scriptobject/JS_Error.h"

#include "base/Error.h"
#include "base/RValue_Getters.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "scriptobject/JS_Object.h"

void JS_ThrowTypeError(const char* message) { ZZError("TypeError: %s", message); }

void JS_ThrowRangeError(const char* message) { ZZError("RangeError: %s", message); }

void JS_ThrowSyntaxError(const char* message) { ZZError("SyntaxError: %s", message); }

void JS_ThrowReferenceError(const char* message) { ZZError("ReferenceError: %s", message); }

void JS_Unimplemented(RValue&, CInstance*, CInstance*, int, RValue*) { JS_ThrowReferenceError("unimplemented function"); }

// Null until the set-up fills them; an error object made before that gets no prototype.
ZZObjectBase* g_JSErrorPrototype = nullptr;
ZZObjectBase* g_JSEvalErrorPrototype = nullptr;
ZZObjectBase* g_JSRangeErrorPrototype = nullptr;
ZZObjectBase* g_JSReferenceErrorPrototype = nullptr;
ZZObjectBase* g_JSSyntaxErrorPrototype = nullptr;
ZZObjectBase* g_JSTypeErrorPrototype = nullptr;
ZZObjectBase* g_JSURIErrorPrototype = nullptr;

void JS_CreateErrorObject(const char* name, ZZObjectBase* prototype, RValue& result, CInstance*, CInstance*,
                          int argc, RValue* args) {
    const char* message = argc >= 1 ? ZZGetString(args, 0) : nullptr;
    JS_NewOrdinaryObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* error = result.obj;
    error->flags |= OBJECT_FLAG_EXTENSIBLE;
    error->prototype = prototype;
    // Every kind shares this class name; only the prototype and the "name" property tell a
    // TypeError from a RangeError.
    error->class_name = JS_CLASS_ERROR;
    error->AddPropertyString("message", message ? message : "", 0);
    error->AddPropertyString("name", name, 0);
    // The holder refers back to the error through "constructor" and is itself stored in the
    // error's slot 0, the slot JS_HasInstance reads as a function's prototype. The two objects
    // therefore refer to each other.
    ZZObjectBase* holder = AllocObjectBase(g_LoadedImage.instanceVariableCount, VALUE_UNSET, false);
    holder->AddPropertyObject("constructor", error, JS_ATTR_HIDDEN);
    holder->prototype = g_JSObjectPrototype;
    RValue* slot = error->GetVarRef(0);
    *slot = RValue::Object(holder);
    slot->flags = JS_ATTR_HIDDEN;
}

// KIND is used both as text and as part of names: TypeError yields JS_TypeError_Construct, the
// name "TypeError" and g_JSTypeErrorPrototype. The prototype is read at each call, so a rebuilt
// one is picked up.
#define KORVANE_ERROR_CONSTRUCTOR(KIND)                                                               \
    void JS_##KIND##_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { \
        JS_CreateErrorObject(#KIND, g_JS##KIND##Prototype, result, self, other, argc, args);          \
    }
KORVANE_ERROR_CONSTRUCTOR(Error)
KORVANE_ERROR_CONSTRUCTOR(EvalError)
KORVANE_ERROR_CONSTRUCTOR(RangeError)
KORVANE_ERROR_CONSTRUCTOR(ReferenceError)
KORVANE_ERROR_CONSTRUCTOR(SyntaxError)
KORVANE_ERROR_CONSTRUCTOR(TypeError)
KORVANE_ERROR_CONSTRUCTOR(URIError)
#undef KORVANE_ERROR_CONSTRUCTOR
