/*
 * Implements the script's Object constructor with its static methods, several Object.prototype
 * methods, and two services other code can call: assignment to a property (JS_Put) and listing an
 * object's own names (JS_OwnPropertyNames). The native routines share one form: they read their
 * arguments through Argument, raise a TypeError and return early on bad input, and otherwise
 * replace what result held. Sealing, freezing, the tests for both and the name lists all walk
 * JS_OwnPropertyNames, so what that walk leaves out is invisible to them too. Attributes travel in
 * the flags word of each value, which is why flags are set explicitly wherever a value is stored.
 * JS_InitObjectObject builds the prototype and constructor and enters them in the realm and the
 * globals.
 */
#include "code/scriptobject/JS_ObjectObject.h"
#include "code/scriptobject/JS_Call.h"

#include <cstring>

#include "code/Code_Variable.h"
#include "code/ObjectBase.h"
#include "code/VM_Exec.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_Arguments.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_ArrayObject.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_FunctionObject.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_ObjectRoutines.h"
#include "code/scriptobject/JS_Realm.h"

// Filled by JS_InitObjectObject; until that has run it holds no constructor.
RValue g_JSObjectConstructor;

namespace {

ZZObjectBase* AsObject(CInstance* self) { return reinterpret_cast<ZZObjectBase*>(self); }

// Hands out a reference, either into args or to one static value shared by every call with a
// missing argument, so callers must only read through it.
const RValue& Argument(int argc, RValue* args, int index) {
    static const RValue undefined;
    return index < argc ? args[index] : undefined;
}

// The first argument as an object; null, with TypeError "NoMessage"
// raised, for anything else.
ZZObjectBase* RequiredObject(int argc, RValue* args) {
    const RValue& value = Argument(argc, args, 0);
    // A value of object kind with a null pointer is refused as well, so callers can use the
    // returned pointer without another test. On null the TypeError is already raised and the
    // caller just returns.
    if (value.Kind() == VALUE_OBJECT && value.obj) return value.obj;
    JS_ThrowTypeError("NoMessage");
    return nullptr;
}

void SetObjectResult(RValue& result, ZZObjectBase* object) {
    FreeRValue(result);
    result = RValue::Object(object);
}

void SetBoolResult(RValue& result, bool value) {
    FreeRValue(result);
    result = RValue::Bool(value);
}

void NewOrdinaryResult(RValue& result) {
    FreeRValue(result);
    JS_NewOrdinaryObject(result, nullptr, nullptr, 0, nullptr);
}

// A property name from a value; the conversion's status.
int32_t NameOf(const RValue& value, RValue& name) { return F_JS_ToString(name, value); }

// The second character is read only after the first matched, so an empty name is fine. The test
// looks at the two brackets alone: "[[Scope]]" is internal, and so is any other name that starts
// the same way.
bool IsInternalName(const char* name) { return name[0] == '[' && name[1] == '['; }

// A mask of 0 accepts every value that is set; otherwise one shared bit is enough, not all of
// them. Unset cells, such as holes in an array, are never listed.
bool Listed(const RValue& value, uint32_t mask) {
    return value.kind != VALUE_UNSET && (mask == 0 || (value.flags & mask) != 0);
}

// An array of the names, each an enumerable string element.
void NamesArray(RValue& result, const std::vector<std::string>& names) {
    // The cells are written directly, without going through a property store, so the loop relies
    // on JS_CreateArray having made one slot for each name.
    ZZObjectBase* store = JS_ElementStore(JS_CreateArray(result, (uint32_t)names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        store->slots[i] = RValue::String(names[i].c_str());
        // Freezing, sealing and name listing read an element's attributes from its cell, so the
        // bits have to be put there by hand.
        store->slots[i].flags = JS_ATTR_MASK;
    }
}

// Gathers every descriptor of properties before defining any, so one
// invalid descriptor defines nothing.
bool DefinePropertiesFrom(ZZObjectBase* object, const RValue& properties) {
    RValue source;
    if (JS_ToObjectUnboxed(source, properties) != 0) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    // Owns copies of the names and descriptors; its destructor releases them on the early returns
    // below.
    JS_DescriptorPairList pairs;
    // The walk runs over a finished copy of the names, so a getter that changes the source object
    // cannot upset the loop. A name whose value has gone by the time it is read is skipped.
    for (const std::string& name : JS_OwnPropertyNames(source.obj, RVFLAG_ENUMERABLE)) {
        RValue value;
        JS_GetProperty(source.obj, value, name.c_str());
        if (value.kind == VALUE_UNSET) continue;
        RValue descriptor;
        if (JS_ToPropertyDescriptor(descriptor, value) != 0) {
            JS_ThrowTypeError("NoMessage");
            return false;
        }
        pairs.Append(RValue::String(name.c_str()), descriptor);
    }
    // The second pass starts only when every descriptor converted. A rejection here ends the pass,
    // and the pairs before it stay defined.
    for (JS_DescriptorPairNode* pair = pairs.head; pair; pair = pair->next) {
        if (JS_DefineOwnProperty(object, pair->name.str->text, pair->descriptor, true) == JS_DEFINE_REJECTED_THROW) {
            JS_ThrowTypeError("NoMessage");
            return false;
        }
    }
    return true;
}

// An element of the object's store named by an index, or null.
RValue* ElementCell(ZZObjectBase* object, const std::string& name) {
    // With a store of 3 slots, "2" gives the cell at slots[2], while "3" (past the end), "01" (not
    // canonical) and "length" give null and are handled as named properties.
    ZZObjectBase* store = JS_ElementStore(object);
    if (!store || !JS_IsIndexName(name.c_str())) return nullptr;
    const uint32_t index = JS_IndexOfName(name.c_str());
    return index < (uint32_t)store->slot_count ? &store->slots[index] : nullptr;
}

// seal (configurable cleared) and freeze (configurable and writable).
void Restrict(RValue& result, int argc, RValue* args, uint32_t cleared) {
    ZZObjectBase* object = RequiredObject(argc, args);
    if (!object) return;
    // Mask 0 takes in the properties that are not enumerable too. With all three bits set, seal
    // leaves a property enumerable and writable, and freeze leaves it enumerable only.
    for (const std::string& name : JS_OwnPropertyNames(object, 0)) {
        // Elements carry their bits in their cells, which writes consult.
        if (RValue* cell = ElementCell(object, name)) {
            cell->flags &= ~cleared;
            continue;
        }
        RValue property;
        // The stored form keeps an accessor as its pair. An ordinary read would run the getter,
        // and the redefinition below would then replace the accessor with the value it returned.
        JS_GetOwnStoredProperty(object, property, name.c_str());
        // Nothing to clear: redefining would compare the value with itself,
        // which fails for NaN.
        if (property.kind == VALUE_UNSET || (property.flags & cleared) == 0) continue;
        property.flags &= ~cleared;
        if (JS_DefaultDefineOwnProperty(object, name.c_str(), property, true) == JS_DEFINE_REJECTED_THROW)
            return JS_ThrowTypeError("NoMessage");
    }
    // Reached only after every name went through. When one is rejected, the object is still
    // extensible but the names before it are already restricted.
    object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    SetObjectResult(result, object);
}

// isSealed and isFrozen look at enumerable properties only.
void TestRestricted(RValue& result, int argc, RValue* args, bool frozen) {
    ZZObjectBase* object = RequiredObject(argc, args);
    if (!object) return;
    bool restricted = true;
    for (const std::string& name : JS_OwnPropertyNames(object, RVFLAG_ENUMERABLE)) {
        RValue property;
        JS_GetOwnStoredProperty(object, property, name.c_str());
        // An accessor pair has no writable attribute of its own to test, so its writable bit does
        // not keep an object from counting as frozen; its configurable bit still does.
        const bool writable = property.kind != VALUE_UNSET && !JS_IsAccessorPair(property) &&
                              (property.flags & RVFLAG_WRITABLE) != 0;
        if ((frozen && writable) || (property.flags & RVFLAG_CONFIGURABLE) != 0) restricted = false;
    }
    // An extensible object is never sealed or frozen, even when empty. A non-extensible one
    // without enumerable properties answers true to both questions.
    SetBoolResult(result, restricted && !object->IsExtensible());
}

void ListNames(RValue& result, int argc, RValue* args, uint32_t mask) {
    if (ZZObjectBase* object = RequiredObject(argc, args)) NamesArray(result, JS_OwnPropertyNames(object, mask));
}

}  // namespace

// ---- [[Put]] and the name walk ----

void JS_Put(ZZObjectBase* object, const RValue& value, const char* name, bool throwFlag) {
    // A refused assignment is silent unless throwFlag is set.
    if (!JS_CanPut(object, name)) {
        if (throwFlag) JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue own;
    JS_GetOwnStoredProperty(object, own, name);
    // The copy brings along the flags of the assigned value, which a define would read as
    // attributes or as JS_DESC_ field bits. Both paths below therefore overwrite the whole word
    // before defining; with JS_DESC_PARTIAL gone, the descriptor gives every field.
    RValue descriptor = value;
    // Without an own data property the prototype chain decides: an accessor found there receives
    // the value through its setter, run for the object assigned to and not for the prototype
    // holding it. An inherited data property does not take the write; the object gets a new
    // property of its own.
    if (own.kind == VALUE_UNSET || JS_IsAccessorPair(own)) {
        RValue found;
        JS_GetStoredProperty(object, found, name);
        if (JS_IsAccessorPair(found)) return JS_CallSetter(object, value, found);
        descriptor.flags = JS_ATTR_MASK;
        if (JS_DefineOwnProperty(object, name, descriptor, throwFlag) == JS_DEFINE_REJECTED_THROW)
            JS_ThrowTypeError("NoMessage");
        return;
    }
    // An existing data property keeps its attributes. One stored with JS_ATTR_HIDDEN, for example,
    // is still not enumerable after the assignment.
    descriptor.flags = own.flags & JS_ATTR_MASK;
    // Arrays and arguments objects have their own write routines, but only names they already own
    // reach them; a new name was defined above.
    if (JS_HasClass(object, JS_CLASS_ARRAY)) JS_Array_PutElement(object, descriptor, name);
    else if (JS_HasClass(object, JS_CLASS_ARGUMENTS)) JS_Arguments_Put(object, descriptor, name);
    else if (JS_DefineOwnProperty(object, name, descriptor, throwFlag) == JS_DEFINE_REJECTED_THROW)
        JS_ThrowTypeError("NoMessage");
}

// Names come in a fixed order of groups: declared variables by slot, then elements by rising
// index, then the named property list. The vector holds copies, so callers may change the object
// while they go through it.
std::vector<std::string> JS_OwnPropertyNames(ZZObjectBase* object, uint32_t mask) {
    std::vector<std::string> names;
    // Variables the game declares, from slot 2 (slots 0 and 1 hold the
    // runtime's own data).
    for (int32_t slot = 2; slot < object->slot_count; ++slot) {
        const RValue* cell = JS_PeekSlot(object, slot);
        if (cell && Listed(*cell, mask))
            names.emplace_back(Code_Variable_GetName(nullptr, VARIABLE_SCOPE_SELF, VARIABLE_ID_BASE + slot));
    }
    if (ZZObjectBase* store = JS_ElementStore(object)) {
        for (int32_t i = 0; i < store->slot_count; ++i)
            if (Listed(store->slots[i], mask)) names.push_back(std::to_string(i));
    }
    ListIndexProperties(object);
    if (!object->variable_list) return names;
    // Bucket by bucket, newest first within a bucket.
    object->variable_list->ForEach([&](const CVariableList::Node* node) {
        // Internal entries and keys that are not strings are left out whatever the mask, so
        // scripts never see them listed. The return ends this node's visit, not the walk.
        if (node->key.Kind() != VALUE_STRING || IsInternalName(node->key.str->text)) return;
        if (Listed(node->value, mask)) names.emplace_back(node->key.str->text);
    });
    return names;
}

// ---- Object.prototype ----

void JS_Object_ToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZZObjectBase* object = AsObject(self);
    RValue function;
    // Looked up through the prototype chain, so an object with its own "toString" has that one
    // called, with the object as receiver and no arguments.
    JS_GetProperty(object, function, "toString");
    if (function.kind == VALUE_UNSET || !JS_IsCallable(function)) return JS_ThrowTypeError("NoMessage");
    JS_Call(object, result, function.obj, 0, nullptr);
}

void JS_Object_HasOwnProperty(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue name;
    if (NameOf(Argument(argc, args, 0), name) == JS_STATUS_EXCEPTION) return;
    RValue own;
    // This lookup runs a getter, whereas propertyIsEnumerable reads the stored pair.
    if (name.Kind() == VALUE_STRING) JS_GetOwnProperty(AsObject(self), own, name.str->text);
    else own = RValue::Unset();
    SetBoolResult(result, own.kind != VALUE_UNSET);
}

void JS_Object_PropertyIsEnumerable(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue name;
    if (NameOf(Argument(argc, args, 0), name) == JS_STATUS_EXCEPTION) return;
    RValue own = RValue::Unset();
    if (name.Kind() == VALUE_STRING) JS_GetOwnStoredProperty(AsObject(self), own, name.str->text);
    const bool enumerable =
        own.kind != VALUE_UNSET && own.Kind() != VALUE_UNDEFINED && (own.flags & RVFLAG_ENUMERABLE) != 0;
    FreeRValue(result);
    // The answer is the number 1 or 0, unlike hasOwnProperty, which gives a bool.
    result = RValue::Real(enumerable ? 1 : 0);
}

// ---- The constructor and its static methods ----

void JS_Object_CallAsFunction(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const RValue& value = Argument(argc, args, 0);
    if (value.Kind() != VALUE_UNDEFINED && value.Kind() != VALUE_NULL) {
        RValue boxed;
        // Any status other than JS_STATUS_DONE falls through to a new empty object, the same
        // answer as for undefined, null or no argument.
        if (F_JS_ToObject(boxed, value) == JS_STATUS_DONE) {
            result = boxed;
            return;
        }
    }
    NewOrdinaryResult(result);
}

void JS_Object_Construct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc >= 1 && (args[0].Kind() == VALUE_OBJECT || JS_IsPrimitive(args[0])))
        return JS_Object_CallAsFunction(result, self, other, argc, args);
    NewOrdinaryResult(result);
}

