// The script object model: named properties with attribute bits kept in each
// value's flags word, prototype chains, internal "[[...]]" properties, class
// names, and the generic property operations every script object uses.
#pragma once
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "base/Builtin.h"
#include "base/InstanceBase.h"
#include "base/RValue.h"
#include "code/ObjectBase.h"

// ---- Attribute bits ----

// What an assignment gives a new property, and what the methods of the
// built-in objects get (configurable and writable, not enumerable).
constexpr uint32_t JS_ATTR_ASSIGNED = RVFLAG_ENUMERABLE | RVFLAG_CONFIGURABLE | RVFLAG_WRITABLE;
constexpr uint32_t JS_ATTR_HIDDEN = RVFLAG_CONFIGURABLE | RVFLAG_WRITABLE;
constexpr uint32_t JS_ATTR_MASK = RVFLAG_ENUMERABLE | RVFLAG_CONFIGURABLE | RVFLAG_WRITABLE;

// ---- Internal property names ----

inline constexpr char JS_PROP_DELETE[] = "[[Delete]]";
inline constexpr char JS_PROP_DEFINE_OWN_PROPERTY[] = "[[DefineOwnProperty]]";
inline constexpr char JS_PROP_CALL_SCRIPT[] = "[[Call_Script]]";
inline constexpr char JS_PROP_CALL_CPP[] = "[[Call_Cpp]]";
inline constexpr char JS_PROP_CALL_CPP_BUILTIN[] = "[[Call_Cpp_Builtin]]";
inline constexpr char JS_PROP_CONSTRUCT[] = "[[Construct]]";
inline constexpr char JS_PROP_HAS_INSTANCE[] = "[[HasInstance]]";
inline constexpr char JS_PROP_SCOPE[] = "[[Scope]]";
inline constexpr char JS_PROP_FORMAL_PARAMETERS[] = "[[FormalParameters]]";
inline constexpr char JS_PROP_CODE[] = "[[Code]]";
inline constexpr char JS_PROP_PRIMITIVE_VALUE[] = "[[PrimitiveValue]]";
inline constexpr char JS_PROP_PRIMITIVE_VALUE_UTF16[] = "[[PrimitiveValue_UTF16]]";

// ---- Class names (compared byte by byte) ----

inline constexpr char JS_CLASS_OBJECT[] = "Object";
inline constexpr char JS_CLASS_FUNCTION[] = "Function";
inline constexpr char JS_CLASS_ARRAY[] = "Array";
inline constexpr char JS_CLASS_ARGUMENTS[] = "Arguments";
inline constexpr char JS_CLASS_STRING[] = "String";
inline constexpr char JS_CLASS_BOOLEAN[] = "Boolean";
inline constexpr char JS_CLASS_NUMBER[] = "Number";
inline constexpr char JS_CLASS_DATE[] = "Date";
inline constexpr char JS_CLASS_ERROR[] = "Error";
inline constexpr char JS_CLASS_MATH[] = "Math";

// True when the object's class name is exactly `name`.
bool JS_HasClass(const ZZObjectBase* object, const char* name);

// ---- Routines held by internal properties ----

// [[Delete]]: result becomes a bool.
using JS_DeleteRoutine = void (*)(ZZObjectBase* object, RValue& result, const char* name, bool strict);
// [[DefineOwnProperty]]: 1 done, 0 rejected, 2 rejected with the throw flag set.
using JS_DefineOwnPropertyRoutine = int32_t (*)(ZZObjectBase* object, const char* name, const RValue& descriptor,
                                                bool throwFlag);

constexpr int32_t JS_DEFINE_REJECTED = 0;
constexpr int32_t JS_DEFINE_DONE = 1;
constexpr int32_t JS_DEFINE_REJECTED_THROW = 2;

// The prototypes of the standard objects are the realm's (JS_Realm.h).

// ---- Objects owned by a pointer value ----

// Releasing a pointer value that carries RVFLAG_OWNS_OBJECT deletes the
// object it points at through this base. A pointer value is no object value,
// so it has no variables and no number.
class COwnedObject : public CInstanceBase {
public:
    RValue* GetVarSlot(int) override { return nullptr; }
    double ToNumber() override { return NAN; }
};

// ---- Property names made once ----

// Names that many properties have: each distinct name is made and hashed
// once and its string is shared by every property that has it (one parse's
// names, or the names the runtime itself gives every array).
class JS_NameTable {
public:
    struct Name {
        RValue text;
        uint32_t hash;
    };
    // name need not end with a NUL.
    const Name& Of(std::string_view name);

private:
    // Keys view the text of their own value's string.
    std::unordered_map<std::string_view, Name> names_;
};

