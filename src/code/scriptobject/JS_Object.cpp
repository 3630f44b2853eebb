/*
 * Implements the property model of script objects: making ordinary objects, native functions and
 * accessor pairs, and reading, defining and deleting properties. Reads walk the prototype chain
 * and ask the nearest own-property hook about each object. A define or delete looks up an internal
 * routine property, calls it if it is registered here and otherwise uses the default. The default
 * define fetches the current value, lets JS_SettleDefine judge the change, then stores the
 * outcome. The flag s_storedValuesOnly decides whether the generic hook runs getters. Prototypes
 * are taken from g_JSRealm at creation, so the realm has to be filled first.
 */
#include "code/scriptobject/JS_Object.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/Checked.h"
#include "base/Console.h"
#include "base/Error.h"
#include "base/Hashes.h"
#include "code/Code_Function.h"
#include "code/Code_Variable.h"
#include "code/LoadedImage.h"
#include "code/VM_Exec.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_Compare.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_Routines.h"

JSRealm g_JSRealm;

namespace {

// Routines this runtime wrapped in native function objects, and the
// [[DefineOwnProperty]] and [[Delete]] routines objects may name. A script
// can store any pointer under an internal name, so only these are called.
std::vector<const void*> s_nativeRoutines;
std::vector<JS_DefineOwnPropertyRoutine> s_defineRoutines = {JS_DefaultDefineOwnProperty};
std::vector<JS_DeleteRoutine> s_deleteRoutines = {JS_DefaultDelete};

// Scans the function table anew on each call, so an entry added later is recognised without
// further registration.
bool IsRegisteredBuiltin(const void* routine) {
    for (int32_t i = 0; i < g_Functions.count; ++i)
        if (reinterpret_cast<const void*>(g_Functions.entries[i].routine) == routine) return true;
    return false;
}

// While set, the generic hook hands out accessor pairs instead of running
// their getters, so [[CanPut]] and [[DefineOwnProperty]] see what is stored.
bool s_storedValuesOnly = false;

// Keeps the former value rather than resetting to false, so a scope opened inside another one does
// not switch getters back on when it ends.
struct StoredValuesOnly {
    bool saved = s_storedValuesOnly;
    StoredValuesOnly() { s_storedValuesOnly = true; }
    ~StoredValuesOnly() { s_storedValuesOnly = saved; }
};

// Turns a value into the "no such property" mark. VALUE_UNSET differs from undefined: lookups go
// on to the prototype after unset but stop at undefined.
void MakeUnset(RValue& value) {
    if (!RValue::HoldsNothing(value.Kind())) FreeRValue(value);
    value.v64 = 0;
    value.flags = 0;
    value.kind = VALUE_UNSET;
}

int32_t DefaultDefineOwnProperty(ZZObjectBase* object, const char* name, uint32_t hash, const RValue& descriptor,
                                 bool throwFlag);

// For define and put checks a stored undefined counts as absent, just like unset. Code that must
// tell the two apart compares kind with VALUE_UNSET itself.
bool IsAbsent(const RValue& value) { return value.Kind() == VALUE_UNDEFINED || value.kind == VALUE_UNSET; }

// An object without a hook of its own uses that of its nearest prototype. Callers still pass the
// object they started from, so the hook looks in that object and not in the one that supplied it.
OwnPropertyHook FirstHook(ZZObjectBase* object) {
    for (ZZObjectBase* o = object; o; o = o->prototype)
        if (o->own_property_hook) return o->own_property_hook;
    return nullptr;
}

// The stored own property, an accessor pair as the pair itself.
void StoredOwnProperty(ZZObjectBase* object, RValue& result, const char* name) {
    // Has to stand before the lookup; without it an accessor property would come back as its
    // getter's result, with nothing left to show that it is an accessor.
    StoredValuesOnly scope;
    JS_GetOwnProperty(object, result, name);
}

// An internal routine property found on the object or its nearest prototype
// (hash: the name's, worked out once by the caller).
const void* InternalRoutine(ZZObjectBase* object, const char* name, uint32_t hash) {
    for (ZZObjectBase* o = object; o; o = o->prototype) {
        if (!o->variable_list) continue;
        // The nearest property of that name decides: if it holds something other than a pointer
        // the answer is null, and prototypes further up are not tried. as_const selects the const
        // lookup, since nothing is changed here.
        if (const CVariableList::Node* node = std::as_const(*o->variable_list).FindByName(name, hash))
            return node->value.Kind() == VALUE_PTR ? node->value.ptr : nullptr;
    }
    return nullptr;
}

// Both values must hold accessor pairs. Halves match when both are unset or when both are the very
// same function object; two functions with equal code still differ.
bool SamePairHalves(const RValue& a, const RValue& b) {
    for (int32_t slot = 0; slot < 2; ++slot) {
        const RValue* x = JS_PeekSlot(a.obj, slot);
        const RValue* y = JS_PeekSlot(b.obj, slot);
        const bool xSet = x && x->kind != VALUE_UNSET;
        const bool ySet = y && y->kind != VALUE_UNSET;
        if (xSet != ySet || (xSet && x->obj != y->obj)) return false;
    }
    return true;
}

// Steps 5 and 6 of the generic [[DefineOwnProperty]] for a present property:
// the flags to store with, or false to reject.
bool AcceptedFlags(const RValue& current, const RValue& descriptor, uint32_t& flags) {
    const bool configurable = (current.flags & RVFLAG_CONFIGURABLE) != 0;
    if (!configurable) {
        // A property that is not configurable cannot be made configurable again, nor can a hidden
        // one be made enumerable.
        if (descriptor.flags & RVFLAG_CONFIGURABLE) return false;
        if ((descriptor.flags & RVFLAG_ENUMERABLE) && !(current.flags & RVFLAG_ENUMERABLE)) return false;
    }
    flags = descriptor.flags;
    if (JS_IsGenericDescriptor(descriptor)) return true;
    const bool currentData = JS_IsDataDescriptor(current);
    const bool descriptorData = JS_IsDataDescriptor(descriptor);
    if (currentData != descriptorData) {
        if (!configurable) return false;
        // Changing between data and accessor keeps enumerable and configurable only where both
        // sides have them, while the other bits come from the descriptor alone. A current property
        // with just configurable, given enumerable, configurable and writable, ends with
        // configurable and writable.
        flags = descriptor.flags & (current.flags | ~(RVFLAG_ENUMERABLE | RVFLAG_CONFIGURABLE));
    } else if (currentData) {
        // A fixed but still writable property may take a new value or become read-only. Once it is
        // read-only too, only a define with the same value gets through.
        if (!configurable && !(current.flags & RVFLAG_WRITABLE)) {
            if (descriptor.flags & RVFLAG_WRITABLE) return false;
            if (!JS_SameValue(current, descriptor)) return false;
        }
    } else if (!configurable && !SamePairHalves(current, descriptor)) {
        // A fixed accessor keeps its getter and setter.
        return false;
    }
    return true;
}

}  // namespace

