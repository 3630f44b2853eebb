#include "code/scriptobject/JS_ForIn.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "base/Error.h"
#include "code/Code_Variable.h"
#include "code/InstanceTargets.h"
#include "code/ObjectBase.h"
#include "code/VM_LoopResources.h"
#include "code/Variable_List.h"
#include "code/scriptobject/BuiltinTables.h"
#include "code/scriptobject/JS_Array.h"
#include "code/scriptobject/JS_Call.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Object.h"

namespace {

using Node = CVariableList::Node;

void SetName(RValue& name, const char* text) {
    FreeRValue(name);
    ZZCreateString(name, text);
}

void DropName(RValue& name) { FreeAndClearRValue(name); }

bool StartsInternal(const RValue& name) {
    const char* text = name.str ? name.str->text : nullptr;
    return text && strlen(text) >= 3 && text[0] == '[' && text[1] == '[';
}

// Whether an object nearer than the prototype, from the top object down,
// has the name as an own property (enumerable or not): the name was listed
// there, or is hidden by it, and is not listed again. Looks only at what is
// stored: no getter runs.
bool Shadowed(ZZObjectBase* top, const ZZObjectBase* prototype, const char* name) {
    for (ZZObjectBase* o = top; o && o != prototype; o = o->prototype) {
        RValue own = RValue::Unset();
        JS_GetOwnStoredProperty(o, own, name);
        if (own.kind != VALUE_UNSET) return true;
    }
    return false;
}

}  // namespace

JS_PropertyIterator::JS_PropertyIterator(ZZObjectBase* o, uint32_t mask)
    : object(o), stage(SLOTS), index(2), enumerableMask(mask) {
    // Slots 0 and 1 hold the runtime's own data and are never listed.
    if (!object || object->slot_count <= 2) stage = ELEMENTS, index = 0;
    ListIndexProperties(object);
    const CVariableList* list = object ? object->variable_list : nullptr;
    node = list ? list->First() : nullptr;
}

JS_PropertyIterator::~JS_PropertyIterator() {
    // Leaving a loop early frees the prototype iterators as well.
    delete prototypeIterator;
}

bool JS_PropertyIterator::Step(RValue& name, RValue& value) {
    switch (stage) {
        case SLOTS: {
            const char* text = Code_Variable_GetName("", INSTANCE_TARGET_SELF, 100000 + index);
            if (const RValue* cell = JS_PeekSlot(object, index)) value = *cell;
            SetName(name, text ? text : "");
            if (++index >= object->slot_count) stage = ELEMENTS, index = 0;
            return true;
        }
        case ELEMENTS: {
            ZZObjectBase* store = object ? JS_ElementStore(object) : nullptr;
            if (!store || index >= store->slot_count) {
                stage = NAMED;
                return true;
            }
            char text[64];
            snprintf(text, sizeof text, "%d", index);
            if (const RValue* cell = JS_PeekSlot(store, index)) value = *cell;
            SetName(name, text);
            if (++index >= store->slot_count) stage = NAMED;
            return true;
        }
        case NAMED: {
            const Node* current = node;
            if (!current) {
                stage = DONE;
                return true;
            }
            name = current->key;
            name.flags = 0;  // the key's hash, no attribute
            value = current->value;
            const Node* next = std::as_const(*object->variable_list).Next(current);
            node = next;
            if (!next) stage = DONE;
            return true;
        }
        default: return false;
    }
}

bool JS_PropertyIterator::Next(RValue& name) {
    for (;;) {
        if (stage == DONE) {
            if (!walkPrototypes) return false;
            if (!prototypeIterator) {
                if (!object || !object->prototype) return false;
                prototypeIterator = new JS_PropertyIterator(object->prototype, enumerableMask);
                prototypeIterator->walkPrototypes = true;
                prototypeIterator->includeInternalNames = includeInternalNames;
                prototypeIterator->topObject = topObject ? topObject : object;
            }
            const bool found = prototypeIterator->Next(name);
            if (!found) {
                delete prototypeIterator;
                prototypeIterator = nullptr;
                // The chain is walked once: this iterator is finished.
                walkPrototypes = false;
            }
            return found;
        }
        RValue value = RValue::Unset();
        DropName(name);
        Step(name, value);
        if (name.Kind() != VALUE_STRING) continue;
        if (!includeInternalNames && StartsInternal(name)) continue;
        if (value.kind == VALUE_UNSET || (enumerableMask && !(value.flags & enumerableMask))) continue;
        if (!topObject || !Shadowed(topObject, object, name.str ? name.str->text : "")) return true;
    }
}

// ---- The for-in built-ins ----

namespace {

constexpr char kStackImbalance[] =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

// The loop's iterator; null for another value, or for a copy the script
// kept of an iterator already freed.
JS_PropertyIterator* IteratorOf(int argc, RValue* args) {
    if (argc < 1 || args[0].Kind() != VALUE_ITERATOR) return nullptr;
    if (!VM_LoopResourceAlive(args[0].ptr)) return nullptr;
    return static_cast<JS_PropertyIterator*>(args[0].ptr);
}

void FreeIterator(void* iterator) { delete static_cast<JS_PropertyIterator*>(iterator); }

}  // namespace

void F_JS_ForInIterator(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const RValue subject = argc > 0 ? args[0] : RValue();
    if (subject.Kind() == VALUE_UNDEFINED || subject.Kind() == VALUE_NULL || subject.kind == VALUE_UNSET) {
        FreeAndClearRValue(result);
        return;
    }
    RValue object = RValue::Unset();
    if (F_JS_ToObject(object, subject) != JS_STATUS_DONE || object.Kind() != VALUE_OBJECT) {
        JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    // Each prototype takes an iterator of its own: a chain past the fixed
    // depth is refused rather than walked on the machine stack.
    int32_t depth = 0;
    for (ZZObjectBase* o = object.obj->prototype; o; o = o->prototype)
        if (++depth > JS_MAX_NESTING) return JS_ThrowRangeError(JS_NESTING_MESSAGE);
    auto* iterator = new JS_PropertyIterator(object.obj, 1);
    iterator->walkPrototypes = true;
    // A throw out of the loop's body skips its delete: the run frees it then.
    VM_AdoptLoopResource(iterator, FreeIterator);
    FreeRValue(result);
    result.kind = VALUE_ITERATOR;
    result.flags = 0;
    result.ptr = iterator;
}

void F_JS_ForInIteratorGetNext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    JS_PropertyIterator* iterator = IteratorOf(argc, args);
    FreeAndClearRValue(result);
    if (!iterator) {
        ZZError("%s", kStackImbalance);
        return;
    }
    RValue name;
    if (iterator->Next(name)) result = name;
}

void F_JS_ForInIteratorDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0 && args[0].Kind() == VALUE_UNDEFINED) return;
    JS_PropertyIterator* iterator = IteratorOf(argc, args);
    if (!iterator) {
        ZZError("%s", kStackImbalance);
        return;
    }
    VM_TakeBackLoopResource(iterator);
    delete iterator;
    // The loop's stack entry must not name the freed record.
    args[0] = RValue();
}

std::span<const BuiltinRow> JSForInBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"@@ForInIterator@@", F_JS_ForInIterator, 0, 1},
        {"@@ForInIteratorGetNext@@", F_JS_ForInIteratorGetNext, 0, 1},
        {"@@ForInIteratorDelete@@", F_JS_ForInIteratorDelete, 0, 1},
    };
    return rows;
}
