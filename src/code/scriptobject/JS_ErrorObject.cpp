/*
 * Builds the error part of the script runtime: a prototype and a constructor for each kind of
 * error, plus the one routine that turns an error into text. JS_InitErrorObjects runs a table of
 * kinds through JS_MakeErrorType, which records each prototype in g_JSRealm, and then puts the
 * constructors on the global object. It reads g_JSRealm.objectPrototype, so that must be set
 * before it runs.
 */
#include "code/scriptobject/JS_ErrorObject.h"

#include <string>

#include "code/ObjectBase.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_StandardObject.h"

namespace {

// The text of property name of object; undefined when absent.
std::string PropertyText(ZZObjectBase* object, const char* name) {
    RValue value;
    JS_GetProperty(object, value, name);
    // The unset marker is turned into undefined first, so the conversion below only meets a real
    // script value.
    if (value.kind == VALUE_UNSET) value = RValue();
    RValue text;
    F_JS_ToString(text, value);
    return text.Kind() == VALUE_STRING && text.str ? text.str->text : "";
}

}  // namespace

void JS_Error_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZZObjectBase* error = JS_SelfObject(self);
    if (!JS_HasClass(error, JS_CLASS_ERROR)) return JS_ThrowTypeError("NoMessage");
    const std::string name = PropertyText(error, "name");
    const std::string message = PropertyText(error, "message");
    // An empty part takes the separator with it: "RangeError" and "too big" give "RangeError: too
    // big", but with an empty message the text is just "RangeError".
    if (name.empty()) return JS_SetString(result, message.c_str());
    if (message.empty()) return JS_SetString(result, name.c_str());
    JS_SetString(result, (name + ": " + message).c_str());
}

ZZObjectBase* JS_MakeErrorType(const char* name, TRoutine construct, ZZObjectBase** prototypeReference,
                               ZZObjectBase* parent) {
    ZZObjectBase* prototype = JS_NewStandardObject(JS_CLASS_ERROR);
    prototype->prototype = parent;
    *prototypeReference = prototype;
    prototype->AddPropertyString("name", name, 0);
    // Errors without a message of their own inherit this empty one, so toString prints their name
    // alone.
    prototype->AddPropertyString("message", "", 0);
    JS_DefineMethod(prototype, "toString", JS_Error_ToString, 0, 0);
    return JS_NewConstructor(construct, construct, 0, prototype);
}

void JS_InitErrorObjects(ZZObjectBase* global) {
    const struct {
        const char* name;
        TRoutine construct;
        ZZObjectBase** prototype;
    } kinds[] = {{"Error", JS_Error_Construct, &g_JSRealm.errorPrototype},
                 {"EvalError", JS_EvalError_Construct, &g_JSRealm.evalErrorPrototype},
                 {"RangeError", JS_RangeError_Construct, &g_JSRealm.rangeErrorPrototype},
                 {"ReferenceError", JS_ReferenceError_Construct, &g_JSRealm.referenceErrorPrototype},
                 {"SyntaxError", JS_SyntaxError_Construct, &g_JSRealm.syntaxErrorPrototype},
                 {"TypeError", JS_TypeError_Construct, &g_JSRealm.typeErrorPrototype},
                 {"URIError", JS_URIError_Construct, &g_JSRealm.uriErrorPrototype}};
    ZZObjectBase* constructors[std::size(kinds)];
    for (size_t i = 0; i < std::size(kinds); ++i) {
        // The first pass stores errorPrototype through its table row and the later passes read it
        // here, so "Error" must stay the first row.
        ZZObjectBase* parent = i == 0 ? g_JSRealm.objectPrototype : g_JSRealm.errorPrototype;
        constructors[i] = JS_MakeErrorType(kinds[i].name, kinds[i].construct, kinds[i].prototype, parent);
    }
    for (size_t i = 0; i < std::size(kinds); ++i) global->AddPropertyObject(kinds[i].name, constructors[i], 0);
}