bool JS_HasClass(const ZZObjectBase* object, const char* name) {
    return object && object->class_name && strcmp(object->class_name, name) == 0;
}

// ---- Making objects ----

const JS_NameTable::Name& JS_NameTable::Of(std::string_view name) {
    const auto found = names_.find(name);
    if (found != names_.end()) return found->second;
    // A string_view need not end in a NUL, which both c_str() users below rely on.
    const std::string text(name);
    Name made{RValue::String(text.c_str()), Crc32String(text.c_str())};
    // The key views the made string's text and not the caller's name, which may be gone after the
    // call while the table still compares against the key.
    const std::string_view key(made.text.str->text, text.size());
    return names_.emplace(key, std::move(made)).first->second;
}

const JS_NameTable::Name& JS_KeptName(std::string_view name) {
    // Never freed: objects keep sharing the names until the process ends.
    static JS_NameTable* const kept = new JS_NameTable();
    return kept->Of(name);
}

namespace {

// With flags 0 the entry is neither writable, enumerable nor configurable, so JS_DefaultDelete
// refuses to remove it.
void AddInternalEntry(CVariableList& entries, const char* name, void* routine) {
    CVariableList::Node* node = CVariableList::NewNodeByName(name);
    node->value = RValue::Ptr(routine);
    node->value.flags = 0;
    entries.Add(node);
}

// The internal entries every ordinary object starts with, "[[Delete]]" and
// then "[[DefineOwnProperty]]" naming define: made once per routine and
// shared by the lists of every such object. Never freed: lists keep
// sharing them until the process ends.
const CVariableList& InternalEntries(JS_DefineOwnPropertyRoutine define) {
    // The vector holds pointers to the lists, so a reference returned earlier stays valid when
    // another routine's list is added and the vector grows.
    static auto* const made = new std::vector<std::pair<JS_DefineOwnPropertyRoutine, CVariableList*>>();
    for (const auto& [routine, entries] : *made)
        if (routine == define) return *entries;
    CVariableList* entries = JS_NewOrdinaryEntries(define);
    made->emplace_back(define, entries);
    return *entries;
}

}  // namespace

// Gives a newly allocated list that the caller owns; InternalEntries keeps the ones it gets for
// good.
CVariableList* JS_NewOrdinaryEntries(JS_DefineOwnPropertyRoutine define) {
    auto* entries = new CVariableList();
    AddInternalEntry(*entries, JS_PROP_DELETE, reinterpret_cast<void*>(&JS_DefaultDelete));
    AddInternalEntry(*entries, JS_PROP_DEFINE_OWN_PROPERTY, reinterpret_cast<void*>(define));
    return entries;
}

// Sets up the object's fields first and then tries to share the list. False means only the sharing
// failed, because there is no list or it refused: the fields are already set, and the caller need
// only add the two internal entries itself.
bool JS_InitOrdinaryObjectSharing(ZZObjectBase* object, const CVariableList& entries) {
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->prototype = g_JSRealm.objectPrototype;
    object->class_name = JS_CLASS_OBJECT;
    object->own_property_hook = JS_DefaultGetOwnProperty;
    return object->variable_list && object->variable_list->ShareEntries(entries);
}

void JS_InitOrdinaryObject(ZZObjectBase* object) { JS_InitOrdinaryObject(object, JS_DefaultDefineOwnProperty); }

void JS_InitOrdinaryObject(ZZObjectBase* object, JS_DefineOwnPropertyRoutine define) {
    if (JS_InitOrdinaryObjectSharing(object, InternalEntries(define))) return;
    // An object that already holds properties gets copies, in the same order.
    object->AddPropertyPtr(JS_PROP_DELETE, reinterpret_cast<void*>(&JS_DefaultDelete), 0);
    object->AddPropertyPtr(JS_PROP_DEFINE_OWN_PROPERTY, reinterpret_cast<void*>(define), 0);
}

void JS_NewOrdinaryObject(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FreeRValue(result);
    JS_InitOrdinaryObject(CreateObjectValue(result));
}

