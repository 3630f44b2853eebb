#include "code/scriptobject/JS_ArrayObject.h"

#include "code/scriptobject/BuiltinTables.h"
#include "code/scriptobject/JS_Call.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/Hashes.h"
#include "base/MemoryManager.h"
#include "base/RValue_Getters.h"
#include "base/TextBuffer.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "code/VM_Exec.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_ArraySort.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_FunctionObject.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_ObjectObject.h"
#include "code/scriptobject/JS_ObjectRoutines.h"
#include "code/scriptobject/JS_Realm.h"

namespace {

constexpr uint32_t ELEMENT_ATTRIBUTES = JS_ATTR_HIDDEN;

// The property name of element i: its decimal text.
struct IndexName {
    explicit IndexName(int64_t index) { snprintf(text, sizeof text, "%u", (uint32_t)index); }
    char text[16];
};

ZZObjectBase* AsObject(CInstance* self) { return reinterpret_cast<ZZObjectBase*>(self); }

// Self's "length" as the methods read it. False when the read threw (a
// getter past the call depth does): the method then stops, leaving the
// exception to unwind, rather than converting the failed read's undefined.
bool ReadLength(ZZObjectBase* object, uint32_t& length) {
    RValue value;
    JS_GetProperty(object, value, "length");
    if (JS_ExceptionPending()) return false;
    length = ZZGetUint32(&value, 0);
    return true;
}

// The methods' writes: a write a sealed or frozen array refuses throws the
// TypeError, and the method stops there (false), so the array keeps what it
// held. A getter or setter that threw stops it the same way.
bool Put(ZZObjectBase* object, const RValue& value, int64_t index) {
    JS_Put(object, value, IndexName(index).text, true);
    return !JS_ExceptionPending();
}

bool PutLength(ZZObjectBase* object, int64_t length) {
    JS_Put(object, RValue::Real((double)length), "length", true);
    return !JS_ExceptionPending();
}

bool Delete(ZZObjectBase* object, int64_t index) {
    RValue answer;
    JS_DefaultDelete(object, answer, IndexName(index).text, true);
    return !JS_ExceptionPending();
}

// Moves element from to to: its value when present, else to is deleted.
bool MoveElement(ZZObjectBase* object, int64_t from, int64_t to) {
    RValue value;
    JS_GetProperty(object, value, IndexName(from).text);
    if (JS_ExceptionPending()) return false;
    return value.kind != VALUE_UNSET ? Put(object, value, to) : Delete(object, to);
}

// The writes and deletes a method is about to make to an array, checked
// before it makes any: one that a sealed, frozen or fixed-length array would
// refuse refuses the whole call, so the array keeps what it held instead of
// failing part way. Objects without an element store are not checked (their
// own writes still refuse as they come).
class ElementPlan {
public:
    explicit ElementPlan(ZZObjectBase* object)
        : m_object(object), m_store(JS_HasClass(object, JS_CLASS_ARRAY) ? JS_ElementStore(object) : nullptr) {
        const RValue* length = m_store ? JS_ReadOwnValue(object, "length") : nullptr;
        m_lengthFixed = length && !(length->flags & RVFLAG_WRITABLE);
    }
    bool Present(int64_t index) const {
        return m_store && index < m_store->slot_count && m_store->slots[index].kind != VALUE_UNSET;
    }
    void Write(int64_t index) {
        if (!m_store || m_refused) return;
        m_refused = !JS_CanPut(m_object, IndexName(index).text) || (m_lengthFixed && index >= m_store->slot_count);
    }
    void Remove(int64_t index) {
        if (Present(index) && !(m_store->slots[index].flags & RVFLAG_CONFIGURABLE)) m_refused = true;
    }
    // Element from moves to to: its value is written, or to is deleted.
    void Move(int64_t from, int64_t to) { Present(from) ? Write(to) : Remove(to); }
    void Length(int64_t length) {
        if (m_store && m_lengthFixed && length != m_store->slot_count) m_refused = true;
    }
    // True, with the TypeError raised, when the call must not go on.
    bool Refused() const {
        if (m_refused) JS_ThrowTypeError("Cannot change the elements of a sealed or frozen array");
        return m_refused;
    }

private:
    ZZObjectBase* m_object;
    ZZObjectBase* m_store;
    bool m_lengthFixed = false;
    bool m_refused = false;
};

// Copies the element at index, when present, into A under the name n.
void CopyPresentElement(ZZObjectBase* object, int64_t index, ZZObjectBase* target, int64_t n) {
    RValue value;
    JS_GetProperty(object, value, IndexName(index).text);
    if (value.kind == VALUE_UNSET) return;
    value.flags = JS_ATTR_MASK;
    JS_DefineOwnProperty(target, IndexName(n).text, value, false);
}

// slice's clamp of a relative position against the length.
int64_t ClampRelative(int64_t relative, int64_t length) {
    return relative < 0 ? std::max(length + relative, (int64_t)0) : std::min(relative, length);
}

ZZObjectBase* ElementStoreOf(const RValue& value) {
    return value.Kind() == VALUE_OBJECT && JS_HasClass(value.obj, JS_CLASS_ARRAY) ? JS_ElementStore(value.obj) : nullptr;
}

void GrowCells(ZZObjectBase* store, uint32_t capacity) {
    store->slots = static_cast<RValue*>(MEM_REALLOC(store->slots, sizeof(RValue) * (size_t)capacity));
    for (uint32_t i = (uint32_t)store->slot_capacity; i < capacity; ++i) {
        store->slots[i].v64 = 0;
        store->slots[i].flags = 0;
        store->slots[i].kind = VALUE_UNSET;
    }
    store->slot_capacity = (int32_t)capacity;
}

// An array length from the one-number form of the constructor; false, with
// the RangeError raised, when it is no whole number from 0 to 4294967295
// or more than a store may hold.
bool ConstructorLength(double n, uint32_t& length) {
    if (n < 0 || n > 4294967295.0 || n != std::floor(n)) {
        JS_ThrowRangeError("NoMessage");
        return false;
    }
    if (n > JS_MAX_ELEMENTS) {
        JS_ThrowRangeError("Invalid array length");
        return false;
    }
    length = (uint32_t)n;
    return true;
}

using ElementText = void (*)(TextBuffer& text, const RValue& element, bool& failed);

// join's walk: a missing element appends nothing and drops the separator
// after it; undefined and null append nothing.
void JoinElements(ZZObjectBase* object, const char* separator, TextBuffer& text, ElementText append) {
    uint32_t length = 0;
    if (!ReadLength(object, length)) return;
    bool previousMissing = false;
    for (uint32_t i = 0; i < length; ++i) {
        if (i > 0 && !previousMissing) text.Append(separator);
        RValue element;
        JS_GetProperty(object, element, IndexName(i).text);
        previousMissing = element.kind == VALUE_UNSET;
        if (previousMissing || element.Kind() == VALUE_UNDEFINED || element.Kind() == VALUE_NULL) continue;
        bool failed = false;
        append(text, element, failed);
        if (failed) return;
    }
}

void AppendElementText(TextBuffer& text, const RValue& element, bool& failed) {
    RValue converted;
    const int32_t status = F_JS_ToString(converted, element);
    failed = status != JS_STATUS_DONE;
    if (status == JS_STATUS_FAILED) JS_ThrowTypeError("Array.join : toString on element caused exception");
    if (!failed && converted.Kind() == VALUE_STRING) text.Append(converted.str->text);
}

void AppendLocaleText(TextBuffer& text, const RValue& element, bool& failed) {
    RValue object;
    const int32_t status = F_JS_ToObject(object, element);
    failed = status != JS_STATUS_DONE;
    if (status == JS_STATUS_FAILED)
        JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
    if (failed || object.Kind() != VALUE_OBJECT) return;
    RValue function;
    JS_GetProperty(object.obj, function, "toLocaleString");
    if (function.kind == VALUE_UNSET || !JS_IsCallable(function)) return;
    RValue answer;
    if (JS_Call(object.obj, answer, function.obj, 0, nullptr) == JS_STATUS_EXCEPTION) {
        failed = true;
        return;
    }
    if (answer.Kind() != VALUE_OBJECT) text.Append(ZZGetString(&answer, 0));
}

void SetResultText(RValue& result, const TextBuffer& text) {
    FreeRValue(result);
    result = RValue::String(text.Text());
}

}  // namespace