// A name the runtime gives objects of its own accord ("length",
// "constructor"), from one table kept for the whole process.
const JS_NameTable::Name& JS_KeptName(std::string_view name);

// ---- Making objects ----

// Ordinary initialisation of a fresh object: extensible, Object.prototype,
// class "Object", the generic hook, [[Delete]] and [[DefineOwnProperty]].
// A fresh object shares the two internal entries with every other object
// that has the same ones instead of holding copies.
void JS_InitOrdinaryObject(ZZObjectBase* object);
// The same with another [[DefineOwnProperty]] routine (an array's).
void JS_InitOrdinaryObject(ZZObjectBase* object, JS_DefineOwnPropertyRoutine define);
// The ordinary initialisation's fields, with every entry of the object
// shared with `entries` (JS_NewOrdinaryEntries with entries of the class's
// own added). False, with no entry added, when the object has no list or
// holds properties already.
bool JS_InitOrdinaryObjectSharing(ZZObjectBase* object, const CVariableList& entries);
// A new list of the internal entries the ordinary initialisation gives,
// naming define, for a class whose objects all start with more entries.
CVariableList* JS_NewOrdinaryEntries(JS_DefineOwnPropertyRoutine define);
// A new ordinary object in result (built-in form; the arguments are unused).
void JS_NewOrdinaryObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A native function object calling routine, with "length" = argc.
ZZObjectBase* JS_NewNativeFunction(TRoutine routine, int32_t argc);
// Whether a routine pointer may be called as "[[Call_Cpp]]": one this
// runtime wrapped or a registered built-in. A script can store any pointer
// under that name, so nothing else is called.
bool JS_IsTrustedRoutine(const void* routine);
// Trusts a routine stored under "[[Call_Cpp]]" or "[[Construct]]" by hand.
void JS_TrustRoutine(TRoutine routine);
// Slot 0 of a function, error or array: a new object (one slot per declared
// instance variable) whose "constructor" is owner (attributes 6) and whose
// prototype is Object.prototype, stored with flags 6. Returns it.
ZZObjectBase* JS_AttachConstructorHolder(ZZObjectBase* owner);
// An accessor pair: getter and setter function objects, either may be null.
ZZObjectBase* JS_NewAccessorPair(ZZObjectBase* getter, ZZObjectBase* setter);
// A pair over two native routines (an array's "length"): both halves are
// native function objects with "length" 0.
ZZObjectBase* JS_CreateNativeAccessor(TRoutine getter, TRoutine setter);
bool JS_IsAccessorPair(const RValue& value);

// ---- Property access ----

// The cell of slot n when it exists, never creating one.
RValue* JS_PeekSlot(ZZObjectBase* object, int32_t slot);
// The slot of a variable the game declares for this object, or -1.
int32_t JS_DeclaredSlot(ZZObjectBase* object, const char* name);
// A named property's own stored value (no getter run), or null.
RValue* JS_FindOwnValue(ZZObjectBase* object, const char* name);
// The same with the name's hash (Crc32String) worked out by the caller.
RValue* JS_FindOwnValue(ZZObjectBase* object, const char* name, uint32_t hash);
// The same for a caller that only reads: an entry the object shares with
// others (JS_InitOrdinaryObjectSharing) stays shared.
const RValue* JS_ReadOwnValue(ZZObjectBase* object, const char* name);
const RValue* JS_ReadOwnValue(ZZObjectBase* object, const char* name, uint32_t hash);

void JS_DefaultGetOwnProperty(ZZObjectBase* object, RValue& result, const char* name);
void JS_GetOwnProperty(ZZObjectBase* object, RValue& result, const char* name);
void JS_GetProperty(ZZObjectBase* object, RValue& result, const char* name);
// The same lookups handing out an accessor property as its pair, no getter
// run: what [[Put]], seal and freeze must see.
void JS_GetOwnStoredProperty(ZZObjectBase* object, RValue& result, const char* name);
void JS_GetStoredProperty(ZZObjectBase* object, RValue& result, const char* name);
// Whether a lookup is running in that mode: an own-property hook then hands
// an accessor out as its pair.
bool JS_ReadingStoredValues();
bool JS_CanPut(ZZObjectBase* object, const char* name);
int32_t JS_DefineOwnProperty(ZZObjectBase* object, const char* name, const RValue& descriptor, bool throwFlag);
int32_t JS_DefaultDefineOwnProperty(ZZObjectBase* object, const char* name, const RValue& descriptor,
                                    bool throwFlag);