void JS_Object_GetPrototypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZZObjectBase* object = RequiredObject(argc, args);
    if (!object) return;
    FreeRValue(result);
    // The end of a chain, such as Object.prototype itself, is reported as null.
    result = object->prototype ? RValue::Object(object->prototype) : RValue::Null();
}

namespace {
// An accessor pair whose halves are both native routines.
bool IsNativeAccessor(const RValue& pair) {
    // Both halves must be present and carry a "[[Call_Cpp]]" entry. A pair with only a getter, or
    // with one script function, stays an accessor to its caller.
    if (!JS_IsAccessorPair(pair)) return false;
    for (int32_t slot = 0; slot < 2; ++slot) {
        const RValue* half = JS_PeekSlot(pair.obj, slot);
        if (!half || half->kind == VALUE_UNSET || !half->obj || !JS_FindOwnValue(half->obj, JS_PROP_CALL_CPP))
            return false;
    }
    return true;
}
}  // namespace

void JS_Object_GetOwnPropertyDescriptor(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZZObjectBase* object = RequiredObject(argc, args);
    if (!object) return;
    RValue name;
    const int32_t status = NameOf(Argument(argc, args, 1), name);
    if (status == JS_STATUS_EXCEPTION) return;
    if (status != JS_STATUS_DONE || name.Kind() != VALUE_STRING)
        return JS_ThrowTypeError("Could not convert property name to a string");
    RValue own;
    JS_GetOwnStoredProperty(object, own, name.str->text);
    if (IsNativeAccessor(own)) {
        // A native accessor (an array's length) is described as the data
        // property it stands for: the getter's value, writable.
        const uint32_t flags = (own.flags & (RVFLAG_ENUMERABLE | RVFLAG_CONFIGURABLE)) | RVFLAG_WRITABLE;
        // Runs the getter and overwrites the pair in own, which is why the flags were taken from
        // the pair beforehand.
        JS_GetOwnProperty(object, own, name.str->text);
        own.flags = flags;
    }
    // Cleared before the test, so a property that does not exist leaves no old value in result.
    FreeAndClearRValue(result);
    if (own.kind != VALUE_UNSET && own.Kind() != VALUE_UNDEFINED) JS_FromPropertyDescriptor(result, own);
}