// ---- Making arrays and writing elements ----

namespace {

// Where Array.prototype keeps the "length" accessor that every array shares.
constexpr char LENGTH_ACCESSOR[] = "[[ArrayLength]]";

// The accessor pair behind every array's "length". Its routines read the
// array they are called on, and no operation hands a native pair out or
// changes one in place, so one pair serves every array instead of three
// objects each. Array.prototype holds it, which keeps it alive for the
// collector as long as arrays can be made; without a prototype each array
// gets its own (kept false).
ZZObjectBase* LengthAccessor(bool& kept) {
    ZZObjectBase* prototype = g_JSRealm.arrayPrototype;
    kept = prototype && prototype->variable_list;
    if (!kept) return JS_CreateNativeAccessor(JS_Array_GetLength, JS_Array_SetLength);
    static const uint32_t hash = Crc32String(LENGTH_ACCESSOR);
    const CVariableList::Node* node = prototype->variable_list->FindByName(LENGTH_ACCESSOR, hash);
    if (node && JS_IsAccessorPair(node->value)) return node->value.obj;
    ZZObjectBase* made = JS_CreateNativeAccessor(JS_Array_GetLength, JS_Array_SetLength);
    JS_StoreProperty(prototype, LENGTH_ACCESSOR, RValue::Object(made), 0);
    return made;
}

const JS_NameTable::Name& LengthName() {
    static const JS_NameTable::Name& length = JS_KeptName("length");
    return length;
}

// The entries every array starts with: the ordinary ones naming the array's
// [[DefineOwnProperty]], then "length" holding the pair. Made once per pair
// that Array.prototype keeps (one per realm: no script can replace it) and
// shared by the lists of the arrays made with it, as the ordinary entries
// are. Never freed: lists keep sharing them until the process ends. A pair
// is kept alive by Array.prototype and by every array that shares its
// entries; once both are gone, only a new pair at the same address, which
// is then the pair the node must name, finds the entries again.
const CVariableList& ArrayEntries(ZZObjectBase* lengthAccessor) {
    static auto* const made = new std::vector<std::pair<ZZObjectBase*, CVariableList*>>();
    for (const auto& [pair, entries] : *made)
        if (pair == lengthAccessor) return *entries;
    CVariableList* entries = JS_NewOrdinaryEntries(JS_Array_DefineOwnProperty);
    CVariableList::Node* node = CVariableList::NewNodeByName(LengthName().text, LengthName().hash);
    node->value = RValue::Object(lengthAccessor);
    node->value.flags = JS_ATTR_HIDDEN;
    entries->Add(node);
    made->emplace_back(lengthAccessor, entries);
    return *entries;
}

// Ordinary initialisation of a new array, then its class, and its
// "length". Its entries are shared when the pair is the kept one and the
// game declares no variable named "length" (whose slot would hold it).
void InitArrayObject(ZZObjectBase* array) {
    bool kept = false;
    ZZObjectBase* lengthAccessor = LengthAccessor(kept);
    const bool shared = kept && JS_DeclaredSlot(array, LengthName().text.str->text) < 0 &&
                        JS_InitOrdinaryObjectSharing(array, ArrayEntries(lengthAccessor));
    if (!shared) JS_InitOrdinaryObject(array, JS_Array_DefineOwnProperty);
    array->prototype = g_JSRealm.arrayPrototype;
    array->class_name = JS_CLASS_ARRAY;
    array->own_property_hook = JS_Array_GetOwnProperty;
    if (!shared)
        JS_StoreProperty(array, LengthName().text, LengthName().hash, RValue::Object(lengthAccessor), JS_ATTR_HIDDEN);
}

}  // namespace