// The JS_PROP_CALL_CPP property is what makes the object callable for JS_Object_IsCallable; argc
// is only reported as "length". No delete or define entries are added here: InternalRoutine finds
// those along the prototype chain, and without any the defaults apply.
ZZObjectBase* JS_NewNativeFunction(TRoutine routine, int32_t argc) {
    RValue value;
    ZZObjectBase* function = CreateObjectValue(value);
    function->flags |= OBJECT_FLAG_EXTENSIBLE;
    function->prototype = g_JSRealm.functionPrototype;
    function->class_name = JS_CLASS_FUNCTION;
    function->AddPropertyPtr(JS_PROP_CALL_CPP, reinterpret_cast<void*>(routine), 0);
    function->AddPropertyPtr(JS_PROP_HAS_INSTANCE, reinterpret_cast<void*>(&JS_HasInstance), 0);
    function->AddPropertyReal("length", (double)argc, 0);
    // Without this, JS_IsTrustedRoutine would answer false for a routine that is not in the
    // function table.
    JS_TrustRoutine(routine);
    return function;
}

void JS_TrustRoutine(TRoutine routine) {
    const void* pointer = reinterpret_cast<const void*>(routine);
    // Wrapping one routine in many function objects adds it to the list once, and a routine from
    // the function table is not added at all.
    if (!JS_IsTrustedRoutine(pointer)) s_nativeRoutines.push_back(pointer);
}

bool JS_IsTrustedRoutine(const void* routine) {
    // Null is refused before the searches, so an empty routine field in the function table cannot
    // make it pass.
    if (!routine) return false;
    for (const void* known : s_nativeRoutines)
        if (known == routine) return true;
    return IsRegisteredBuiltin(routine);
}

// Links two objects both ways: the holder's hidden "constructor" property names the owner, and the
// owner's slot 0 takes the holder. Whatever slot 0 held before is freed. The holder is sized by
// the loaded image's variable count as it stands at the call.
ZZObjectBase* JS_AttachConstructorHolder(ZZObjectBase* owner) {
    ZZObjectBase* holder = AllocObjectBase(g_LoadedImage.instanceVariableCount, VALUE_UNSET, false);
    holder->AddPropertyObject("constructor", owner, JS_ATTR_HIDDEN);
    holder->prototype = g_JSRealm.objectPrototype;
    RValue* slot = owner->GetVarRef(0);
    FreeRValue(*slot);
    *slot = RValue::Object(holder);
    slot->flags = JS_ATTR_HIDDEN;
    return holder;
}

// Both functions report a length of 0, the setter included.
ZZObjectBase* JS_CreateNativeAccessor(TRoutine getter, TRoutine setter) {
    return JS_NewAccessorPair(JS_NewNativeFunction(getter, 0), JS_NewNativeFunction(setter, 0));
}

// A pair is a two-slot object with the getter in slot 0 and the setter in slot 1. Either argument
// may be null; that half is then VALUE_UNSET, which JS_CanPut and SamePairHalves read as "no such
// function". Other code here relies on this slot order.
ZZObjectBase* JS_NewAccessorPair(ZZObjectBase* getter, ZZObjectBase* setter) {
    ZZObjectBase* pair = AllocObjectBase(2, VALUE_UNSET, false);
    pair->object_kind = OBJECT_KIND_ACCESSOR;
    ZZObjectBase* halves[2] = {getter, setter};
    for (int32_t slot = 0; slot < 2; ++slot) {
        RValue* cell = pair->GetVarRef(slot);
        FreeRValue(*cell);
        cell->flags = 0;
        if (halves[slot]) {
            cell->kind = VALUE_ACCESSOR;
            cell->obj = halves[slot];
        } else {
            cell->kind = VALUE_UNSET;
            cell->v64 = 0;
        }
    }
    return pair;
}

bool JS_IsAccessorPair(const RValue& value) {
    // A pair travels as a plain object value, so only object_kind tells it from an object that a
    // script stored.
    return value.Kind() == VALUE_OBJECT && value.obj && value.obj->object_kind == OBJECT_KIND_ACCESSOR;
}

// ---- Property access ----

RValue* JS_PeekSlot(ZZObjectBase* object, int32_t slot) {
    // Looks without creating anything: null means that there is no cell. Slot -1 from
    // JS_DeclaredSlot is accepted and gives null, so callers can pass it on unchecked.
    if (!object || slot < 0) return nullptr;
    if (object->slots && slot < object->slot_count) return &object->slots[slot];
    PropertyMap* map = object->property_map;
    if (!map) return nullptr;
    const int32_t at = map->Find(slot);
    if (at < 0) return nullptr;
    const PropertyMap::Slot& entry = map->m_slots[at];
    // The position counts only if its entry is in use and carries the slot asked for.
    return PropertyMap::InUse(entry) && entry.key == slot ? entry.value : nullptr;
}

int32_t JS_DeclaredSlot(ZZObjectBase* object, const char* name) {
    if (object->slot_count <= 0) return -1;
    const int32_t slot = Code_Variable_FindSlot(object, name);
    // A slot number beyond this object's own slots is reported as -1, the same as an undeclared
    // name.
    return slot >= 0 && slot < object->slot_count ? slot : -1;
}

RValue* JS_FindOwnValue(ZZObjectBase* object, const char* name) {
    return JS_FindOwnValue(object, name, Crc32String(name));
}

namespace {

RValue* DeclaredCell(ZZObjectBase* object, const char* name) {
    const int32_t slot = JS_DeclaredSlot(object, name);
    return slot >= 0 ? JS_PeekSlot(object, slot) : nullptr;
}

}  // namespace