void JS_Object_GetOwnPropertyNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ListNames(result, argc, args, 0);
}

void JS_Object_Keys(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ListNames(result, argc, args, RVFLAG_ENUMERABLE);
}

void JS_Object_Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const RValue& prototype = Argument(argc, args, 0);
    const bool isObject = prototype.Kind() == VALUE_OBJECT && prototype.obj;
    // Null has to be given explicitly: a missing first argument reads as undefined and raises the
    // TypeError.
    if (!isObject && prototype.Kind() != VALUE_NULL) return JS_ThrowTypeError("NoMessage");
    RValue made;
    JS_NewOrdinaryObject(made, nullptr, nullptr, 0, nullptr);
    // Replaces the Object.prototype link that ordinary initialisation gave the new object.
    made.obj->prototype = isObject ? prototype.obj : nullptr;
    if (argc >= 2 && !DefinePropertiesFrom(made.obj, args[1])) return;
    // Assigned last, so a failure while defining the properties leaves result as it was.
    result = made;
}

void JS_Object_DefineProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZZObjectBase* object = RequiredObject(argc, args);
    if (!object) return;
    RValue name;
    const int32_t status = NameOf(Argument(argc, args, 1), name);
    if (status == JS_STATUS_EXCEPTION) return;
    if (status != JS_STATUS_DONE || name.Kind() != VALUE_STRING) return JS_ThrowTypeError("NoMessage");
    RValue descriptor;
    // Name and descriptor are both converted before the object is touched, so a failed conversion
    // changes nothing.
    if (JS_ToPropertyDescriptor(descriptor, Argument(argc, args, 2)) != 0) return JS_ThrowTypeError("NoMessage");
    if (JS_DefineOwnProperty(object, name.str->text, descriptor, true) == JS_DEFINE_REJECTED_THROW)
        return JS_ThrowTypeError("NoMessage");
    SetObjectResult(result, object);
}