ZZObjectBase* JS_CreateArray(RValue& result, uint32_t n) {
    FreeRValue(result);
    ZZObjectBase* array = CreateObjectValue(result);
    InitArrayObject(array);

    ZZObjectBase* holder = AllocObjectBase(g_LoadedImage.instanceVariableCount, VALUE_UNSET, false);
    holder->prototype = g_JSRealm.objectPrototype;
    static const JS_NameTable::Name& constructor = JS_KeptName("constructor");
    JS_StoreProperty(holder, constructor.text, constructor.hash, RValue::Object(array), JS_ATTR_HIDDEN);
    // Slots 0 and 1 are all the runtime puts there.
    array->ReservePropertyMap(2);
    *array->GetVarRef(0) = RValue::Object(holder);
    *array->GetVarRef(1) = RValue::Object(JS_NewElementStore(n, VALUE_UNSET));
    return array;
}

void JS_Array_ReserveElements(ZZObjectBase* store, uint32_t count) {
    count = std::min(count, JS_MAX_ELEMENTS);
    if (count > (uint32_t)store->slot_capacity) GrowCells(store, count);
}

bool JS_Array_StoreElement(ZZObjectBase* store, uint32_t index, const RValue& value, uint32_t attributes) {
    if (index >= JS_MAX_ELEMENTS) {
        JS_ThrowRangeError("Invalid array length");
        return false;
    }
    const uint32_t capacity = (uint32_t)store->slot_capacity;
    if (index >= capacity) {
        uint32_t grown = (uint32_t)((uint64_t)capacity * 3 / 2);
        if (grown <= index) grown = index + 1;
        GrowCells(store, std::min(grown, JS_MAX_ELEMENTS));
    }
    for (uint32_t i = (uint32_t)store->slot_count; i < index; ++i) {
        if (store->slots[i].kind != VALUE_UNSET) continue;
        store->slots[i].kind = VALUE_UNDEFINED;
        store->slots[i].flags = ELEMENT_ATTRIBUTES;
    }
    if (index >= (uint32_t)store->slot_count) store->slot_count = (int32_t)index + 1;
    store->slots[index] = value;
    store->slots[index].flags = attributes;
    return true;
}