// Finds the cell to be changed: a listed property first, then the declared slot. StoreCell uses
// the same order, so a store hits the cell that a later lookup finds. The hash must be Crc32String
// of the name.
RValue* JS_FindOwnValue(ZZObjectBase* object, const char* name, uint32_t hash) {
    // The caller may change the cell: an index placeholder must be its own.
    ListIndexPropertiesFor(object, name);
    if (object->variable_list) {
        if (CVariableList::Node* node = object->variable_list->FindByName(name, hash)) return &node->value;
    }
    return DeclaredCell(object, name);
}

const RValue* JS_ReadOwnValue(ZZObjectBase* object, const char* name) {
    return JS_ReadOwnValue(object, name, Crc32String(name));
}

// Searches in the same order as JS_FindOwnValue but skips ListIndexPropertiesFor. The cell is
// therefore for reading only; code that wants to write must go through JS_FindOwnValue.
const RValue* JS_ReadOwnValue(ZZObjectBase* object, const char* name, uint32_t hash) {
    if (object->variable_list) {
        const CVariableList& list = *object->variable_list;
        if (const CVariableList::Node* node = list.FindByName(name, hash)) return &node->value;
    }
    return DeclaredCell(object, name);
}

namespace {

// Leaves result unset when the object has no such property. Callers such as JS_CanPut read the
// attribute flags off result, not just the value.
void DefaultGetOwnProperty(ZZObjectBase* object, RValue& result, const char* name, uint32_t hash) {
    MakeUnset(result);
    const RValue* stored = JS_ReadOwnValue(object, name, hash);
    if (!stored) return;
    result = *stored;
    if (JS_IsAccessorPair(result) && !s_storedValuesOnly) {
        // The getter's answer goes into result, so the pair needs a holder of its own during the
        // call.
        RValue pair = result;
        JS_CallGetter(object, result, pair);
    }
}

}  // namespace

void JS_DefaultGetOwnProperty(ZZObjectBase* object, RValue& result, const char* name) {
    DefaultGetOwnProperty(object, result, name, Crc32String(name));
}

void JS_GetOwnProperty(ZZObjectBase* object, RValue& result, const char* name) {
    if (OwnPropertyHook hook = FirstHook(object)) return hook(object, result, name);
    MakeUnset(result);
}

void JS_GetProperty(ZZObjectBase* object, RValue& result, const char* name) {
    MakeUnset(result);
    // The name is hashed once for every object of the chain the generic
    // hook looks in.
    const uint32_t hash = Crc32String(name);
    for (ZZObjectBase* current = object; current; current = current->prototype) {
        OwnPropertyHook hook = FirstHook(current);
        // FirstHook already searched the rest of the chain, so no object further up can have a
        // hook either.
        if (!hook) break;
        // Calling the generic hook itself would hash the name again for each object; the inner
        // function takes the hash worked out above.
        if (hook == JS_DefaultGetOwnProperty) DefaultGetOwnProperty(current, result, name, hash);
        else hook(current, result, name);
        // Only unset moves on to the prototype. A property that holds undefined ends the search
        // and hides an inherited one of the same name.
        if (result.kind != VALUE_UNSET) return;
    }
}

void JS_GetOwnStoredProperty(ZZObjectBase* object, RValue& result, const char* name) {
    StoredOwnProperty(object, result, name);
}

void JS_GetStoredProperty(ZZObjectBase* object, RValue& result, const char* name) {
    // The scope covers the whole walk, so an accessor found on a prototype also comes back as a
    // pair.
    StoredValuesOnly scope;
    JS_GetProperty(object, result, name);
}

// Tells whether an assignment may go ahead, without running getters or setters. An own data
// property answers with its writable bit and an own accessor with the presence of a setter.
bool JS_CanPut(ZZObjectBase* object, const char* name) {
    RValue own;
    StoredOwnProperty(object, own, name);
    if (!IsAbsent(own)) {
        if (!JS_IsAccessorPair(own)) return (own.flags & RVFLAG_WRITABLE) != 0;
        const RValue* setter = JS_PeekSlot(own.obj, 1);
        return setter && !IsAbsent(*setter);
    }
    for (ZZObjectBase* o = object->prototype; o; o = o->prototype) {
        RValue inherited;
        StoredOwnProperty(o, inherited, name);
        if (inherited.kind == VALUE_UNSET) continue;
        if (IsAbsent(inherited) || JS_IsAccessorPair(inherited)) break;
        // The nearest inherited data property decides: a read-only one blocks the assignment even
        // though the object itself is extensible and has no such property.
        return (inherited.flags & RVFLAG_WRITABLE) != 0;
    }
    return object->IsExtensible();
}

int32_t JS_DefineOwnProperty(ZZObjectBase* object, const char* name, const RValue& descriptor, bool throwFlag) {
    static const uint32_t hash = Crc32String(JS_PROP_DEFINE_OWN_PROPERTY);
    const void* found = InternalRoutine(object, JS_PROP_DEFINE_OWN_PROPERTY, hash);
    // The common case goes straight to the inner function and skips the search through the routine
    // list.
    const bool generic = !found || found == reinterpret_cast<const void*>(&JS_DefaultDefineOwnProperty);
    if (generic) return DefaultDefineOwnProperty(object, name, Crc32String(name), descriptor, throwFlag);
    for (JS_DefineOwnPropertyRoutine routine : s_defineRoutines)
        if (reinterpret_cast<const void*>(routine) == found) return routine(object, name, descriptor, throwFlag);
    // A pointer that is not in the list is treated as if none had been found; it is compared but
    // not called.
    return JS_DefaultDefineOwnProperty(object, name, descriptor, throwFlag);
}

