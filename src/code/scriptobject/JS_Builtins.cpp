/*
 * Carries out small language constructs as built-in routines: typeof, delete, access to this,
 * other, null and the global object, and the making of arrays and accessor pairs. The routines
 * share no state of their own; each reads its arguments and writes into result. JSBuiltinRows()
 * ties them to the names that scripts are compiled to call.
 */
#include "code/scriptobject/JS_Builtins.h"

#include "base/Builtin.h"
#include "base/Error.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "code/GlobalInit.h"
#include "code/ObjectBase.h"
#include "code/scriptobject/BuiltinTables.h"
#include "code/scriptobject/JS_ArrayObject.h"
#include "code/scriptobject/JS_Call.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_ForIn.h"
#include "code/scriptobject/JS_Object.h"

namespace {

const char* TypeName(const RValue& value) {
    switch (value.Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: return "number";
        case VALUE_STRING: return "string";
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_OBJECT:
            // Having either call property as its own is enough; the pointer held there is not
            // looked at. A null object reference gives "object".
            return value.obj && (JS_FindOwnValue(value.obj, JS_PROP_CALL_SCRIPT) ||
                                 JS_FindOwnValue(value.obj, JS_PROP_CALL_CPP))
                       ? "function"
                       : "object";
        case VALUE_NULL: return "object";
        case VALUE_BOOL: return "boolean";
        // An unset value, such as a missing argument, reads as "undefined" instead of raising an
        // error.
        default: return value.kind == VALUE_UNSET ? "undefined" : "[[unknown]]";
    }
}

// Null stands for both a missing argument and one that is not an object.
ZZObjectBase* ObjectArgument(int argc, RValue* args, int i) {
    return i < argc && args[i].Kind() == VALUE_OBJECT ? args[i].obj : nullptr;
}

}  // namespace

void F_JS_Error(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const char* text = argc > 0 ? ZZGetString(args, 0) : nullptr;
    // The text goes through "%s", so a percent sign in it is printed and not taken as a format.
    ZZError("%s", text ? text : "");
}

void F_JS_TypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The name is a string literal chosen before result is freed, so it stays valid even if result
    // and the argument are the same value.
    const char* name = TypeName(argc > 0 ? args[0] : RValue::Unset());
    FreeRValue(result);
    ZZCreateString(result, name);
}

void F_JS_Delete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0) FreeAndClearRValue(args[0]);
    FreeAndClearRValue(result);
}

void F_JS_This(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // The cast does not adjust the address, so it relies on the ZZObjectBase part lying at the
    // start of CInstance.
    result = RValue::Object(reinterpret_cast<ZZObjectBase*>(self));
}

void F_JS_Null(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::Null(); }

void F_JS_Other(RValue& result, CInstance*, CInstance* other, int, RValue*) {
    result = RValue::Object(reinterpret_cast<ZZObjectBase*>(other));
}

void F_JS_GlobalScope(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Object(g_pGlobalObject);
}

void F_JS_NewKVLArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.arr = RefDynamicArray_New(&result);
    // Arguments keep their order as indices: 5 and "a" give index 0 the 5 and index 1 the "a".
    // With no arguments the array stays empty.
    for (int i = 0; i < argc; ++i) ArraySetValue(result, args[i], i);
}

void F_JS_NewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The two arguments are handed on in reverse order, argument 1 first, and either may be null.
    ZZObjectBase* pair = JS_NewAccessorPair(ObjectArgument(argc, args, 1), ObjectArgument(argc, args, 0));
    result = RValue::Object(pair);
}

std::span<const BuiltinRow> JSBuiltinRows() {
    // Static because the returned span only points at the rows.
    static const BuiltinRow rows[] = {
        {"$ERROR", F_JS_Error, 1, 1},
        {"ERROR", F_JS_Error, 1, 1},
        {"testFailed", F_JS_Error, 1, 1},
        {"@@typeof@@", F_JS_TypeOf, 1, 1},
        {"@@delete@@", F_JS_Delete, 1, 1},
        {"@@This@@", F_JS_This, 0, 1},
        {"@@Null@@", F_JS_Null, 0, 1},
        {"@@Other@@", F_JS_Other, 0, 1},
        {"@@GlobalScope@@", F_JS_GlobalScope, 0, 1},
        {"@@NewKVLArray@@", F_JS_NewKVLArray, 0, 1},
        {"@@NewProperty@@", F_JS_NewProperty, 0, 1},
    };
    return rows;
}