bool JS_Array_PutByKey(const RValue& arrayValue, const RValue& key, const RValue& descriptor) {
    if (arrayValue.Kind() != VALUE_OBJECT || !arrayValue.obj) return false;
    ZZObjectBase* object = arrayValue.obj;
    ZZObjectBase* store = ElementStoreOf(arrayValue);
    if (store && key.Kind() == VALUE_REAL && key.val >= 0 && key.val <= INT32_MAX && key.val == std::floor(key.val))
        return JS_Array_StoreElement(store, (uint32_t)key.val, descriptor);
    if (!object->variable_list) return false;
    CVariableList::Node* node = CVariableList::NewNodeByValue(key);
    node->value = descriptor;
    object->variable_list->Add(node);
    return false;
}

int32_t JS_Array_DefineOwnProperty(ZZObjectBase* object, const char* name, const RValue& descriptor,
                                   bool throwFlag) {
    if (!JS_IsIndexName(name)) return JS_DefaultDefineOwnProperty(object, name, descriptor, throwFlag);
    const uint32_t index = JS_IndexOfName(name);
    // An index past the signed 32-bit range would wrap to a negative one.
    if (index > INT32_MAX) {
        JS_ThrowRangeError("Invalid array length");
        return JS_DEFINE_REJECTED;
    }
    ZZObjectBase* store = JS_ElementStore(object);
    if (!store) {
        JS_Array_PutByKey(RValue::Object(object), RValue::Real(index), descriptor);
        return JS_DEFINE_DONE;
    }
    const RValue current = index < (uint32_t)store->slot_count ? store->slots[index] : RValue::Unset();
    RValue completed;
    const RValue* write = nullptr;
    uint32_t flags = 0;
    const int32_t verdict = JS_SettleDefine(object, current, descriptor, throwFlag, completed, write, flags);
    if (!write) return verdict;
    // A new element written as a plain value (an index store, push) is
    // enumerable, as the literal's elements are, so for-in lists it; an
    // element already there keeps its bits through [[Put]], and a described
    // property (Object.defineProperty, an accessor) takes what was settled.
    const bool described = (descriptor.flags & JS_DESC_PARTIAL) || JS_IsAccessorPair(*write);
    const uint32_t attributes = described || current.kind != VALUE_UNSET ? flags : JS_ATTR_ASSIGNED;
    return JS_Array_StoreElement(store, index, *write, attributes & JS_ATTR_MASK) ? JS_DEFINE_DONE : JS_DEFINE_REJECTED;
}