void JS_Object_DefineProperties(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZZObjectBase* object = RequiredObject(argc, args);
    if (object && DefinePropertiesFrom(object, Argument(argc, args, 1))) SetObjectResult(result, object);
}

void JS_Object_Seal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Restrict(result, argc, args, RVFLAG_CONFIGURABLE);
}

void JS_Object_Freeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Restrict(result, argc, args, RVFLAG_CONFIGURABLE | RVFLAG_WRITABLE);
}

void JS_Object_PreventExtensions(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZZObjectBase* object = RequiredObject(argc, args);
    if (!object) return;
    // Clears only the extensible bit; existing properties keep their attributes and can still be
    // changed or deleted as those allow.
    object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    SetObjectResult(result, object);
}

void JS_Object_IsSealed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TestRestricted(result, argc, args, false);
}

void JS_Object_IsFrozen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TestRestricted(result, argc, args, true);
}

void JS_Object_IsExtensible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (ZZObjectBase* object = RequiredObject(argc, args)) SetBoolResult(result, object->IsExtensible());
}

// ---- Set-up ----

void JS_InitObjectObject() {
    ZZObjectBase* constructor = JS_NewNativeFunction(JS_Object_CallAsFunction, 0);
    g_JSObjectConstructor = RValue::Object(constructor);

    RValue value;
    // Built by hand, since an ordinary new object takes its prototype from the realm, and the
    // realm's Object.prototype is the very object being made here.
    ZZObjectBase* prototype = CreateObjectValue(value);
    prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->prototype = nullptr;
    prototype->class_name = JS_CLASS_OBJECT;
    JS_StoreProperty(prototype, "constructor", RValue::Object(constructor), JS_ATTR_HIDDEN);
    const JS_MethodRow methods[] = {{"toString", JS_Object_ToString, 0},
                                    {"toLocaleString", JS_Object_ToLocaleString, 0},
                                    {"valueOf", JS_Object_ValueOf, 0},
                                    {"hasOwnProperty", JS_Object_HasOwnProperty, 0},
                                    {"isPrototypeOf", JS_Object_IsPrototypeOf, 0},
                                    {"propertyIsEnumerable", JS_Object_PropertyIsEnumerable, 0}};
    JS_DefineNativeMethods(prototype, methods, JS_ATTR_HIDDEN);
    JS_InitOrdinaryObject(prototype);
    // The ordinary initialisation just above sets the prototype link again, so it is cleared a
    // second time: this object must end every chain.
    prototype->prototype = nullptr;

    g_JSRealm.objectPrototype = prototype;
    // Function.prototype may have been made earlier, without an Object.prototype to inherit from;
    // it is linked now if it exists.
    if (g_JSRealm.functionPrototype) g_JSRealm.functionPrototype->prototype = prototype;
    // Replaces the "length" of 0 given when the function was made. With attributes 0 it is neither
    // enumerable, configurable nor writable.
    JS_StoreProperty(constructor, "length", RValue::Real(1), 0);

    // The number in each row matches the arguments the routine reads: defineProperty uses
    // arguments 0 to 2 and is listed with 3.
    const JS_MethodRow statics[] = {{"getPrototypeOf", JS_Object_GetPrototypeOf, 1},
                                    {"getOwnPropertyDescriptor", JS_Object_GetOwnPropertyDescriptor, 2},
                                    {"getOwnPropertyNames", JS_Object_GetOwnPropertyNames, 1},
                                    {"create", JS_Object_Create, 2},
                                    {"defineProperty", JS_Object_DefineProperty, 3},
                                    {"defineProperties", JS_Object_DefineProperties, 2},
                                    {"seal", JS_Object_Seal, 1},
                                    {"freeze", JS_Object_Freeze, 1},
                                    {"preventExtensions", JS_Object_PreventExtensions, 1},
                                    {"isSealed", JS_Object_IsSealed, 1},
                                    {"isFrozen", JS_Object_IsFrozen, 1},
                                    {"isExtensible", JS_Object_IsExtensible, 1},
                                    {"keys", JS_Object_Keys, 1}};
    JS_DefineNativeMethods(constructor, statics, JS_ATTR_HIDDEN);

    // Kept apart from the routine for plain calls, so that "new Object(x)" arrives at
    // JS_Object_Construct and "Object(x)" at JS_Object_CallAsFunction.
    constructor->AddPropertyPtr(JS_PROP_CONSTRUCT, reinterpret_cast<void*>(&JS_Object_Construct), 0);
    // Needed because the entry was stored by hand and not through JS_NewNativeFunction.
    JS_TrustRoutine(JS_Object_Construct);
    JS_SetInstancePrototype(constructor, prototype, JS_ATTR_HIDDEN);
    // Published last, when the constructor has its methods and prototype.
    JS_DefineGlobal("Object", constructor, 0);
}