// The generic [[DefineOwnProperty]] decision against the property's stored
// current value (unset when it has none): when write is set, the caller
// writes *write (given, or the completed descriptor kept in completed) with
// the attribute flags; otherwise nothing changes and the answer tells done
// or rejected.
int32_t JS_SettleDefine(ZZObjectBase* object, const RValue& current, const RValue& given, bool throwFlag,
                        RValue& completed, const RValue*& write, uint32_t& flags);
void JS_DefaultDelete(ZZObjectBase* object, RValue& result, const char* name, bool strict);
// [[Delete]] through the routine the object or its nearest prototype names.
void JS_Delete(ZZObjectBase* object, RValue& result, const char* name, bool strict);
// Whether the runtime made the object: it has a class, or (like a script
// function's prototype object) a [[Delete]] routine on its chain.
bool JS_IsRuntimeObject(ZZObjectBase* object);
// Routines that objects may name as their [[DefineOwnProperty]] or [[Delete]]
// (the generic ones are known from the start).
void JS_AddDefineOwnPropertyRoutine(JS_DefineOwnPropertyRoutine routine);
// Stores value under name with the attribute flags: the declared slot when
// the name has one, else the named property list.
void JS_StoreProperty(ZZObjectBase* object, const char* name, const RValue& value, uint32_t attributes);
// The same for a name already made as a string value with its hash
// (Crc32String): a new node shares the name instead of copying it.
void JS_StoreProperty(ZZObjectBase* object, const RValue& name, uint32_t hash, const RValue& value,
                      uint32_t attributes);

// ---- Descriptors and value tests ----

// Which fields a descriptor made from a script's object gives, in its flags
// word above the attribute bits. A descriptor without JS_DESC_PARTIAL gives
// every field (the descriptors native code builds); with it, the fields it
// does not give keep the current property's (false, undefined for a new one).
constexpr uint32_t JS_DESC_HAS_VALUE = 1u << 8;
constexpr uint32_t JS_DESC_HAS_ENUMERABLE = 1u << 9;
constexpr uint32_t JS_DESC_HAS_CONFIGURABLE = 1u << 10;
constexpr uint32_t JS_DESC_HAS_WRITABLE = 1u << 11;
constexpr uint32_t JS_DESC_PARTIAL = 1u << 12;
constexpr uint32_t JS_DESC_FIELDS =
    JS_DESC_HAS_VALUE | JS_DESC_HAS_ENUMERABLE | JS_DESC_HAS_CONFIGURABLE | JS_DESC_HAS_WRITABLE | JS_DESC_PARTIAL;

// 0 valid, 1 invalid (the caller raises its TypeError). An object with none
// of "value", "writable", "get" and "set" gives a generic descriptor (unset).
int32_t JS_ToPropertyDescriptor(RValue& descriptor, const RValue& value);
bool JS_SameValue(const RValue& a, const RValue& b);
bool JS_IsDataDescriptor(const RValue& descriptor);
bool JS_IsGenericDescriptor(const RValue& descriptor);
bool JS_IsPrimitive(const RValue& value);
bool JS_IsCallable(const RValue& value);
bool JS_Object_IsCallable(ZZObjectBase* object);
bool JS_IsNonFinite(const double* value);
// 0 with the object copied into result; 1 for every other kind.
int32_t JS_ToObjectUnboxed(RValue& result, const RValue& value);
bool IsGlobalBuiltinVariableName(const char* name);

// An array index name: the canonical decimal text of a number below
// 2^32 - 1 ("0", "17"; not "", "01" or "4294967295").
bool JS_IsIndexName(const char* name);
// The name's decimal value, saturated at UINT32_MAX.
uint32_t JS_IndexOfName(const char* name);

// ---- (name, descriptor) pairs gathered before they are defined ----

struct JS_DescriptorPairNode {
    RValue name;
    RValue descriptor;
    JS_DescriptorPairNode* next;
};

struct JS_DescriptorPairList {
    JS_DescriptorPairNode* head = nullptr;
    JS_DescriptorPairNode* tail = nullptr;

    JS_DescriptorPairList() = default;
    JS_DescriptorPairList(const JS_DescriptorPairList&) = delete;
    JS_DescriptorPairList& operator=(const JS_DescriptorPairList&) = delete;
    ~JS_DescriptorPairList() { Clear(); }
    // Appends copies of both values; the list owns them.
    void Append(const RValue& name, const RValue& descriptor);
    // Releases every node with its values; the list is then empty.
    void Clear();
};