void JS_Array_PutElement(ZZObjectBase* object, const RValue& value, const char* name) {
    if (JS_IsIndexName(name)) JS_Array_DefineOwnProperty(object, name, value, false);
    else JS_DefineOwnProperty(object, name, value, false);
}

void JS_Array_Constructor(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    uint32_t length = 0;
    if (argc == 1) {
        switch (args[0].Kind()) {
        case VALUE_REAL:
            if (ConstructorLength(ZZGetReal(args, 0), length)) JS_CreateArray(result, length);
            return;
        case VALUE_INT32:
        case VALUE_INT64:
            if (ConstructorLength((double)ZZGetInt64(args, 0), length)) JS_CreateArray(result, length);
            return;
        default: break;
        }
    }
    ZZObjectBase* store = JS_ElementStore(JS_CreateArray(result, (uint32_t)argc));
    for (int i = 0; i < argc; ++i) {
        store->slots[i] = args[i];
        store->slots[i].flags = ELEMENT_ATTRIBUTES;
    }
}

void F_JS_NewArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZZObjectBase* store = JS_ElementStore(JS_CreateArray(result, (uint32_t)argc));
    for (int i = 0; i < argc; ++i) {
        store->slots[i] = args[i];
        store->slots[i].flags = JS_ATTR_MASK;
    }
}

// ---- Array.prototype ----

void JS_Array_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ZZObjectBase* object = AsObject(self);
    RValue join;
    JS_GetProperty(object, join, "join");
    if (join.Kind() == VALUE_OBJECT && JS_IsCallable(join)) {
        JS_Call(object, result, join.obj, 0, nullptr);
        return;
    }
    JS_Object_ToString(result, self, other, argc, args);
}

void JS_Array_ToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    TextBuffer text;
    JoinElements(AsObject(self), ",", text, AppendLocaleText);
    SetResultText(result, text);
}

void JS_Array_Join(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // The conversion writes over its result without releasing it.
    RValue separator;
    if (argc >= 1) {
        const int32_t status = F_JS_ToString(separator, args[0]);
        if (status == JS_STATUS_FAILED) JS_ThrowTypeError("Array.join : toString on seperator caused exception");
        if (status != JS_STATUS_DONE) return;
    } else {
        separator = RValue::String(",");
    }
    TextBuffer text;
    JoinElements(AsObject(self), separator.str->text, text, AppendElementText);
    SetResultText(result, text);
}

void JS_Array_Push(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZZObjectBase* object = AsObject(self);
    uint32_t read = 0;
    if (!ReadLength(object, read)) return;
    int64_t length = read;
    ElementPlan plan(object);
    for (int i = 0; i < argc; ++i) plan.Write(length + i);
    plan.Length(length + argc);
    if (plan.Refused()) return;
    for (int i = 0; i < argc; ++i)
        if (!Put(object, args[i], length++)) return;
    if (!PutLength(object, length)) return;
    FreeRValue(result);
    result = RValue::Real((double)length);
}

void JS_Array_Pop(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZZObjectBase* object = AsObject(self);
    uint32_t length = 0;
    if (!ReadLength(object, length)) return;
    FreeAndClearRValue(result);
    if (length == 0) return;
    ElementPlan plan(object);
    plan.Remove(length - 1);
    plan.Length(length - 1);
    if (plan.Refused()) return;
    const IndexName last(length - 1);
    RValue popped;
    JS_GetProperty(object, popped, last.text);
    if (JS_ExceptionPending() || !Delete(object, length - 1) || !PutLength(object, length - 1)) return;
    result = popped;
}