// Chooses the routine as JS_DefineOwnProperty does. The answer comes back as a boolean in result,
// and strict is passed on so that the routine can raise the error.
void JS_Delete(ZZObjectBase* object, RValue& result, const char* name, bool strict) {
    static const uint32_t hash = Crc32String(JS_PROP_DELETE);
    const void* found = InternalRoutine(object, JS_PROP_DELETE, hash);
    for (JS_DeleteRoutine routine : s_deleteRoutines)
        if (reinterpret_cast<const void*>(routine) == found) return routine(object, result, name, strict);
    JS_DefaultDelete(object, result, name, strict);
}

bool JS_IsRuntimeObject(ZZObjectBase* object) {
    static const uint32_t hash = Crc32String(JS_PROP_DELETE);
    // Objects without a class name still qualify when they or a prototype hold a [[Delete]]
    // pointer, the entry each ordinary object gets when it is made.
    return object->class_name || InternalRoutine(object, JS_PROP_DELETE, hash) != nullptr;
}

// Register a routine before objects that name it are used: until then JS_DefineOwnProperty falls
// back to the default for them.
void JS_AddDefineOwnPropertyRoutine(JS_DefineOwnPropertyRoutine routine) { s_defineRoutines.push_back(routine); }

int32_t JS_DefaultDefineOwnProperty(ZZObjectBase* object, const char* name, const RValue& descriptor,
                                    bool throwFlag) {
    return DefaultDefineOwnProperty(object, name, Crc32String(name), descriptor, throwFlag);
}

namespace {

// A descriptor that gives only some fields, completed: the value and the
// attribute bits it does not give are the current property's (undefined
// and false for a new property; writable only carries over between data
// properties).
// A descriptor that sets "enumerable" and nothing else leaves a data
// property's value undefined: this runtime's deliberate answer.
bool EnumerableAlone(const RValue& given) {
    constexpr uint32_t fields = JS_DESC_HAS_VALUE | JS_DESC_HAS_ENUMERABLE | JS_DESC_HAS_CONFIGURABLE | JS_DESC_HAS_WRITABLE;
    // Tests which fields were given, not their values, so setting "enumerable" to false counts as
    // well. With "configurable" or "writable" beside it the result is false.
    return (given.flags & fields) == JS_DESC_HAS_ENUMERABLE;
}

RValue CompletedDescriptor(const RValue& given, const RValue& current) {
    const bool absent = IsAbsent(current);
    const bool currentData = !absent && !JS_IsAccessorPair(current);
    RValue complete;
    bool data = true;
    // A descriptor with neither value, writable, get nor set keeps what is there, data or
    // accessor. Only data given "enumerable" alone has its value reset.
    if (given.kind == VALUE_UNSET) {
        if (currentData && EnumerableAlone(given)) complete = RValue();
        else if (!absent) complete = current;
        data = absent || currentData;
    } else if (JS_IsAccessorPair(given)) {
        complete = given;
        data = false;
    } else if (given.flags & JS_DESC_HAS_VALUE) {
        complete = given;
    } else if (currentData) {
        complete = current;
    }
    uint32_t flags = 0;
    const struct {
        uint32_t given;
        uint32_t bit;
        bool carried;
    } fields[] = {{JS_DESC_HAS_ENUMERABLE, RVFLAG_ENUMERABLE, !absent},
                  {JS_DESC_HAS_CONFIGURABLE, RVFLAG_CONFIGURABLE, !absent},
                  {JS_DESC_HAS_WRITABLE, RVFLAG_WRITABLE, data && currentData}};
    for (const auto& f : fields) {
        // Given fields win and the others are carried over. A current property with all three
        // bits, given only "configurable" as false, ends enumerable and writable with its value
        // kept.
        if (given.flags & f.given) flags |= given.flags & f.bit;
        else if (f.carried) flags |= current.flags & f.bit;
    }
    // Replaces whatever flags came along with the value. Only attribute bits were collected, so
    // the marks for partial and given fields do not reach the stored property.
    complete.flags = flags;
    return complete;
}

// Fetches the current property, has JS_SettleDefine judge the change and writes only if that hands
// back something to write. With a custom hook the property may not live in a cell found here, so
// current is then read through the hook and the store goes through JS_StoreProperty.
int32_t DefaultDefineOwnProperty(ZZObjectBase* object, const char* name, uint32_t hash, const RValue& given,
                                 bool throwFlag) {
    // With the generic hook the stored cell itself is current, and the store
    // goes into it without a second lookup.
    RValue* cell = FirstHook(object) == JS_DefaultGetOwnProperty ? JS_FindOwnValue(object, name, hash) : nullptr;
    RValue looked;
    if (!cell) StoredOwnProperty(object, looked, name);
    // Declared out here because write may point to it, and it must last until the store below.
    RValue completed;
    const RValue* write = nullptr;
    uint32_t flags = 0;
    const int32_t verdict = JS_SettleDefine(object, cell ? *cell : looked, given, throwFlag, completed, write, flags);
    // No write means the verdict is final: either rejected, or done because nothing would change.
    if (!write) return verdict;
    if (cell) {
        *cell = *write;
        // Set after the value, since the flags accepted can differ from those the descriptor
        // carries.
        cell->flags = flags;
    } else {
        JS_StoreProperty(object, name, *write, flags);
    }
    return JS_DEFINE_DONE;
}

}  // namespace

