/*
 * Builds error objects and throws them for native code, and creates the objects behind script
 * object literals. The public constructors and throwers are thin wrappers that pick a JSErrorKind;
 * ConstructKind uses it to index the name and prototype tables, and JS_CreateErrorObject does the
 * building. A thrower goes the same way with its message as the single argument, then hands the
 * object to JS_Throw. The prototypes come from g_JSRealm, so they must be set there before an
 * error of that kind is made.
 */
#include "code/scriptobject/JS_Error.h"

#include "code/Code_Variable.h"
#include "code/ObjectBase.h"
#include "code/Variable_List.h"
#include "code/scriptobject/BuiltinTables.h"
#include "code/scriptobject/JS_Call.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_Realm.h"

// Indexed by JSErrorKind, as is kPrototypes, so a new kind needs an entry at the same position in
// both tables.
const char* const kJSErrorNames[JS_ERROR_KIND_COUNT] = {"Error",          "EvalError",   "RangeError", "ReferenceError",
                                                        "SyntaxError",    "TypeError",   "URIError"};

namespace {

// The message argument: a string as it is; none, undefined or an object
// give the empty message; other values their text, so Error(42) keeps "42".
RValue MessageOf(int argc, RValue* args) {
    RValue message;
    const RValue none;
    const RValue& given = argc > 0 ? args[0] : none;
    switch (given.Kind()) {
        case VALUE_STRING: message = given; break;
        case VALUE_UNDEFINED:
        // Objects are not converted, so making an error never runs a script toString that could
        // itself throw.
        case VALUE_OBJECT: break;
        default:
            if (given.kind == VALUE_UNSET) break;
            // A conversion that fails may leave something behind; clearing it lets the check below
            // supply the empty text.
            if (F_JS_ToString(message, given) != JS_STATUS_DONE) FreeAndClearRValue(message);
            break;
    }
    // Whatever path was taken, the returned value is a string.
    if (message.Kind() != VALUE_STRING) {
        FreeRValue(message);
        ZZCreateString(message, "");
    }
    return message;
}

// Holds the addresses of the realm's fields, not their contents, so each prototype is read when an
// error is built and may be assigned after this table is initialised.
ZZObjectBase* const* const kPrototypes[JS_ERROR_KIND_COUNT] = {
    &g_JSRealm.errorPrototype,       &g_JSRealm.evalErrorPrototype, &g_JSRealm.rangeErrorPrototype, &g_JSRealm.referenceErrorPrototype,
    &g_JSRealm.syntaxErrorPrototype, &g_JSRealm.typeErrorPrototype, &g_JSRealm.uriErrorPrototype};

void ConstructKind(JSErrorKind kind, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    JS_CreateErrorObject(kJSErrorNames[kind], *kPrototypes[kind], result, self, other, argc, args);
}

void ThrowKind(JSErrorKind kind, const char* message) {
    RValue text;
    // A null message is accepted and becomes the empty string.
    ZZCreateString(text, message ? message : "");
    RValue error;
    ConstructKind(kind, error, nullptr, nullptr, 1, &text);
    JS_Throw(error);
}

}  // namespace

void JS_CreateErrorObject(const char* name, ZZObjectBase* prototype, RValue& result, CInstance*, CInstance*,
                          int argc, RValue* args) {
    // The message is taken before result is released, so an argument sharing storage with result
    // is still intact when read.
    const RValue message = MessageOf(argc, args);
    FreeRValue(result);
    JS_NewOrdinaryObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* error = result.obj;
    error->flags |= OBJECT_FLAG_EXTENSIBLE;
    error->prototype = prototype;
    // Every kind gets the same class; a RangeError differs from a TypeError only in its prototype
    // and its "name" property.
    error->class_name = JS_CLASS_ERROR;
    error->AddPropertyString("message", message.str ? message.str->text : "", 0);
    error->AddPropertyString("name", name, 0);
    JS_AttachConstructorHolder(error);
}

// The routine signature has no room for a kind, so each kind needs its own function that supplies
// it.
void JS_Error_Construct(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) { ConstructKind(JS_ERROR, r, s, o, n, a); }
void JS_EvalError_Construct(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    ConstructKind(JS_EVAL_ERROR, r, s, o, n, a);
}
void JS_RangeError_Construct(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    ConstructKind(JS_RANGE_ERROR, r, s, o, n, a);
}
void JS_ReferenceError_Construct(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    ConstructKind(JS_REFERENCE_ERROR, r, s, o, n, a);
}
void JS_SyntaxError_Construct(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    ConstructKind(JS_SYNTAX_ERROR, r, s, o, n, a);
}
void JS_TypeError_Construct(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    ConstructKind(JS_TYPE_ERROR, r, s, o, n, a);
}
void JS_URIError_Construct(RValue& r, CInstance* s, CInstance* o, int n, RValue* a) {
    ConstructKind(JS_URI_ERROR, r, s, o, n, a);
}

void JS_ThrowTypeError(const char* message) { ThrowKind(JS_TYPE_ERROR, message); }
void JS_ThrowSyntaxError(const char* message) { ThrowKind(JS_SYNTAX_ERROR, message); }
void JS_ThrowRangeError(const char* message) { ThrowKind(JS_RANGE_ERROR, message); }
void JS_ThrowReferenceError(const char* message) { ThrowKind(JS_REFERENCE_ERROR, message); }

// Ignores its arguments and leaves result alone, so one routine can stand behind any method name.
void JS_Unimplemented(RValue&, CInstance*, CInstance*, int, RValue*) { JS_ThrowReferenceError("unimplemented function"); }

void F_JS_NewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FreeRValue(result);
    JS_NewOrdinaryObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* object = result.obj;
    // Arguments are read in name and value pairs. A trailing name without a value is dropped: with
    // argc 5 the loop handles pairs 0 and 1 and args[4] is not read.
    for (int i = 0; 2 * i + 1 < argc; ++i) {
        const RValue& name = args[2 * i];
        const RValue& value = args[2 * i + 1];
        // The compiler names properties by strings only.
        if (name.Kind() != VALUE_STRING || !name.str) continue;
        // A name that already has a variable slot is stored in that slot; only other names go into
        // the object's variable list.
        const int32_t slot = Code_Variable_FindSlot(object, name.str->text);
        if (slot >= 0) {
            RValue* cell = object->GetVarRef(slot);
            *cell = value;
            // Set after the assignment, so the property ends with exactly these attributes
            // whatever the assignment left in flags.
            cell->flags = JS_ATTR_ASSIGNED;
            continue;
        }
        // A name given twice makes two nodes; lookups meet the newer first.
        CVariableList::Node* node = CVariableList::NewNodeByValue(name);
        node->value = value;
        node->value.flags |= JS_ATTR_ASSIGNED;
        // The list is created on first need, so an object whose names all have slots gets none
        // here.
        if (!object->variable_list) object->variable_list = new CVariableList();
        object->variable_list->Add(node);
    }
}

std::span<const BuiltinRow> JSErrorBuiltinRows() {
    // Static storage keeps the rows alive after the return, which the span needs because it does
    // not own them.
    static const BuiltinRow rows[] = {
        {"@@NewObject@@", F_JS_NewObject, 0, 1},
    };
    return rows;
}