void JS_Array_Shift(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZZObjectBase* object = AsObject(self);
    uint32_t length = 0;
    if (!ReadLength(object, length)) return;
    FreeAndClearRValue(result);
    if (length == 0) {
        PutLength(object, 0);
        return;
    }
    ElementPlan plan(object);
    for (int64_t k = 1; k < length; ++k) plan.Move(k, k - 1);
    plan.Remove(length - 1);
    plan.Length(length - 1);
    if (plan.Refused()) return;
    RValue first;
    JS_GetProperty(object, first, "0");
    if (JS_ExceptionPending()) return;
    for (int64_t k = 1; k < length; ++k)
        if (!MoveElement(object, k, k - 1)) return;
    if (!Delete(object, length - 1) || !PutLength(object, length - 1)) return;
    result = first;
}

void JS_Array_Reverse(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZZObjectBase* object = AsObject(self);
    uint32_t length = 0;
    if (!ReadLength(object, length)) return;
    ElementPlan plan(object);
    for (int64_t lower = 0; lower < length / 2; ++lower) {
        const int64_t upper = length - 1 - lower;
        if (plan.Present(upper)) plan.Write(lower);
        else plan.Remove(lower);
        if (plan.Present(lower)) plan.Write(upper);
        else plan.Remove(upper);
    }
    if (plan.Refused()) return;
    for (int64_t lower = 0; lower < length / 2; ++lower) {
        const int64_t upper = length - 1 - lower;
        RValue lowerValue, upperValue;
        JS_GetProperty(object, lowerValue, IndexName(lower).text);
        JS_GetProperty(object, upperValue, IndexName(upper).text);
        if (JS_ExceptionPending()) return;
        const bool lowerPresent = lowerValue.kind != VALUE_UNSET;
        const bool upperPresent = upperValue.kind != VALUE_UNSET;
        const bool moved = (upperPresent ? Put(object, upperValue, lower) : !lowerPresent || Delete(object, lower)) &&
                           (lowerPresent ? Put(object, lowerValue, upper) : !upperPresent || Delete(object, upper));
        if (!moved) return;
    }
    FreeRValue(result);
    result = RValue::Object(object);
}

void JS_Array_Concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue made;
    ZZObjectBase* target = JS_ElementStore(JS_CreateArray(made, 0));
    uint32_t n = 0;
    for (int i = -1; i < argc; ++i) {
        const RValue item = i < 0 ? RValue::Object(AsObject(self)) : args[i];
        if (ZZObjectBase* store = ElementStoreOf(item)) {
            for (int32_t k = 0; k < store->slot_count; ++k) {
                if (store->slots[k].kind == VALUE_UNSET) continue;
                // An accessor adds what its getter gives (which may change
                // the array: the walk reads its count afresh).
                RValue element;
                JS_Array_ReadElement(item.obj, element, store->slots[k]);
                if (JS_ExceptionPending() || !JS_Array_StoreElement(target, n++, element)) return;
            }
            continue;
        }
        RValue text;
        const int32_t status = F_JS_ToString(text, item);
        if (status == JS_STATUS_FAILED) JS_ThrowTypeError("Array.concat : toString on element caused exception");
        if (status != JS_STATUS_DONE || !JS_Array_StoreElement(target, n++, text)) return;
    }
    result = made;
}

void JS_Array_Slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZZObjectBase* object = AsObject(self);
    RValue made;
    ZZObjectBase* target = JS_CreateArray(made, 0);
    uint32_t read = 0;
    if (!ReadLength(object, read)) return;
    const int64_t length = read;
    int64_t k = ClampRelative(argc >= 1 ? ZZGetInt32(args, 0) : 0, length);
    const int64_t final = ClampRelative(argc >= 2 ? ZZGetInt32(args, 1) : length, length);
    for (int64_t n = 0; k < final; ++k, ++n) CopyPresentElement(object, k, target, n);
    result = made;
}