// Judges a define without touching the object. When write comes back set, the caller must store
// that value with flags; it points to given or to completed, so both must live that long. A null
// write needs no store, and the return value tells whether the define was rejected.
int32_t JS_SettleDefine(ZZObjectBase* object, const RValue& current, const RValue& given, bool throwFlag,
                        RValue& completed, const RValue*& write, uint32_t& flags) {
    write = nullptr;
    // Nothing is thrown here; the two codes only let the caller know whether it has to.
    const int32_t reject = throwFlag ? JS_DEFINE_REJECTED_THROW : JS_DEFINE_REJECTED;
    const bool partial = (given.flags & JS_DESC_PARTIAL) != 0;
    if (partial) completed = CompletedDescriptor(given, current);
    const RValue& descriptor = partial ? completed : given;
    flags = descriptor.flags;
    if (IsAbsent(current)) {
        // Extensibility matters only for a property that does not exist yet; a present one can
        // still be changed on a closed object.
        if (!object->IsExtensible()) return reject;
    } else {
        if (descriptor.kind == VALUE_UNSET) return JS_DEFINE_DONE;
        // An unchanged property needs no store and passes even when it is fixed. With equal flags,
        // +0 over a stored -0 ends here and leaves -0 in place, while NaN over NaN goes on to
        // AcceptedFlags.
        if (JS_SameValue(current, descriptor) && current.flags == descriptor.flags) return JS_DEFINE_DONE;
        if (!AcceptedFlags(current, descriptor, flags)) return reject;
    }
    write = &descriptor;
    return JS_DEFINE_DONE;
}

// True while a StoredValuesOnly scope is open, when a hook should hand out the accessor pair
// instead of the getter's result.
bool JS_ReadingStoredValues() { return s_storedValuesOnly; }

namespace {

// The cell JS_StoreProperty writes: where JS_FindOwnValue looks first (a
// named property already listed keeps its node even when the game also
// declares the name), then the declared slot, else a new node made by
// newNode, or, on an object without a list, a slot for the name.
template <class NewNode>
RValue* StoreCell(ZZObjectBase* object, const char* name, uint32_t hash, NewNode newNode) {
    ListIndexPropertiesFor(object, name);
    if (object->variable_list) {
        if (CVariableList::Node* node = object->variable_list->FindByName(name, hash)) return &node->value;
    }
    const int32_t slot = JS_DeclaredSlot(object, name);
    if (slot >= 0) return object->GetVarRef(slot);
    if (!object->variable_list) return object->FindOrAddProperty(name);
    // newNode runs only when no cell exists, so overwriting a property builds no new node.
    CVariableList::Node* node = newNode();
    object->variable_list->Add(node);
    KORVANE_CHECKED_WALK(object->variable_list->count, object->variable_list->CheckInvariants());
    return &node->value;
}

void StoreInCell(RValue* cell, const RValue& value, uint32_t attributes) {
    if (!cell) return;
    *cell = value;
    // Strips the bits that only tell which descriptor fields were given; they have no meaning on a
    // stored property.
    cell->flags = attributes & ~JS_DESC_FIELDS;
}

}  // namespace

// Stores without asking whether the object is extensible or the property writable. Callers that
// need those rules check first, as DefaultDefineOwnProperty does through JS_SettleDefine.
void JS_StoreProperty(ZZObjectBase* object, const char* name, const RValue& value, uint32_t attributes) {
    const uint32_t hash = Crc32String(name);
    StoreInCell(StoreCell(object, name, hash, [&] { return CVariableList::NewNodeByName(name); }), value, attributes);
}

// For callers that already hold the name as a value and its hash. Both the search and the new node
// use the hash as given, so it must be the one Crc32String yields for the text.
void JS_StoreProperty(ZZObjectBase* object, const RValue& name, uint32_t hash, const RValue& value,
                      uint32_t attributes) {
    const char* text = name.str && name.str->text ? name.str->text : "";
    StoreInCell(StoreCell(object, text, hash, [&] { return CVariableList::NewNodeByName(name, hash); }), value,
                attributes);
}

namespace {
constexpr char kStrictDeleteRefused[] = "Trying to delete a non-configurable variable in a strict mode script.";
}  // namespace

// Result starts as true and stays so for a name that the object does not have; deleting something
// missing succeeds. Elements of arrays and arguments objects are handled apart, because their
// cells live in an element store.
void JS_DefaultDelete(ZZObjectBase* object, RValue& result, const char* name, bool strict) {
    FreeRValue(result);
    result = RValue::Bool(true);
    if (JS_IsIndexName(name) &&
        (JS_HasClass(object, JS_CLASS_ARRAY) || JS_HasClass(object, JS_CLASS_ARGUMENTS))) {
        ZZObjectBase* store = JS_ElementStore(object);
        const uint32_t index = JS_IndexOfName(name);
        // The bounds test is done unsigned before the cast, so a huge index is not turned into a
        // negative slot.
        RValue* element = store && index < (uint32_t)store->slot_count ? JS_PeekSlot(store, (int32_t)index) : nullptr;
        // A sealed or frozen element stays as it is.
        const bool fixed = element && element->kind != VALUE_UNSET && !(element->flags & RVFLAG_CONFIGURABLE);
        // Only arrays refuse here; a fixed element of an arguments object goes on to be emptied
        // like the others.
        if (fixed && JS_HasClass(object, JS_CLASS_ARRAY)) {
            if (strict) JS_ThrowTypeError(kStrictDeleteRefused);
            result = RValue::Bool(false);
            return;
        }
        // The element stays, undefined, with its attributes; the length
        // stays too.
        if (element) {
            FreeRValue(*element);
            element->v64 = 0;
            element->kind = VALUE_UNDEFINED;
        } else {
            // An index past the elements answers false: deleting "5" from a store of 3 slots
            // fails, whereas deleting a missing named property gives true.
            result = RValue::Bool(false);
        }
        return;
    }
    ListIndexPropertiesFor(object, name);
    CVariableList::Node* node = object->variable_list ? object->variable_list->FindByName(name) : nullptr;
    // A listed property is preferred, as in JS_FindOwnValue. With neither node nor slot,
    // JS_PeekSlot gets -1 and gives null, which ends in the true set above.
    const int32_t slot = node ? -1 : JS_DeclaredSlot(object, name);
    RValue* cell = node ? &node->value : JS_PeekSlot(object, slot);
    if (!cell) return;
    if (!(cell->flags & RVFLAG_CONFIGURABLE)) {
        if (strict) JS_ThrowTypeError(kStrictDeleteRefused);
        result = RValue::Bool(false);
        return;
    }
    if (node) {
        object->variable_list->Remove(node);
    } else {
        // A declared slot belongs to the object's layout and cannot be taken out as a node can.
        // Marked unset, it reads as missing, and a later define can fill the same cell.
        FreeRValue(*cell);
        cell->v64 = 0;
        cell->flags = 0;
        cell->kind = VALUE_UNSET;
    }
}

// ---- Descriptors and value tests ----

namespace {

// A descriptor field, read through the full lookup (getters run); false
// when no object of the chain has it.
bool DescriptorField(ZZObjectBase* object, const char* name, RValue& value) {
    JS_GetProperty(object, value, name);
    return value.kind != VALUE_UNSET;
}

// Puts a "get" or "set" function into its half of the descriptor's pair.
bool AddAccessorHalf(RValue& descriptor, bool hasData, const RValue& function, int32_t slot) {
    if (!JS_IsCallable(function) && function.Kind() != VALUE_UNDEFINED) return false;
    if (hasData) return false;
    if (!JS_IsAccessorPair(descriptor)) {
        // Saved because the new pair value replaces the descriptor, and the marks for fields given
        // so far would be lost.
        const uint32_t flags = descriptor.flags;
        FreeRValue(descriptor);
        descriptor = RValue::Object(JS_NewAccessorPair(nullptr, nullptr));
        descriptor.flags = flags;
    }
    // An undefined function leaves its half unset, so "get" given as undefined still makes an
    // accessor descriptor, one without a getter.
    if (function.Kind() == VALUE_OBJECT) {
        RValue* cell = descriptor.obj->GetVarRef(slot);
        cell->kind = VALUE_ACCESSOR;
        cell->obj = function.obj;
    }
    return true;
}

}  // namespace

// Gives 0 on success and 1 when value is no object or its get and set cannot be used; the
// descriptor may then be partly filled. Fields are looked up through prototypes as well. A value
// of 5 with "enumerable" true yields the number 5 flagged as partial, with value and enumerable
// given and the enumerable bit set.
int32_t JS_ToPropertyDescriptor(RValue& descriptor, const RValue& value) {
    if (value.Kind() != VALUE_OBJECT || !value.obj) return 1;
    ZZObjectBase* object = value.obj;
    // Generic until a field says otherwise; the flags record what is given.
    MakeUnset(descriptor);
    descriptor.flags = JS_DESC_PARTIAL;
    bool hasData = false;
    RValue field;
    // Read first because it assigns the flags outright; the fields below add their bits to them.
    if (DescriptorField(object, "value", field)) {
        descriptor = field;
        descriptor.flags = JS_DESC_PARTIAL | JS_DESC_HAS_VALUE;
        hasData = true;
    }
    const struct {
        const char* name;
        uint32_t bit;
        uint32_t given;
    } bits[] = {{"enumerable", RVFLAG_ENUMERABLE, JS_DESC_HAS_ENUMERABLE},
                {"configurable", RVFLAG_CONFIGURABLE, JS_DESC_HAS_CONFIGURABLE},
                {"writable", RVFLAG_WRITABLE, JS_DESC_HAS_WRITABLE}};
    for (const auto& b : bits) {
        if (!DescriptorField(object, b.name, field)) continue;
        // Marked as given even if the field is false, so that CompletedDescriptor can tell
        // "writable" set to false from one left out.
        descriptor.flags |= b.given;
        if (JS_ToBoolean(field)) descriptor.flags |= b.bit;
        // Only "writable" without a value goes further: it makes this a data descriptor, which in
        // turn rules out get and set below.
        if (b.bit != RVFLAG_WRITABLE || hasData) continue;
        // A data descriptor without a value.
        hasData = true;
        const uint32_t flags = descriptor.flags;
        FreeAndClearRValue(descriptor);
        descriptor.flags = flags;
    }
    if (DescriptorField(object, "get", field) && !AddAccessorHalf(descriptor, hasData, field, 0)) return 1;
    if (DescriptorField(object, "set", field) && !AddAccessorHalf(descriptor, hasData, field, 1)) return 1;
    return 0;
}

// As this runtime defines it, SameValue is strict equality: NaN differs
// from itself and +0 equals -0.
bool JS_SameValue(const RValue& a, const RValue& b) {
    // Nearly every define stores a number over a number: no call for those.
    if (a.Kind() == VALUE_REAL && b.Kind() == VALUE_REAL) return a.val == b.val;
    return JS_StrictEqualityComparison(a, b);
}

// Each descriptor is one of three kinds: unset is generic, a pair is an accessor, and the rest is
// data, including a value of undefined.
bool JS_IsDataDescriptor(const RValue& descriptor) {
    return descriptor.kind != VALUE_UNSET && !JS_IsAccessorPair(descriptor);
}

bool JS_IsGenericDescriptor(const RValue& descriptor) { return descriptor.kind == VALUE_UNSET; }

bool JS_IsPrimitive(const RValue& value) {
    switch (value.Kind()) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL: return true;
    default: return false;
    }
}