void JS_Array_Splice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZZObjectBase* object = AsObject(self);
    RValue made;
    ZZObjectBase* target = JS_CreateArray(made, 0);
    uint32_t read = 0;
    if (!ReadLength(object, read)) return;
    const int64_t length = read;
    const int64_t start = ClampRelative(argc >= 1 ? ZZGetInt32(args, 0) : 0, length);
    const int64_t asked = argc >= 2 ? std::max(ZZGetInt32(args, 1), 0) : 0;
    const int64_t deleted = std::min(asked, length - start);
    const int64_t items = argc > 2 ? argc - 2 : 0;
    ElementPlan plan(object);
    if (items < deleted) {
        for (int64_t k = start; k < length - deleted; ++k) plan.Move(k + deleted, k + items);
        for (int64_t k = length; k > length - deleted + items; --k) plan.Remove(k - 1);
    } else if (items > deleted) {
        for (int64_t k = length - deleted; k > start; --k) plan.Move(k + deleted - 1, k + items - 1);
    }
    for (int64_t i = 0; i < items; ++i) plan.Write(start + i);
    plan.Length(length - deleted + items);
    if (plan.Refused()) return;
    for (int64_t k = 0; k < deleted; ++k) CopyPresentElement(object, start + k, target, k);
    if (items < deleted) {
        for (int64_t k = start; k < length - deleted; ++k)
            if (!MoveElement(object, k + deleted, k + items)) return;
        for (int64_t k = length; k > length - deleted + items; --k)
            if (!Delete(object, k - 1)) return;
    } else if (items > deleted) {
        for (int64_t k = length - deleted; k > start; --k)
            if (!MoveElement(object, k + deleted - 1, k + items - 1)) return;
    }
    for (int64_t i = 0; i < items; ++i)
        if (!Put(object, args[i + 2], start + i)) return;
    if (!PutLength(object, length - deleted + items)) return;
    result = made;
}

// ---- Set-up ----

void JS_InitArrayObject() {
    static const bool routinesKnown = (JS_AddDefineOwnPropertyRoutine(JS_Array_DefineOwnProperty), true);
    (void)routinesKnown;
    RValue value;
    ZZObjectBase* prototype = CreateObjectValue(value);
    JS_InitOrdinaryObject(prototype);
    prototype->class_name = "[[Array]]";
    g_JSRealm.arrayPrototype = prototype;

    const JS_MethodRow methods[] = {
        {"toString", JS_Array_ToString, 0},       {"toLocaleString", JS_Array_ToLocaleString, 0},
        {"concat", JS_Array_Concat, 1},           {"join", JS_Array_Join, 0},
        {"pop", JS_Array_Pop, 0},                 {"push", JS_Array_Push, 1},
        {"reverse", JS_Array_Reverse, 0},         {"shift", JS_Array_Shift, 0},
        {"slice", JS_Array_Slice, 2},             {"sort", JS_Array_Sort, 1},
        {"splice", JS_Array_Splice, 2},           {"unshift", JS_Array_Unshift, 1},
        {"indexOf", JS_Array_IndexOf, 1},         {"lastIndexOf", JS_Array_LastIndexOf, 1},
        {"every", JS_Array_Every, 1},             {"some", JS_Array_Some, 1},
        {"forEach", JS_Array_ForEach, 1},         {"map", JS_Array_Map, 1},
        {"filter", JS_Array_Filter, 1},           {"reduce", JS_Array_Reduce, 1},
        {"reduceRight", JS_Array_ReduceRight, 1}};
    JS_DefineNativeMethods(prototype, methods, JS_ATTR_HIDDEN);

    ZZObjectBase* constructor = JS_NewNativeFunction(JS_Array_Constructor, 0);
    JS_DefineNativeMethod(constructor, "isArray", JS_Array_IsArray, 0, 0);
    constructor->AddPropertyPtr(JS_PROP_CONSTRUCT, reinterpret_cast<void*>(&JS_Array_Constructor), 0);
    JS_StoreProperty(prototype, "constructor", RValue::Object(constructor), 0);
    JS_SetInstancePrototype(constructor, prototype, 0);
    JS_DefineGlobal("Array", constructor, 0);
}

std::span<const BuiltinRow> JSArrayObjectBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"@@NewArray@@", F_JS_NewArray, 0, 1},
    };
    return rows;
}