bool JS_IsCallable(const RValue& value) {
    switch (value.Kind()) {
    case VALUE_OBJECT: return value.obj && JS_Object_IsCallable(value.obj);
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    // These kinds are not expected here, so they are reported before the answer false; numbers,
    // strings and other plain values get a quiet false.
    case VALUE_ITERATOR: ZZError("unhandled type for JS_IsCallable"); return false;
    default: return false;
    }
}

// Looks only in the object's own list, not in its prototypes, and only for the presence of a call
// property. Whether a native pointer may be called is a separate question for JS_IsTrustedRoutine.
bool JS_Object_IsCallable(ZZObjectBase* object) {
    const CVariableList* list = object->variable_list;
    return list && (list->FindByName(JS_PROP_CALL_SCRIPT) || list->FindByName(JS_PROP_CALL_CPP));
}

bool JS_IsNonFinite(const double* value) {
    uint64_t bits = 0;
    memcpy(&bits, value, sizeof bits);
    constexpr uint64_t exponent = 0x7ffull << 52;
    // An exponent of all ones means infinity or NaN, whatever the sign and fraction bits are.
    return (bits & exponent) == exponent;
}

// Only an object converts, to itself, with a return of 0. Other kinds return 1 and leave result
// untouched; numbers and strings also print a note, while undefined and null fail silently.
int32_t JS_ToObjectUnboxed(RValue& result, const RValue& value) {
    switch (value.Kind()) {
    case VALUE_OBJECT:
        result = value;
        return 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL: return 1;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        g_ReleaseConsole->Output("should be converting this to a Boolean or Number but they don't exist yet\n");
        return 1;
    case VALUE_STRING:
        g_ReleaseConsole->Output("should be converting this to a String but they don't exist yet\n");
        return 1;
    default: ZZError("unhandled type for F_JS_ToObject"); return 1;
    }
}

// Compares whole names with case, so "Room" is not found although "room" is. A null name gives
// false.
bool IsGlobalBuiltinVariableName(const char* name) {
    static const char* const names[] = {
        "application_surface", "argument", "argument0", "argument1", "argument2", "argument3", "argument4",
        "argument5", "argument6", "argument7", "argument8", "argument9", "argument10", "argument11",
        "argument12", "argument13", "argument14", "argument15", "argument_count", "argument_relative",
        "async_load", "background_alpha", "background_blend", "background_color", "background_colour",
        "background_foreground", "background_height", "background_hspeed", "background_htiled",
        "background_index", "background_showcolor", "background_showcolour", "background_visible",
        "background_vspeed", "background_vtiled", "background_width", "background_x", "background_xscale",
        "background_y", "background_yscale", "browser_height", "browser_width", "caption_health",
        "caption_lives", "caption_score", "current_day", "current_hour", "current_minute", "current_month",
        "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite", "debug_mode",
        "delta_time", "display_aa", "error_last", "error_occurred", "event_action", "event_number",
        "event_object", "event_type", "fps", "fps_real", "game_display_name", "game_id", "game_project_name",
        "game_save_id", "korvane_version", "health", "instance_count", "instance_id", "keyboard_key",
        "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "lives", "mouse_button", "mouse_lastbutton",
        "mouse_x", "mouse_y", "os_browser", "os_device", "os_type", "os_version", "pointer_invalid",
        "pointer_null", "program_directory", "room", "room_caption", "room_first", "room_height", "room_last",
        "room_persistent", "room_speed", "room_width", "score", "secure_mode", "show_health", "show_lives",
        "show_score", "temp_directory", "transition_color", "transition_kind", "transition_steps", "undefined",
        "view_angle", "view_current", "view_enabled", "view_hborder", "view_hport", "view_hspeed", "view_hview",
        "view_object", "view_surface_id", "view_camera", "view_vborder", "view_visible", "view_vspeed",
        "view_wport", "view_wview", "view_xport", "view_xview", "view_yport", "view_yview",
    };
    if (!name) return false;
    for (const char* entry : names)
        if (strcmp(entry, name) == 0) return true;
    return false;
}

bool JS_IsIndexName(const char* name) {
    // Nothing but digits, the empty name meaning 0 ("01" is index 1); a value
    // of 2^32 - 1 or more is a plain name.
    if (!name) return false;
    uint64_t value = 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (uint64_t)(*c - '0');
        // Testing after every digit keeps value below 2^32, so the next step cannot overflow 64
        // bits however long the name is. 4294967294 is the largest index accepted.
        if (value >= UINT32_MAX) return false;
    }
    return true;
}

// Reads the leading digits and stops at the first other character, so "12ab" gives 12 and the
// empty name 0. Larger numbers are held at UINT32_MAX. Use JS_IsIndexName first, as
// JS_DefaultDelete does, to know that the name is an index at all.
uint32_t JS_IndexOfName(const char* name) {
    uint64_t value = 0;
    for (const char* c = name; *c >= '0' && *c <= '9'; ++c) {
        value = value * 10 + (uint64_t)(*c - '0');
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return (uint32_t)value;
}

// ---- (name, descriptor) pairs ----

void JS_DescriptorPairList::Append(const RValue& name, const RValue& descriptor) {
    auto* node = new JS_DescriptorPairNode{name, descriptor, nullptr};
    // Keeps the pairs in the order they were added without walking the list. A null tail stands
    // for an empty list.
    if (tail) tail->next = node;
    else head = node;
    tail = node;
}

void JS_DescriptorPairList::Clear() {
    while (head) {
        // The next pointer is read before the delete, as the node is gone afterwards.
        JS_DescriptorPairNode* next = head->next;
        delete head;
        head = next;
    }
    // Must be reset with head; otherwise the next Append would write into a deleted node.
    tail = nullptr;
}
